// Tests of the zoomed cell grid: whole device pixels, the grid a window holds, and the zoom steps.
#include <gtest/gtest.h>

#include <cmath>

#include "screen/ScreenScale.h"

namespace vaz {
namespace {

constexpr double kRatios[] = {1.0, 1.25, 1.5, 2.0};

bool Whole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

TEST(ScreenScale, SnapUnitSpansWholeDevicePixels) {
    struct Case {
        double ratio;
        int unit;
    };
    for (const Case c : {Case{1.0, 1}, Case{1.25, 4}, Case{1.5, 2}, Case{1.75, 4}, Case{2.0, 1}, Case{3.0, 1},
                         Case{4.0 / 3.0, 3}, Case{1.1, 1}, Case{0.0, 1}, Case{-1.0, 1}, Case{NAN, 1}})
        EXPECT_EQ(SnapUnit(c.ratio), c.unit) << c.ratio;
}

// Every zoom at every ratio gives cells and a top that end on device pixels, cells twice as
// high as wide, never below the base cell, and 100 % at ratio 1 is exactly the base grid.
TEST(ScreenScale, ZoomedGridsLieOnDevicePixels) {
    EXPECT_EQ(GridForZoom(100, 1.0), kBaseGrid);
    EXPECT_EQ(GridForZoom(100, 2.0), kBaseGrid);
    for (double ratio : kRatios)
        for (int zoom = kZoomMin; zoom <= kZoomMax; zoom += 5) {
            const CellGrid g = GridForZoom(zoom, ratio);
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " zoom " << zoom);
            EXPECT_TRUE(Whole(g.cellWidth * ratio));
            EXPECT_TRUE(Whole(g.cellHeight * ratio));
            EXPECT_TRUE(Whole(g.top * ratio));
            EXPECT_GE(g.top, 1);
            EXPECT_EQ(g.cellHeight, 2 * g.cellWidth);
            EXPECT_GE(g.cellWidth, kCellWidth);
            // Within one snap unit of what the zoom asks for.
            EXPECT_LE(std::abs(g.cellWidth - kCellWidth * zoom / 100.0), SnapUnit(ratio) / 2.0 + 1e-9);
        }
}

TEST(ScreenScale, ZoomValuesAreClampedAndLookedUpAsTheyAre) {
    struct Case {
        int zoom;
        double ratio;
        CellGrid grid;
    };
    const Case cases[] = {
        {110, 1.0, {9, 18, 1}},   {125, 1.0, {10, 20, 1}}, {150, 1.0, {12, 24, 2}},  {200, 1.0, {16, 32, 2}},
        {400, 1.0, {32, 64, 4}},  {900, 1.0, {32, 64, 4}}, {-50, 1.0, kBaseGrid},    {0, 1.0, kBaseGrid},
        {100, 1.25, {8, 16, 4}},  {110, 1.25, {8, 16, 4}}, {150, 1.25, {12, 24, 4}}, {100, 1.5, {8, 16, 2}},
        {110, 1.5, {8, 16, 2}},   {125, 1.5, {10, 20, 2}}, {125, 2.0, {10, 20, 1}},
    };
    for (const Case& c : cases) {
        const CellGrid g = GridForZoom(c.zoom, c.ratio);
        EXPECT_EQ(g, c.grid) << c.zoom << " at " << c.ratio << ": " << g.cellWidth << "x" << g.cellHeight << "+"
                             << g.top;
    }
    EXPECT_EQ(ClampZoom(50), kZoomMin);
    EXPECT_EQ(ClampZoom(1000), kZoomMax);
    EXPECT_EQ(ClampZoom(175), 175);
}

// A window gets the largest grid it holds whole; the width binds at the base window (658 wide,
// a little more than 385 high), so the base grid stays what it was.
TEST(ScreenScale, TheWindowHoldsTheLargestGridThatFits) {
    struct Case {
        int width, height;
        double ratio;
        CellGrid grid;
    };
    const Case cases[] = {
        {658, 420, 1.0, kBaseGrid},          {640, 385, 1.0, kBaseGrid},          {719, 500, 1.0, kBaseGrid},
        {720, 500, 1.0, {9, 18, 1}},         {720, 432, 1.0, kBaseGrid},          {720, 433, 1.0, {9, 18, 1}},
        {1920, 1000, 1.0, {20, 40, 3}},      {3000, 3000, 1.0, {37, 74, 5}},      {658, 420, 1.25, {8, 16, 4}},
        {640, 385, 1.25, kBaseGrid},         {959, 800, 1.25, {8, 16, 4}},        {960, 800, 1.25, {12, 24, 4}},
        {658, 420, 1.5, {8, 16, 2}},         {800, 800, 1.5, {10, 20, 2}},        {658, 420, 2.0, kBaseGrid},
        {0, 0, 1.0, kBaseGrid},
    };
    for (const Case& c : cases) {
        const CellGrid g = GridFitting(c.width, c.height, c.ratio);
        EXPECT_EQ(g, c.grid) << c.width << "x" << c.height << " at " << c.ratio << ": " << g.cellWidth << "x"
                             << g.cellHeight << "+" << g.top;
        if (g != kBaseGrid) {
            EXPECT_LE(g.Width(), c.width);
            EXPECT_LE(g.Bottom(), c.height);
        }
    }
}

// Each step changes the cells; at 1.25 the steps that would look the same are passed over.
TEST(ScreenScale, ZoomStepsChangeTheCells) {
    struct Case {
        double ratio;
        std::vector<int> up;
    };
    const Case cases[] = {
        {1.0, {100, 110, 125, 150, 175, 200, 250, 300, 400}},
        {1.25, {100, 125, 175, 250, 300, 400}},
        {1.5, {100, 125, 150, 175, 200, 250, 300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        std::vector<int> up{100};
        for (int z = ZoomIn(100, c.ratio); z != up.back(); z = ZoomIn(z, c.ratio))
            up.push_back(z);
        EXPECT_EQ(up, c.up);
        std::vector<int> down{up.back()};
        for (int z = ZoomOut(up.back(), c.ratio); z != down.back(); z = ZoomOut(z, c.ratio))
            down.push_back(z);
        EXPECT_EQ(std::vector<int>(down.rbegin(), down.rend()), c.up);
    }
    EXPECT_EQ(ZoomIn(400, 1.0), 400);
    EXPECT_EQ(ZoomOut(100, 1.0), 100);
    EXPECT_EQ(ZoomIn(130, 1.0), 150) << "a value set by hand goes to the next step";
    EXPECT_EQ(ZoomOut(130, 1.0), 110) << "125 looks the same as 130";
    // From cells a maximised window made larger (20 wide) or a small screen made smaller (9).
    EXPECT_EQ(ZoomIn(100, 1.0, 20), 300);
    EXPECT_EQ(ZoomOut(100, 1.0, 20), 200);
    EXPECT_EQ(ZoomIn(200, 1.0, 9), 250) << "the zoom's own cells when those on show are smaller";
    EXPECT_EQ(ZoomOut(200, 1.0, 9), 100);
    EXPECT_EQ(ZoomOut(150, 1.25, 8), 100) << "a screen too small for 150 % shows the base cells";
    EXPECT_EQ(ZoomOut(100, 1.25, 8), 100);
}

TEST(ScreenScale, GridScalesWhatLiesOverIt) {
    const CellGrid g{16, 32, 2};
    EXPECT_EQ(g.Scale({160, 45, 325, 292}), (PixelRect{320, 90, 650, 584}));
    EXPECT_EQ(kBaseGrid.Scale({137, 299, 366, 28}), (PixelRect{137, 299, 366, 28}));
    EXPECT_EQ(g.Cell(23, 79), (PixelRect{79 * 16, 2 + 23 * 32, 16, 32}));
    EXPECT_EQ(g.At(79 * 16 + 15, 2 + 23 * 32 + 31), (CellPosition{23, 79}));
    EXPECT_FALSE(g.At(80 * 16, 10).has_value());
    EXPECT_FALSE(g.At(0, 1).has_value());
    EXPECT_EQ(g.Nearest(-5, -5), (CellPosition{0, 0}));
    EXPECT_EQ(g.Nearest(5000, 5000), (CellPosition{23, 79}));
    EXPECT_EQ(g.Nearest(40, 2 + 32 * 3), (CellPosition{3, 2}));
}

} // namespace
} // namespace vaz
