// What a rectangle of the screen's cells copies: its text, with nothing of a hidden field.
#pragma once

#include <string>

#include "screen/CellGeometry.h"
#include "screen/ScreenState.h"

namespace vaz {

class FieldList;

// The cells from row `top` to `bottom` and column `left` to `right`, all included.
struct CellBox {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    constexpr bool operator==(const CellBox&) const = default;
    constexpr bool Contains(int row, int col) const {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
};

// The box with two opposite corners at cells `a` and `b` (in any order), kept on the screen.
CellBox BoxBetween(CellPosition a, CellPosition b);

// The text of the box, one line per row, joined by '\n': the characters the screen shows there,
// in UTF-8 (the screen holds code page 1252), with the blanks that end a line left off. Empty
// cells and control bytes read as blanks. A field's cells read as its control's text, as the
// field shows it; a hidden field's cells, and any of its text that runs on past them, read as
// blanks, whatever the screen holds under them.
std::string CopiedText(const ScreenModel& screen, const FieldState& fieldCells, const FieldList& fields,
                       const CellBox& box);

} // namespace vaz
