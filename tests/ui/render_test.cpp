// Tests of the screen painting with a real widget offscreen: cell colours and places, characters
// in their cells, cells left to fields, and nothing painted while disconnected.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <memory>

#include "screen/CellGeometry.h"
#include "windows/TKrnEdit.h"
#include "windows/TScreenView.h"

namespace vaz {
namespace {

constexpr QRgb kWindowColour = qRgb(0, 128, 128);

// The screen view alone, connected, over a window colour that no cell uses.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(kGridWidth, kGridBottom + 10);
        view.SetBackground(kWindowColour & 0xFFFFFF);
        state->link.LinkUp = true;
    }
    QImage Shot() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void Put(int row, int col, uint8_t ch, uint8_t fore, uint8_t back) {
        const size_t i = static_cast<size_t>(CellIndex(row, col));
        state->screen.TextPlane[i] = ch;
        state->screen.ForePlane[i] = fore;
        state->screen.BackPlane[i] = back;
    }
    // The pixels of one cell that are exactly `colour`, and those that are neither it nor `back`.
    struct Ink {
        int exact = 0;
        int top = 99, bottom = -1; // rows (0..15 in the cell) with any pixel not of the background
    };
    static Ink InkOf(const QImage& shot, int row, int col, QRgb colour, QRgb back) {
        Ink ink;
        const PixelRect r = CellRect(row, col);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const QRgb p = shot.pixel(r.x + x, r.y + y) & 0xFFFFFF;
                if (p == (colour & 0xFFFFFF)) ++ink.exact;
                if (p != (back & 0xFFFFFF)) {
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
            }
        return ink;
    }

    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    TScreenView view{*state};
};

// Every colour code fills exactly its cell's 8 x 16 pixels, whichever cell it is.
TEST_F(RenderTest, BackgroundCodesFillTheirCellsExactly) {
    struct Case {
        int row, col;
        uint8_t back;
        QRgb colour;
    };
    const Case cases[] = {
        {0, 0, '1', qRgb(0, 0, 255)},       {0, 2, '2', qRgb(0, 128, 0)},     {5, 40, '3', qRgb(0, 255, 255)},
        {7, 40, '4', qRgb(255, 0, 0)},      {11, 79, '5', qRgb(255, 0, 255)}, {12, 3, '6', qRgb(255, 255, 0)},
        {23, 79, '7', qRgb(255, 255, 255)}, {23, 0, 'x', qRgb(0, 0, 0)},      {20, 20, '9', qRgb(0, 0, 0)},
        {21, 21, 0, qRgb(0, 0, 0)},
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            Put(r, c, 0, '7', '3'); // aqua around every case
    for (const Case& c : cases)
        Put(c.row, c.col, 0, '7', c.back);
    const QImage shot = Shot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        const PixelRect r = CellRect(c.row, c.col);
        int matching = 0;
        for (int y = r.y; y < r.y + 16; ++y)
            for (int x = r.x; x < r.x + 8; ++x)
                matching += (shot.pixel(x, y) & 0xFFFFFF) == (c.colour & 0xFFFFFF);
        EXPECT_EQ(matching, 8 * 16);
        if (c.col > 0 && c.back != '3') {
            EXPECT_EQ(shot.pixel(r.x - 1, r.y) & 0xFFFFFF, 0x00FFFFu) << "left neighbour";
        }
        if (c.row > 0 && c.back != '3') {
            EXPECT_EQ(shot.pixel(r.x, r.y - 1) & 0xFFFFFF, 0x00FFFFu) << "cell above";
        }
    }
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, kWindowColour & 0xFFFFFF) << "the row above the grid";
    EXPECT_EQ(shot.pixel(0, kGridBottom) & 0xFFFFFF, kWindowColour & 0xFFFFFF) << "the row below it";
}

