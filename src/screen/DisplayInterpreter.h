// Interprets the host's display byte stream into the screen model, one byte at a time.
#pragma once

#include <cstdint>

#include "screen/ScreenModel.h"

namespace vaz {

class FieldLayer;
class FrontEnd;
class GridBuilder;

// The interpreter keeps no state of its own: the sequence in progress lives in the model's
// DisplayState and box fields, so that a sequence may be split across records and programs.
// Every byte is accepted; nothing is reported.
class DisplayInterpreter {
public:
    DisplayInterpreter(ScreenModel& screen, FieldLayer& fields, FrontEnd& frontEnd, GridBuilder& grid);

    // Interprets one byte of the display stream.
    void Display(uint8_t byte);

    // Removes every field, empties the screen (white on black), homes the cursor, ends any
    // sequence in progress (a table's window included) and has the window repaint at once.
    void LimpaTela();

private:
    void Text(uint8_t byte);
    void Escape(uint8_t byte);
    void PaintBox();

    ScreenModel& screen_;
    FieldLayer& fields_;
    FrontEnd& frontEnd_;
    GridBuilder& grid_;
};

} // namespace vaz
