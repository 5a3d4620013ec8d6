// Golden-trace checks on the screen model, shared by every trace that draws on the screen.
#pragma once

#include <string>

#include "screen/ScreenModel.h"
#include "support/GoldenTrace.h"

namespace vaz::test {

// Registers these checks on the model (rows and columns count from 0):
//   ? row R "text"            the row's text; empty cells read as ' ', trailing blanks ignored
//   ? text R C "bytes"        the exact TextPlane bytes from (R, C) on; "\x00" is an empty cell
//   ? fore R C "codes"        ForePlane codes from (R, C) on
//   ? back R C "codes"        BackPlane codes from (R, C) on
//   ? colour T L B R "f" "b"  every cell of rows T..B, columns L..R has fore f and back b
//   ? cursor R C              the cursor position
//   ? state NAME              the interpreter's DisplayState, by name (CursorRow, GridRows, ...)
//   ? blank                   every cell empty, white on black
void AddScreenChecks(GoldenTrace& trace, const ScreenModel& screen);

// The text of one row as the row check compares it: empty cells as ' ', trailing blanks removed.
std::string RowText(const ScreenModel& screen, int row);

} // namespace vaz::test
