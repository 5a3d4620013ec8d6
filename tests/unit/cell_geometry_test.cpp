// Tests of the cell grid: the rectangle of a cell and the way back from a pixel to its cell.
#include <gtest/gtest.h>

#include "screen/CellGeometry.h"

namespace vaz {
namespace {

TEST(CellGeometry, CellRectanglesAndTheirInverse) {
    struct Case {
        int row, col;
        PixelRect rect;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 8, 16}},       {0, 79, {632, 1, 8, 16}}, {23, 0, {0, 369, 8, 16}},
        {23, 79, {632, 369, 8, 16}}, {5, 10, {80, 81, 8, 16}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellRect(c.row, c.col), c.rect) << c.row << "," << c.col;
        const CellPosition cell{c.row, c.col};
        // Every corner of the cell maps back to it.
        EXPECT_EQ(CellAt(c.rect.x, c.rect.y), cell);
        EXPECT_EQ(CellAt(c.rect.x + 7, c.rect.y + 15), cell);
    }
}

TEST(CellGeometry, PixelsOutsideTheGridHaveNoCell) {
    const int outside[][2] = {{0, 0}, {639, 0}, {-1, 5}, {640, 5}, {0, 385}, {100, 1000}};
    for (const auto& p : outside)
        EXPECT_FALSE(CellAt(p[0], p[1]).has_value()) << p[0] << "," << p[1];
    EXPECT_EQ(CellAt(639, 384), (CellPosition{23, 79}));
}

// A field's first cell is its cell index: a column of 80 or more counts on into the rows below.
TEST(CellGeometry, FieldCellCountsPastTheRowEndThroughTheCellIndex) {
    struct Case {
        int row, col;
        std::optional<CellPosition> cell;
    };
    const Case cases[] = {
        {5, 10, CellPosition{5, 10}},  {0, 80, CellPosition{1, 0}}, {4, 85, CellPosition{5, 5}},
        {2, 223, CellPosition{4, 63}}, {22, 159, CellPosition{23, 79}}, {23, 80, std::nullopt},
        {24, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const PixelRect r = CellRect(c.row, c.col);
        EXPECT_EQ(FieldCellAt(r.x, r.y), c.cell) << c.row << "," << c.col;
    }
    EXPECT_FALSE(FieldCellAt(-8, 1).has_value());
    EXPECT_FALSE(FieldCellAt(0, 0).has_value());
}

TEST(CellGeometry, SpanCoversConsecutiveCellsOfOneRow) {
    EXPECT_EQ(CellSpanRect(3, 10, 12), (PixelRect{80, 49, 96, 16}));
}

} // namespace
} // namespace vaz
