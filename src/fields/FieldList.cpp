// Field creation and layout, the cell map, the reload from the screen and the focus.
#include "fields/FieldList.h"

#include <algorithm>
#include <cctype>

#include "fields/NumberFormat.h"

namespace vaz {

// Limits the host must respect, and what happens when it does not:
// - a field's first cell is its cell index row x 80 + column, so a column of 80 or more runs
//   on into the rows below; a descriptor whose cell index lies off the 1920 cells (a row below
//   the screen, or a column past the last cell) still creates its field, so that the fields
//   after it keep their numbers and the reply keeps its items, but it marks no cell;
// - cells past the last screen cell are not marked;
// - D greater than L is taken as D = L (a field of decimals only);
// - a length byte below the encoding's range gives L = 0: a field that takes no typing;
// - descriptors after the 100th field create nothing (a saved screen could not restore them).

FieldList::FieldList(FieldState& fields, const ScreenModel& screen, FieldControlFactory& factory)
    : fields_(fields), screen_(screen), factory_(factory) {}

FieldList::~FieldList() {
    for (FieldEntry& e : slots_)
        e.control.reset();
}

FieldControl* FieldList::Control(int n) const {
    if (n < 0 || n >= Count()) return nullptr;
    return slots_[static_cast<size_t>(n)].control.get();
}

FieldLayout FieldList::Layout(uint8_t typeCode, int length) {
    FieldLayout out;
    out.W = out.M = length;
    if (KindOf(typeCode) != FieldKind::Numeric) return out;
    const int d = std::min(typeCode - '0', length);
    const int i = length - d;
    out.D = static_cast<uint16_t>(d);
    out.I = static_cast<uint16_t>(i);
    out.mask = ",0";
    if (d > 0) {
        out.mask = ",0." + std::string(static_cast<size_t>(d), '0');
        out.M = length + 1; // room for the decimal separator
    }
    // The integer digits with a thousands separator between groups of three, then the decimal
    // separator and the decimals. With no integer digit this leaves just the decimals.
    int w = i + i / 3 - (i % 3 == 0 ? 1 : 0);
    if (d > 0) w += d + 1;
    out.W = std::max(w, 0);
    return out;
}

void FieldList::CriaCampos(const uint8_t* descriptor) {
    const auto at = [descriptor](int k) { return static_cast<int>(descriptor[k]); };
    CriaCampos(at(0) - 32, at(1) - 32, at(2) - 31, descriptor[3], descriptor[4], descriptor[5], at(6) - 31);
}

void FieldList::CriaCampos(int row, int column, int length, uint8_t typeCode, uint8_t hidden,
                           uint8_t autoAdvance, int /*reserved*/) {
    length = std::max(length, 0);
    const uint8_t type = static_cast<uint8_t>(std::toupper(typeCode));
    const FieldLayout layout = Layout(type, length);
    const bool onGrid = OnGrid(row, column);
    const int firstCell = onGrid ? CellIndex(row, column) : 0;

    // A descriptor that starts inside an existing field empties that field and makes it the
    // current one instead of creating another.
    if (onGrid) {
        const uint16_t covering = fields_.FieldCellMap[static_cast<size_t>(firstCell)];
        if (covering != kNoField && covering < Count()) {
            slots_[covering].control->SetText("");
            fields_.CurrentField = covering;
            return;
        }
    }
    if (Count() >= kMaxFields) return;

    const int n = Count();
    FieldEntry& slot = slots_[static_cast<size_t>(n)];
    if (KindOf(type) == FieldKind::Numeric) {
        slot.I = layout.I;
        slot.D = layout.D;
        slot.FormatMask = layout.mask.substr(0, kMaxFormatMask);
    }
    slot.control = factory_.Create(FieldControlParams{n, row, column, layout.W, layout.M, hidden == '1'});
    slot.control->Attach(events_);
    slot.TypeCode = type;
    slot.AutoAdvance = autoAdvance;
    slot.L = static_cast<uint16_t>(length);
    slot.FirstCell = 0;
    slot.CellCount = 0;
    if (onGrid) MarkCells(firstCell, layout.W, n);
    fields_.FieldCount = static_cast<uint16_t>(n + 1);
}

bool FieldList::OnGrid(int row, int column) const {
    return row >= 0 && row < kRows && column >= 0 && CellIndex(row, column) < kCells;
}

// A field passing column 79 runs on into the next row; cells past the last one are not marked.
void FieldList::MarkCells(int firstCell, int cells, int number) {
    const int end = std::min(firstCell + cells, kCells);
    for (int c = firstCell; c < end; ++c)
        fields_.FieldCellMap[static_cast<size_t>(c)] = static_cast<uint16_t>(number);
    FieldEntry& slot = slots_[static_cast<size_t>(number)];
    slot.FirstCell = static_cast<uint16_t>(firstCell);
    slot.CellCount = static_cast<uint16_t>(std::max(end - firstCell, 0));
}

void FieldList::ExcluiCampos() {
    for (int n = 0; n < Count(); ++n)
        slots_[static_cast<size_t>(n)].control.reset();
    fields_.FieldCellMap.fill(kNoField);
    fields_.CurrentField = 0;
    fields_.FieldCount = 0;
}

bool FieldList::Accepts(const FieldEntry& entry, uint8_t ch) const {
    const bool digit = ch >= '0' && ch <= '9';
    switch (entry.Kind()) {
    case FieldKind::Numeric:
        return digit || ch == static_cast<uint8_t>(kDecimalSeparator);
    case FieldKind::Digit:
        return digit;
    case FieldKind::Text:
        return true;
    case FieldKind::Other:
        return false;
    }
    return false;
}

// Every field takes the characters of its cells that its kind accepts, left to right, and a
// numeric field is then shown formatted. The texts are gathered first and each control gets
// its text in one step, after all have been emptied. This runs after every record, so each field
// looks only at the cells it was laid on (the map still decides whose a shared cell is).
void FieldList::ReloadFromScreen() {
    const int count = Count();
    if (count == 0) return;
    std::array<std::string, kFieldSlots> texts;
    for (int n = 0; n < count; ++n) {
        const FieldEntry& e = slots_[static_cast<size_t>(n)];
        const size_t end = size_t{e.FirstCell} + e.CellCount;
        for (size_t c = e.FirstCell; c < end; ++c) {
            const uint8_t ch = screen_.TextPlane[c];
            if (ch == 0 || fields_.FieldCellMap[c] != n) continue;
            if (Accepts(e, ch)) texts[static_cast<size_t>(n)] += static_cast<char>(ch);
        }
    }
    for (int n = 0; n < count; ++n)
        slots_[static_cast<size_t>(n)].control->SetText("");
    for (int n = 0; n < count; ++n) {
        FieldEntry& e = slots_[static_cast<size_t>(n)];
        if (!texts[n].empty()) e.control->SetText(texts[n]);
        if (e.Kind() == FieldKind::Numeric) e.control->SetText(Formata(e.control->Text(), e.FormatMask));
    }
}

void FieldList::FocusField(int n) {
    FieldControl* control = Control(n);
    if (control == nullptr) return;
    fields_.CurrentField = n;
    control->SetFocus();
}

} // namespace vaz
