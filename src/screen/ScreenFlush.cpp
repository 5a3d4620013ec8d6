// The repaint that follows a record or a restored screen, and the field reload that goes with it.
#include "screen/ScreenFlush.h"

#include "base/FrontEnd.h"
#include "screen/FieldLayer.h"

namespace vaz {

void Dflush(char mode, bool connected, FieldLayer& fields, FrontEnd& frontEnd) {
    if (!connected) return;
    if (mode == 'T') fields.ReloadFromScreen();
    frontEnd.RequestRepaint();
}

} // namespace vaz
