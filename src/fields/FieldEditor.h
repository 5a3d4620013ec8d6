// Field editing: what each kind of field accepts, numeric fields on entry and exit, moving between
// fields, auto-advance, and mirroring field texts into the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fields/KeyboardState.h"
#include "screen/ScreenState.h"

namespace vaz {

class FieldList;

// What an edit put in place of part of a field's text: `text` stands where `before` had the
// characters from `head` to `end` (its common beginning with `after`, and where their common end
// starts). `text` points into `after`.
struct TextReplacement {
    size_t head = 0;
    size_t end = 0;
    std::string_view text;
};
TextReplacement ReplacementIn(std::string_view before, std::string_view after);

// The decimal and thousands separators are ',' and '.' (NumberFormat.h), whatever the locale:
// the host writes and reads numbers that way, and a field must show what the host meant.
// The parts of the terminal state field editing works on: the focus, the keyboard's FieldTyped
// and the text plane the fields are mirrored into.
struct EditorParts {
    FieldState& fields;
    KeyboardState& keys;
    ScreenModel& screen;
};

class FieldEditor {
public:
    // The list's controls are the fields; CurrentField, FieldTyped and the text plane are in `state`.
    FieldEditor(EditorParts state, FieldList& fields);

    // Whether a backspace, digit or decimal separator may change numeric field `field`: the text
    // as the key would leave it (typing over the selection, or backspace before the caret) must
    // keep within the field's integer digits and decimals.
    bool Edita_Campo(int field, uint8_t key) const;

    // Focus handlers: entering makes the field current and shows a numeric field's editing text;
    // leaving shows its formatted text and writes the text into the screen under the field.
    void Entrada(int field);
    void Saida(int field);

    // Moves the focus to the previous or next field in field order, wrapping round.
    void AntCampo();
    void PxmoCampo();

    // Text changed: a field filled up by typing hands the focus on when it auto-advances.
    void Change(int field);

    // Copies every field's text into the screen, over the cells the field covers.
    void SalvaCampos();

    // Text reaching the field without a key press passes the same rules as typing: nothing a key
    // would be refused for may come in another way. Removing text is always allowed.
    bool AcceptsText(int field, const std::string& before, const std::string& after) const;

    // The numeric editing rule: at most `integers` digits before the first decimal separator and
    // at most `decimals` after it (or `integers` characters in all when there is none).
    static bool FitsNumber(std::string_view text, int integers, int decimals);

private:
    // Writes text into the text plane from the field's first cell; with `clearCells`, the cells
    // the field covers are zeroed first. Nothing goes past the last cell.
    void CopyToScreen(int field, bool clearCells);

    EditorParts state_;
    FieldList& fields_;
};

} // namespace vaz
