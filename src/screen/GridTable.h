// A table the host asks the user to choose from: its columns, captions and cells, and the window's size rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace vaz {

enum class GridAlignment { Left, Centre, Right };

struct GridColumnSpec {
    GridAlignment alignment = GridAlignment::Left;
    int minWidth = 0;          // pixels: 8 x the column's width in characters; also its first width
    std::string caption = " "; // code page 1252
};

// The table as the builder collected it. Cells are code page 1252, row by row.
struct GridTable {
    std::vector<GridColumnSpec> columns;
    std::vector<std::string> cells; // row r, column c at r * columns.size() + c
    int windowHeight = 0;           // pixels, set when the table is complete

    size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const std::string& Cell(size_t row, size_t column) const { return cells[row * columns.size() + column]; }
};

inline constexpr int kGridMaxColumns = 100;
inline constexpr int kGridMaxWidth = 645;
inline constexpr int kGridMaxHeight = 445;

// The window is as wide as its columns (after best fit) plus 40 pixels, up to 645.
constexpr int GridWindowWidth(int sumOfColumnWidths) {
    return std::min(sumOfColumnWidths + 40, kGridMaxWidth);
}

// 30 pixels for each row counted by gridRow (the header included) plus 16, up to 445.
constexpr int GridWindowHeight(int gridRow) {
    return std::min(gridRow * 30 + 16, kGridMaxHeight);
}

} // namespace vaz
