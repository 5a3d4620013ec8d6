// The keys the window itself answers over the screen, before any field sees them: zoom, copy, paste.
#pragma once

#include <Qt>

class QKeyEvent;

namespace vaz {

enum class ScreenKey { None, ZoomIn, ZoomOut, ZoomReset, Copy, Paste };

// Ctrl with '+' or '=' zooms in, with '-' zooms out, with '0' goes back to 100 %: with or
// without Shift (Shift+'=' is '+', Shift+'-' is '_', Shift+'0' is ')' on a US keyboard) and on
// the keypad as well. Ctrl+C and Ctrl+Insert copy; Ctrl+V and Shift+Insert paste. A combination
// with Alt or Meta is none of these: Ctrl+Alt is AltGr, which types characters.
ScreenKey ScreenKeyOf(int key, Qt::KeyboardModifiers modifiers);
ScreenKey ScreenKeyOf(const QKeyEvent& event);

} // namespace vaz
