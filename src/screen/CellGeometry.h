// The cell grid of the screen: where each of the 24x80 cells lies in the screen's client area.
#pragma once

#include <optional>

#include "screen/ScreenModel.h"

namespace vaz {

// Every cell is 8 x 16 pixels and the grid starts one pixel below the top of the client area.
// Painting, field placement and the mapping from a control back to its cell all derive from
// these numbers, so a different cell size changes only this file.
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

} // namespace vaz
