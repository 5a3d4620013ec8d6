// Which keys zoom, copy and paste.
#include "windows/ScreenKeys.h"

#include <QKeyEvent>

namespace vaz {

ScreenKey ScreenKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return ScreenKey::None;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    if (!ctrl) return shift && key == Qt::Key_Insert ? ScreenKey::Paste : ScreenKey::None;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: return ScreenKey::ZoomIn;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return ScreenKey::ZoomOut;
    case Qt::Key_0:
    case Qt::Key_ParenRight: return ScreenKey::ZoomReset;
    case Qt::Key_C: return ScreenKey::Copy;
    case Qt::Key_Insert: return shift ? ScreenKey::None : ScreenKey::Copy;
    case Qt::Key_V: return ScreenKey::Paste;
    default: return ScreenKey::None;
    }
}

ScreenKey ScreenKeyOf(const QKeyEvent& event) {
    return ScreenKeyOf(event.key(), event.modifiers());
}

} // namespace vaz
