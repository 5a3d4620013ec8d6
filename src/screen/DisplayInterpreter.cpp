// The display stream's state machine: text, form feed, cursor addressing, coloured boxes, grids.
#include "screen/DisplayInterpreter.h"

#include <algorithm>

#include "base/ControlBytes.h"
#include "base/FrontEnd.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"

namespace vaz {

namespace {

constexpr int kLastRow = kRows - 1;
constexpr int kLastColumn = kColumns - 1;

// Coordinates travel as value + 32. The subtraction is done in 16 bits on purpose: a byte below
// 32 gives a huge value, which the range checks then turn into 0 (or into "up to the edge").
uint16_t Coordinate(uint8_t byte) {
    return static_cast<uint16_t>(byte - 32);
}

bool IsStoredCharacter(uint8_t byte) {
    return byte >= 32 && byte <= 126;
}

} // namespace

DisplayInterpreter::DisplayInterpreter(ScreenModel& screen, FieldLayer& fields, FrontEnd& frontEnd,
                                       GridBuilder& grid)
    : screen_(screen), fields_(fields), frontEnd_(frontEnd), grid_(grid) {}

void DisplayInterpreter::Display(uint8_t byte) {
    ScreenModel& s = screen_;
    const uint16_t v = Coordinate(byte);
    switch (s.DisplayState) {
    case DisplayStep::Escape:
        Escape(byte);
        break;
    case DisplayStep::CursorRow:
        s.CursorRow = v > kLastRow ? 0 : v;
        s.DisplayState = DisplayStep::CursorColumn;
        break;
    case DisplayStep::CursorColumn:
        s.CursorColumn = v > kLastColumn ? 0 : v;
        s.DisplayState = DisplayStep::Text;
        break;
    case DisplayStep::BoxTop:
        s.BoxTop = v > kLastRow ? 0 : v;
        s.DisplayState = DisplayStep::BoxLeft;
        break;
    case DisplayStep::BoxLeft:
        s.BoxLeft = v > kLastColumn ? 0 : v;
        s.DisplayState = DisplayStep::BoxHeight;
        break;
    case DisplayStep::BoxHeight: // the sum is taken in int so that a huge v cannot wrap back into range
        s.BoxHeight = s.BoxTop + v > kLastRow ? kLastRow - s.BoxTop : v;
        s.DisplayState = DisplayStep::BoxWidth;
        break;
    case DisplayStep::BoxWidth:
        s.BoxWidth = s.BoxLeft + v > kLastColumn ? kLastColumn - s.BoxLeft : v;
        s.DisplayState = DisplayStep::BoxFore;
        break;
    case DisplayStep::BoxFore:
        s.BoxFore = byte;
        s.DisplayState = DisplayStep::BoxBack;
        break;
    case DisplayStep::BoxBack:
        s.BoxBack = byte;
        PaintBox();
        s.DisplayState = DisplayStep::Text;
        break;
    case DisplayStep::GridColumnList:
    case DisplayStep::GridRows:
        grid_.Feed(byte);
        break;
    case DisplayStep::Text:
    default: // a state nobody defined is treated as idle rather than trusted
        s.DisplayState = DisplayStep::Text;
        if (byte == kFormFeed)
            LimpaTela();
        else if (byte == kEscape)
            s.DisplayState = DisplayStep::Escape;
        else
            Text(byte);
        break;
    }
}

// The byte after ESC selects the sequence; an unknown one is dropped together with the ESC.
void DisplayInterpreter::Escape(uint8_t byte) {
    switch (byte) {
    case '=':
        screen_.DisplayState = DisplayStep::CursorRow;
        break;
    case 'C':
        screen_.DisplayState = DisplayStep::BoxTop;
        break;
    case 'G':
        grid_.Start();
        break;
    default:
        screen_.DisplayState = DisplayStep::Text;
        break;
    }
}

// Stores a printable byte at the cursor (any other byte only takes the cell) and advances,
// wrapping at the end of a row and from the last row back to the first: there is no scrolling.
void DisplayInterpreter::Text(uint8_t byte) {
    ScreenModel& s = screen_;
    if (IsStoredCharacter(byte) && s.CursorRow <= kLastRow && s.CursorColumn <= kLastColumn)
        s.TextPlane[CellIndex(s.CursorRow, s.CursorColumn)] = byte;
    if (++s.CursorColumn > kLastColumn) {
        s.CursorColumn = 0;
        if (++s.CursorRow > kLastRow) s.CursorRow = 0;
    }
}

// Colours rows BoxTop..BoxTop+BoxHeight and columns BoxLeft..BoxLeft+BoxWidth, both ends
// included. The extents were cut when they arrived; the clamps here only guard the planes
// against box fields that someone else left out of range.
void DisplayInterpreter::PaintBox() {
    const ScreenModel& s = screen_;
    const int lastRow = std::min(s.BoxTop + s.BoxHeight, kLastRow);
    const int lastColumn = std::min(s.BoxLeft + s.BoxWidth, kLastColumn);
    for (int r = s.BoxTop; r <= lastRow; ++r) {
        for (int c = s.BoxLeft; c <= lastColumn; ++c) {
            screen_.ForePlane[CellIndex(r, c)] = s.BoxFore;
            screen_.BackPlane[CellIndex(r, c)] = s.BoxBack;
        }
    }
}

void DisplayInterpreter::LimpaTela() {
    ScreenModel& s = screen_;
    fields_.ExcluiCampos();
    s.ForePlane.fill(kDefaultFore);
    s.BackPlane.fill(kDefaultBack);
    s.TextPlane.fill(0);
    s.CursorRow = 0;
    s.CursorColumn = 0;
    s.DisplayState = DisplayStep::Text;
    grid_.Release(); // a table being received ends with the state that received it
    frontEnd_.RequestRepaint();
}

} // namespace vaz
