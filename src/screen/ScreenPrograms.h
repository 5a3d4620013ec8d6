// Running the host's stored screen programs, and saving and restoring whole screens with their fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include <atomic>

#include "base/ControlBytes.h"
#include "screen/ScreenState.h"

namespace vaz {

class DisplayInterpreter;
class FieldLayer;
class FrontEnd;

inline constexpr int kDescriptorSize = 7;
inline constexpr int kMaxDescriptors = 100; // what the FieldTable holds: 700 bytes and a zero

// What the screen programs act on: their own state, the screen planes, the focus and field count
// they save and restore, and whether the link is up (for the repaint).
struct ProgramParts {
    ProgramState& programs;
    ScreenModel& screen;
    FieldState& fields;
    const std::atomic<bool>& LinkUp;
};

// Acts on ProgramState (ScreenProgram, FieldTable, ScreenStack, StackDepth, FocusField),
// the screen planes and the fields through the FieldLayer. Every byte it writes lands inside the
// fixed buffers, whatever the programs hold:
//
// - A program is the bytes of its buffer before the first zero byte (all 1950 when there is none).
//   A 0x1D followed by seven bytes is a field descriptor; any other byte goes to the display.
// - A 0x1D with fewer than seven bytes after it before the end of the program is a truncated
//   descriptor: it and the bytes after it are dropped (the program ends there), no field is made
//   and nothing is added to the FieldTable. Reading on into the zeros behind the content would
//   make a field from bytes the host never sent.
// - Only the first 100 descriptors of one run create fields and enter the FieldTable; later ones
//   are skipped whole (their eight bytes are neither drawn nor kept), while the display bytes
//   around them still run. 100 is what the FieldTable and the field list hold.
// - Program numbers outside 1-50, including program 0 (which names no program), run nothing and
//   change nothing.
class ScreenPrograms {
public:
    ScreenPrograms(ProgramParts state, DisplayInterpreter& display, FieldLayer& fields, FrontEnd& frontEnd);

    // Runs ScreenProgram n: display bytes to the display, descriptors to CriaCampos (the previous
    // screen's fields are removed just before the first one) and into the FieldTable, which is
    // emptied first. FocusField becomes 0. No repaint: the caller repaints after the record.
    void ExecutaTela(int n);

    // Pushes the FieldTable, the three planes and CurrentField, then removes the fields. An
    // eleventh save is ignored (the fields stay).
    void SalvaTela();

    // Pops the last saved screen: the fields are removed, the FieldTable and planes put back, the
    // saved fields created again, CurrentField and FocusField set to the saved field (at most the
    // last field; 0 when the restored screen has no field, which then gets no focus), and the
    // screen repainted with the fields reloaded from it. On an empty stack nothing happens.
    void RestauraTela();

private:
    // Creates the fields of the FieldTable again, in order; only whole descriptors.
    void RecreateFields();

    ProgramParts state_;
    DisplayInterpreter& display_;
    FieldLayer& fields_;
    FrontEnd& frontEnd_;
};

} // namespace vaz
