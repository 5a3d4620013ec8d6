// Field editing rules, numeric entry and exit, navigation, auto-advance and the screen mirror.
#include "fields/FieldEditor.h"

#include <algorithm>

#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "fields/NumberFormat.h"

namespace vaz {
namespace {

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// What a key would do to the text: delete the selection (or the character before the caret for
// a backspace with nothing selected), then insert the key at the selection's start.
std::string AfterKey(std::string text, TextSelection sel, uint8_t key) {
    const int size = static_cast<int>(text.size());
    int s = std::clamp(std::min(sel.start, sel.end), 0, size);
    const int e = std::clamp(std::max(sel.start, sel.end), 0, size);
    if (key == kKeyBackspace && s == e) {
        if (s > 0) text.erase(static_cast<size_t>(--s), 1);
    } else {
        text.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
    }
    if (key != kKeyBackspace) text.insert(static_cast<size_t>(s), 1, static_cast<char>(key));
    return text;
}

bool KindTakes(FieldKind kind, uint8_t c) {
    switch (kind) {
    case FieldKind::Numeric:
        return IsDigit(c) || c == static_cast<uint8_t>(kDecimalSeparator);
    case FieldKind::Digit:
        return IsDigit(c);
    case FieldKind::Text:
    case FieldKind::Other:
        return c >= 0x20 && c != 0x7F; // a control character is a command, never text
    }
    return false;
}

} // namespace

FieldEditor::FieldEditor(EditorParts state, FieldList& fields) : state_(state), fields_(fields) {}

bool FieldEditor::FitsNumber(std::string_view text, int integers, int decimals) {
    const size_t length = text.size();
    const size_t ds = text.find(kDecimalSeparator);
    if (ds == std::string_view::npos) return length <= static_cast<size_t>(integers);
    return length - (ds + 1) <= static_cast<size_t>(decimals) && ds <= static_cast<size_t>(integers);
}

bool FieldEditor::Edita_Campo(int field, uint8_t key) const {
    const FieldControl* control = fields_.Control(field);
    if (control == nullptr) return false;
    const FieldEntry& entry = fields_.Entry(field);
    return FitsNumber(AfterKey(control->Text(), control->Selection(), key), entry.I, entry.D);
}

void FieldEditor::Entrada(int field) {
    FieldControl* control = fields_.Control(field);
    if (control == nullptr) return;
    state_.fields.CurrentField = field;
    state_.keys.FieldTyped = 0;
    if (fields_.Entry(field).Kind() == FieldKind::Numeric) control->SetText(UnFormata(control->Text()));
}

void FieldEditor::Saida(int field) {
    FieldControl* control = fields_.Control(field);
    if (control == nullptr) return;
    const FieldEntry& entry = fields_.Entry(field);
    if (entry.Kind() == FieldKind::Numeric) control->SetText(Formata(control->Text(), entry.FormatMask));
    CopyToScreen(field, false);
}

// A hidden field is copied with its real characters; a text longer than the field runs on over
// the cells after it, as far as the last cell of the screen.
void FieldEditor::CopyToScreen(int field, bool clearCells) {
    const FieldControl* control = fields_.Control(field);
    const std::optional<CellPosition> first = control->FirstCell();
    if (!first) return;
    auto& plane = state_.screen.TextPlane;
    const int start = CellIndex(first->row, first->col);
    if (clearCells) {
        const int end = std::min(start + control->Params().widthCells, kCells);
        std::fill(plane.begin() + start, plane.begin() + std::max(start, end), uint8_t{0});
    }
    const std::string text = control->Text();
    const size_t room = static_cast<size_t>(kCells - start);
    std::copy_n(text.begin(), std::min(text.size(), room), plane.begin() + start);
}

void FieldEditor::AntCampo() {
    const int count = fields_.Count();
    if (count == 0) return;
    int n = state_.fields.CurrentField - 1;
    if (n < 0 || n >= count) n = count - 1;
    fields_.FocusField(n);
}

void FieldEditor::PxmoCampo() {
    const int count = fields_.Count();
    if (count == 0) return;
    int n = state_.fields.CurrentField + 1;
    if (n < 0 || n >= count) n = 0;
    fields_.FocusField(n);
}

// Only typing fills a field towards auto-advance: the flag is cleared on entry and set by keys.
// The test is on the current field, whichever field reported the change.
void FieldEditor::Change(int /*field*/) {
    if (state_.keys.FieldTyped != 1) return;
    const int current = state_.fields.CurrentField;
    const FieldControl* control = fields_.Control(current);
    if (control == nullptr || fields_.Entry(current).AutoAdvance != '1') return;
    if (static_cast<int>(control->Text().size()) == control->Params().maxLength) PxmoCampo();
}

void FieldEditor::SalvaCampos() {
    for (int n = 0; n < fields_.Count(); ++n)
        CopyToScreen(n, true);
}

bool FieldEditor::AcceptsText(int field, const std::string& before, const std::string& after) const {
    if (fields_.Control(field) == nullptr) return false;
    const std::string_view inserted = ReplacementIn(before, after).text;
    if (inserted.empty()) return true;
    const FieldEntry& entry = fields_.Entry(field);
    const FieldKind kind = entry.Kind();
    if (!std::all_of(inserted.begin(), inserted.end(),
                     [kind](char c) { return KindTakes(kind, static_cast<uint8_t>(c)); }))
        return false;
    return kind != FieldKind::Numeric || FitsNumber(after, entry.I, entry.D);
}

TextReplacement ReplacementIn(std::string_view before, std::string_view after) {
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {head, before.size() - tail, after.substr(head, after.size() - head - tail)};
}

} // namespace vaz
