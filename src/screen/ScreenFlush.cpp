// The repaint that follows a record or a restored screen, and the field reload that goes with it.
#include "screen/ScreenFlush.h"

#include "base/FrontEnd.h"
#include "screen/FieldLayer.h"

namespace vaz {

void Dflush(char mode, const TerminalState& state, FieldLayer& fields, FrontEnd& frontEnd) {
    if (!state.link.LinkUp) return;
    if (mode == 'T') fields.ReloadFromScreen();
    frontEnd.RequestRepaint();
}

} // namespace vaz
