// The repaint that follows a record or a restored screen, and the field reload that goes with it.
#pragma once

namespace vaz {

class FieldLayer;
class FrontEnd;

// Dflush: while connected, mode 'T' first rebuilds every field's text from the characters under
// it, then the screen is repainted from the model (any other mode only repaints). While
// disconnected nothing happens: the window shows its idle look, not the model.
// `connected` is the link's LinkUp.
void Dflush(char mode, bool connected, FieldLayer& fields, FrontEnd& frontEnd);

} // namespace vaz
