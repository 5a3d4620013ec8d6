// The cell grid of the screen: where each of the 24x80 cells lies in the screen's client area.
#pragma once

#include <optional>

#include "screen/ScreenModel.h"

namespace vaz {

// At 100 % every cell is 8 x 16 pixels and the grid starts one pixel below the top of the client
// area. Painting, field placement and the mapping from a control back to its cell all derive
// from these numbers; a zoomed screen uses a CellGrid of larger cells (ScreenScale.h), while the
// cell a field belongs to is always counted on this base grid.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kGridTop = 1;
inline constexpr int kGridWidth = kColumns * kCellWidth;           // 640
inline constexpr int kGridBottom = kGridTop + kRows * kCellHeight; // 385: first pixel below the grid

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

struct CellPosition {
    int row = 0;
    int col = 0;
    constexpr bool operator==(const CellPosition&) const = default;
};

// The pixels of cell (row, col): x from 8c to 8c + 7, y from 16r + 1 to 16r + 16.
constexpr PixelRect CellRect(int row, int col) {
    return {col * kCellWidth, kGridTop + row * kCellHeight, kCellWidth, kCellHeight};
}

// A run of `cells` consecutive cells of one row, as an input field covers them.
constexpr PixelRect CellSpanRect(int row, int col, int cells) {
    PixelRect r = CellRect(row, col);
    r.width = cells * kCellWidth;
    return r;
}

// The cell under pixel (x, y), or nothing when the pixel lies outside the grid.
constexpr std::optional<CellPosition> CellAt(int x, int y) {
    if (x < 0 || x >= kGridWidth || y < kGridTop || y >= kGridBottom) return std::nullopt;
    return CellPosition{(y - kGridTop) / kCellHeight, x / kCellWidth};
}

// The first cell of a field control whose top-left corner is at pixel (x, y). A field may start
// at a column of 80 or more: its cell is then counted on from its row, as the cell index
// row x 80 + column, and given back as the row and column of that cell. Nothing when the
// corner is left of or above the grid, or the index lies past the last cell.
constexpr std::optional<CellPosition> FieldCellAt(int x, int y) {
    if (x < 0 || y < kGridTop) return std::nullopt;
    const int index = ((y - kGridTop) / kCellHeight) * kColumns + x / kCellWidth;
    if (index >= kCells) return std::nullopt;
    return CellPosition{index / kColumns, index % kColumns};
}

// The cell grid as the window lays it out: cells of cellWidth x cellHeight pixels from `top`
// down. The default is the base grid above.
struct CellGrid {
    int cellWidth = kCellWidth;
    int cellHeight = kCellHeight;
    int top = kGridTop;

    constexpr bool operator==(const CellGrid&) const = default;
    constexpr int Width() const { return kColumns * cellWidth; }
    constexpr int Bottom() const { return top + kRows * cellHeight; }

    constexpr PixelRect Cell(int row, int col) const {
        return {col * cellWidth, top + row * cellHeight, cellWidth, cellHeight};
    }
    constexpr PixelRect Span(int row, int col, int cells) const {
        PixelRect r = Cell(row, col);
        r.width = cells * cellWidth;
        return r;
    }
    // The cell under pixel (x, y), or nothing outside the grid.
    constexpr std::optional<CellPosition> At(int x, int y) const {
        if (x < 0 || x >= Width() || y < top || y >= Bottom()) return std::nullopt;
        return CellPosition{(y - top) / cellHeight, x / cellWidth};
    }
    // The cell nearest to pixel (x, y): a drag that leaves the grid goes on selecting its edge.
    constexpr CellPosition Nearest(int x, int y) const {
        const int col = x < 0 ? 0 : x >= Width() ? kColumns - 1 : x / cellWidth;
        const int row = y < top ? 0 : y >= Bottom() ? kRows - 1 : (y - top) / cellHeight;
        return {row, col};
    }
    // A rectangle given in base-grid pixels (the logo, the message panels), grown as the cells grew.
    constexpr PixelRect Scale(PixelRect base) const {
        const auto sx = [this](int v) { return v * cellWidth / kCellWidth; };
        const auto sy = [this](int v) { return v * cellHeight / kCellHeight; };
        return {sx(base.x), sy(base.y), sx(base.x + base.width) - sx(base.x), sy(base.y + base.height) - sy(base.y)};
    }
};

inline constexpr CellGrid kBaseGrid{};

} // namespace vaz
