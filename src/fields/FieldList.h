// The input fields of the current screen: creation from descriptors, the cell map, reload and focus.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fields/FieldControl.h"
#include "fields/FieldEntry.h"
#include "screen/ScreenState.h"
#include "screen/FieldLayer.h"

namespace vaz {

inline constexpr int kFieldSlots = 101;
// A screen holds at most as many fields as a saved screen's descriptor table can restore.
inline constexpr int kMaxFields = 100;

// How a field with L characters and D decimals is laid out (the numeric columns are meaningful
// for numeric fields only; other kinds use W = M = L).
struct FieldLayout {
    uint16_t I = 0;   // integer digits
    uint16_t D = 0;   // decimals
    int W = 0;        // cells covered: the digits, their thousands separators and the decimal one
    int M = 0;        // characters the user may type
    std::string mask; // format mask
};

class FieldList final : public FieldLayer {
public:
    // The cell map, count and CurrentField live in `fields`; the characters for the reload are
    // read from `screen`; controls come from `factory`, which must outlive the list.
    FieldList(FieldState& fields, const ScreenModel& screen, FieldControlFactory& factory);
    ~FieldList() override;
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;

    // The handlers attached to every control created from now on.
    void SetEvents(FieldEvents events) { events_ = std::move(events); }

    void ExcluiCampos() override;
    void CriaCampos(const uint8_t* descriptor) override;
    // The decoded form: row and column 0-based, length L, the type code and both flags as
    // received. The reserved value is accepted and ignored.
    void CriaCampos(int row, int column, int length, uint8_t typeCode, uint8_t hidden, uint8_t autoAdvance,
                    int reserved);
    void ReloadFromScreen() override;
    void FocusField(int n) override;

    int Count() const { return fields_.FieldCount; }
    // Slot n (0..100); its control is null unless n < Count().
    const FieldEntry& Entry(int n) const { return slots_.at(static_cast<size_t>(n)); }
    FieldControl* Control(int n) const;

    static FieldLayout Layout(uint8_t typeCode, int length);

private:
    bool OnGrid(int row, int column) const;
    void MarkCells(int firstCell, int cells, int number);
    bool Accepts(const FieldEntry& entry, uint8_t ch) const;

    FieldState& fields_;
    const ScreenModel& screen_;
    FieldControlFactory& factory_;
    FieldEvents events_;
    std::array<FieldEntry, kFieldSlots> slots_{};
};

} // namespace vaz