// A character appears in its cell, in its colour, from the cell's top: its ink starts in the
// upper half and stays inside the cell.
TEST_F(RenderTest, CharactersAreDrawnInTheirCellsInTheirColours) {
    struct Case {
        int row, col;
        uint8_t ch, fore, back;
        QRgb ink, paper;
    };
    const Case cases[] = {
        {0, 0, 'M', '6', '1', qRgb(255, 255, 0), qRgb(0, 0, 255)},
        {5, 10, 'H', '4', '7', qRgb(255, 0, 0), qRgb(255, 255, 255)},
        {23, 79, 'E', '2', '0', qRgb(0, 128, 0), qRgb(0, 0, 0)},
        {12, 40, 'W', '9', 'x', qRgb(255, 255, 255), qRgb(0, 0, 0)},    // other codes: white on black
        {14, 50, 0xC9, '7', '1', qRgb(255, 255, 255), qRgb(0, 0, 255)}, // code page 1252 'É'
    };
    for (const Case& c : cases)
        Put(c.row, c.col, c.ch, c.fore, c.back);
    const QImage shot = Shot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        const Ink ink = InkOf(shot, c.row, c.col, c.ink, c.paper);
        EXPECT_GT(ink.exact, 4) << "the character's colour";
        EXPECT_LT(ink.top, 8) << "the glyph starts near the cell's top, not above it";
        EXPECT_LE(ink.bottom, 15);
        // Nothing of it spills into the neighbouring cells (all background).
        if (c.col + 1 < kColumns) {
            EXPECT_EQ(InkOf(shot, c.row, c.col + 1, c.ink, qRgb(0, 0, 0)).exact, 0);
        }
        if (c.row > 0) {
            EXPECT_EQ(InkOf(shot, c.row - 1, c.col, c.ink, qRgb(0, 0, 0)).exact, 0);
        }
    }
    // The accent of 'É' lies above the ink of a plain 'E' drawn the same way.
    Put(14, 51, 'E', '7', '1');
    const QImage again = Shot();
    EXPECT_LT(InkOf(again, 14, 50, 0, qRgb(0, 0, 255)).top, InkOf(again, 14, 51, 0, qRgb(0, 0, 255)).top);
}

// The glyph's top-left corner is the cell's top-left corner: the baseline lies one ascent down.
TEST_F(RenderTest, BaselineLiesOneAscentBelowTheCellTop) {
    Put(2, 2, '_', '7', '0');
    const QImage shot = Shot();
    const int ascent = QFontMetrics(TKrnEdit::CellFont(true)).ascent();
    const Ink ink = InkOf(shot, 2, 2, qRgb(255, 255, 255), qRgb(0, 0, 0));
    ASSERT_GE(ink.bottom, 0) << "the underscore is drawn";
    EXPECT_GE(ink.top, ascent - 1) << "an underscore lies on or just below the baseline";
}

// Cells under a field are left to the field control: their colour is painted, their
// character is not.
TEST_F(RenderTest, CellsUnderAFieldShowNoCharacter) {
    for (int c = 0; c < 3; ++c)
        Put(4, c, 'W', '7', '1');
    state->fields.FieldCellMap[static_cast<size_t>(CellIndex(4, 1))] = 0;
    const QImage shot = Shot();
    EXPECT_GT(InkOf(shot, 4, 0, qRgb(255, 255, 255), qRgb(0, 0, 255)).exact, 0);
    const Ink covered = InkOf(shot, 4, 1, qRgb(255, 255, 255), qRgb(0, 0, 255));
    EXPECT_EQ(covered.exact, 0);
    EXPECT_EQ(covered.bottom, -1) << "the whole cell is its background";
    EXPECT_GT(InkOf(shot, 4, 2, qRgb(255, 255, 255), qRgb(0, 0, 255)).exact, 0);
}

// While disconnected the window shows only its own colour, whatever the model holds.
TEST_F(RenderTest, NothingIsPaintedWhileDisconnected) {
    for (int c = 0; c < kColumns; ++c)
        Put(0, c, 'A', '7', '4');
    Put(23, 79, 'Z', '6', '1');
    state->link.LinkUp = false;
    const QImage shot = Shot();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, kWindowColour & 0xFFFFFF) << x << ',' << y;
}

} // namespace
} // namespace vaz
