// Numeric field texts: the editing form (UnFormata) and the formatted form (Formata).
#pragma once

#include <string>
#include <string_view>

namespace vaz {

// The host writes numbers with ',' before the decimals and '.' between thousands, and so do the
// fields, whatever the workstation's locale says.
inline constexpr char kDecimalSeparator = ',';
inline constexpr char kThousandsSeparator = '.';

// The editing text of a numeric value: its digits, and the decimal separator with the decimals
// when one of them is not zero. Every other character is dropped. "1.234,50" -> "1234,50",
// "1.234,00" -> "1234", "0,00" -> "0", "" -> "".
std::string UnFormata(std::string_view text);

// The formatted text of a numeric value by a mask ",0" (no decimals) or ",0." followed by D zeros
// (exactly D decimals, rounded half away from zero): thousands grouped, at least one integer
// digit, and the empty text for zero. The value is computed on the digits themselves, so no
// digit is lost however long the number is. Formata("1234,5", ",0.00") -> "1.234,50".
std::string Formata(std::string_view text, std::string_view mask);

} // namespace vaz
