// One input field's slot in the field list: its control, kind, length and number layout.
#pragma once

#include <cstdint>
#include <string>

#include "fields/FieldControl.h"

namespace vaz {

// What a field accepts from the keyboard and how it is sent back, by its type code.
enum class FieldKind { Numeric, Digit, Text, Other };

// The type code is stored upper-cased: '0'..'9' numeric with that many decimals, 'N' digits,
// 'A' and 'X' text, anything else other.
constexpr FieldKind KindOf(uint8_t typeCode) {
    if (typeCode >= '0' && typeCode <= '9') return FieldKind::Numeric;
    if (typeCode == 'N') return FieldKind::Digit;
    if (typeCode == 'A' || typeCode == 'X') return FieldKind::Text;
    return FieldKind::Other;
}

inline constexpr size_t kMaxFormatMask = 30;

struct FieldEntry {
    FieldControlPtr control;
    uint8_t TypeCode = 0;    // descriptor byte 3, upper-cased
    uint8_t AutoAdvance = 0; // descriptor byte 5 as received: '1' is on
    uint16_t L = 0;          // characters the field stores and sends
    // The cells the field was laid on, from FirstCell on; a later field may have taken some of
    // them (the cell map says whose each cell is). None when the field starts off the screen.
    uint16_t FirstCell = 0;
    uint16_t CellCount = 0;
    // Numeric fields only; a slot reused by another kind keeps what the last numeric field left.
    uint16_t I = 0;         // integer digits
    uint16_t D = 0;         // decimals
    std::string FormatMask; // ",0" or ",0." and D zeros; at most kMaxFormatMask characters

    FieldKind Kind() const { return KindOf(TypeCode); }
};

} // namespace vaz
