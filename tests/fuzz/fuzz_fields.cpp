// Fuzz target: any run of field descriptors and screen text keeps the field list and its cell map
// consistent and inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FreshInPlace.h"
#include "fields/FieldList.h"
#include "fields/NumberFormat.h"
#include "terminal/TerminalState.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The checks after each piece read every cell of the map. They are the oracle, not code under
// test: left out of the coverage tracing, which would otherwise cost more than the piece itself.
__attribute__((no_sanitize("coverage"))) void CheckList(const vaz::FieldList& list, const vaz::FieldState& fields) {
    const int count = list.Count(); // once, not once per cell
    Require(count <= vaz::kMaxFields);
    for (uint16_t f : fields.FieldCellMap)
        Require(f == vaz::kNoField || f < count);
    for (int n = 0; n < count; ++n) {
        const vaz::FieldEntry& e = list.Entry(n);
        Require(list.Control(n) != nullptr);
        if (e.Kind() == vaz::FieldKind::Numeric)
            Require(e.D <= e.L && e.FormatMask.size() <= vaz::kMaxFormatMask);
    }
}

} // namespace

// The input is cut into eight-byte pieces: a selector byte, then seven descriptor bytes. The
// selector picks creation, a write of the seven bytes into the text plane, a reload, a focus
// or the removal of every field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vaz::fuzz::FreshInPlace<vaz::TerminalState> fresh; // ends after the list
    vaz::TerminalState* const state = &*fresh;
    vaz::NullFieldControlFactory factory;
    vaz::FieldList list(state->fields, state->screen, factory);
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const uint8_t* piece = data + at + 1;
        switch (data[at] % 5) {
        case 0:
            list.CriaCampos(piece);
            break;
        case 1: {
            const size_t cell = (static_cast<size_t>(piece[0]) * 256 + piece[1]) % vaz::kCells;
            for (size_t i = 2; i < 7 && cell + i - 2 < vaz::kCells; ++i)
                state->screen.TextPlane[cell + i - 2] = piece[i];
            break;
        }
        case 2:
            list.ReloadFromScreen();
            break;
        case 3:
            list.FocusField(static_cast<int8_t>(piece[0]));
            break;
        case 4:
            list.ExcluiCampos();
            break;
        }
        CheckList(list, state->fields);
    }
    // Formatting any text by any field's mask gives digits and separators only.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (char c : vaz::Formata(text, ",0.00"))
        Require((c >= '0' && c <= '9') || c == vaz::kDecimalSeparator || c == vaz::kThousandsSeparator);
    return 0;
}
