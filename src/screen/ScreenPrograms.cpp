// Running the host's stored screen programs, and saving and restoring whole screens with their fields.
#include "screen/ScreenPrograms.h"

#include <algorithm>
#include <span>

#include "screen/BufferOps.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/ScreenFlush.h"

namespace vaz {

ScreenPrograms::ScreenPrograms(ProgramParts state, DisplayInterpreter& display, FieldLayer& fields,
                               FrontEnd& frontEnd)
    : state_(state), display_(display), fields_(fields), frontEnd_(frontEnd) {}

void ScreenPrograms::ExecutaTela(int n) {
    if (n < 1 || n > kProgramCount) return;
    ProgramState& p = state_.programs;
    BufClear(p.FieldTable, kFieldTableSize);

    const std::span<const uint8_t> program = p.ScreenProgram[n - 1];
    const size_t length = ContentLength(program);
    int descriptors = 0;
    size_t i = 0;
    while (i < length) {
        if (program[i] != kDescriptorIntroducer) {
            display_.Display(program[i]);
            ++i;
            continue;
        }
        if (length - i - 1 < static_cast<size_t>(kDescriptorSize)) break; // truncated: the program ends
        const std::span<const uint8_t> descriptor = program.subspan(i + 1, kDescriptorSize);
        if (descriptors < kMaxDescriptors) {
            if (descriptors == 0) fields_.ExcluiCampos();
            fields_.CriaCampos(descriptor.data());
            BufCat(p.FieldTable, descriptor, kDescriptorSize);
            ++descriptors;
        }
        i += 1 + kDescriptorSize;
    }
    p.FocusField = 0;
}

void ScreenPrograms::SalvaTela() {
    ProgramState& p = state_.programs;
    if (p.StackDepth >= kStackLevels) return;
    SavedScreen& level = p.ScreenStack[p.StackDepth];
    BufMove(level.FieldTable, p.FieldTable, kFieldTableSize);
    BufMove(level.TextPlane, state_.screen.TextPlane, kCells);
    BufMove(level.ForePlane, state_.screen.ForePlane, kCells);
    BufMove(level.BackPlane, state_.screen.BackPlane, kCells);
    level.CurrentField = static_cast<uint16_t>(state_.fields.CurrentField & 0xFFFF);
    ++p.StackDepth;
    fields_.ExcluiCampos();
}

void ScreenPrograms::RestauraTela() {
    ProgramState& p = state_.programs;
    if (p.StackDepth == 0) return;
    p.StackDepth = static_cast<uint16_t>(std::min<int>(p.StackDepth, kStackLevels) - 1);
    fields_.ExcluiCampos();

    const SavedScreen& level = p.ScreenStack[p.StackDepth];
    BufMove(p.FieldTable, level.FieldTable, kFieldTableSize);
    BufMove(state_.screen.TextPlane, level.TextPlane, kCells);
    BufMove(state_.screen.ForePlane, level.ForePlane, kCells);
    BufMove(state_.screen.BackPlane, level.BackPlane, kCells);
    RecreateFields();

    const int count = state_.fields.FieldCount;
    const int current = count == 0 ? 0 : std::min<int>(level.CurrentField, count - 1);
    state_.fields.CurrentField = current;
    p.FocusField = static_cast<uint16_t>(current);
    Dflush('T', state_.LinkUp, fields_, frontEnd_);
}

void ScreenPrograms::RecreateFields() {
    const std::span<const uint8_t> table = state_.programs.FieldTable;
    const size_t length = std::min<size_t>(ContentLength(table), kMaxDescriptors * kDescriptorSize);
    for (size_t offset = 0; offset + kDescriptorSize <= length; offset += kDescriptorSize)
        fields_.CriaCampos(&table[offset]);
}

} // namespace vaz
