// Exact decimal formatting of numeric field texts, on digit strings rather than floating point.
#include "fields/NumberFormat.h"

#include <algorithm>

namespace vaz {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Decimal {
    std::string integer;  // digits, possibly empty or with leading zeros
    std::string decimals; // digits, possibly empty
};

// Splits a text into its integer and decimal digits: the first decimal separator starts the
// decimals, further ones change nothing, every character but a digit is dropped.
Decimal SplitDigits(std::string_view text) {
    Decimal d;
    bool inDecimals = false;
    for (char c : text) {
        if (c == kDecimalSeparator)
            inDecimals = true;
        else if (IsDigit(c))
            (inDecimals ? d.decimals : d.integer) += c;
    }
    return d;
}

// The number of decimals a mask asks for: the zeros after its '.'; none without one.
size_t MaskDecimals(std::string_view mask) {
    const size_t dot = mask.find('.');
    if (dot == std::string_view::npos) return 0;
    return static_cast<size_t>(
        std::count(mask.begin() + static_cast<std::ptrdiff_t>(dot) + 1, mask.end(), '0'));
}

// Adds one unit in the last place of a digit string; a carry out of the first digit grows it.
void Increment(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Rounds to `places` decimals, half away from zero (the values here are never negative): the
// first dropped digit alone decides, since the exact value is at or past the half exactly when
// that digit is 5 or more.
void RoundTo(Decimal& d, size_t places) {
    if (d.decimals.size() <= places) {
        d.decimals.append(places - d.decimals.size(), '0');
        return;
    }
    const bool up = d.decimals[places] >= '5';
    d.decimals.resize(places);
    if (!up) return;
    std::string all = d.integer + d.decimals;
    Increment(all);
    d.integer = all.substr(0, all.size() - places);
    d.decimals = all.substr(all.size() - places);
}

std::string StripLeadingZeros(const std::string& digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

std::string GroupThousands(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += kThousandsSeparator;
        out += digits[i];
    }
    return out;
}

bool IsZero(const Decimal& d) {
    const auto zero = [](const std::string& s) { return s.find_first_not_of('0') == std::string::npos; };
    return zero(d.integer) && zero(d.decimals);
}

} // namespace

std::string UnFormata(std::string_view text) {
    const Decimal d = SplitDigits(text);
    if (d.decimals.find_first_not_of('0') == std::string::npos) return d.integer;
    return d.integer + kDecimalSeparator + d.decimals;
}

std::string Formata(std::string_view text, std::string_view mask) {
    Decimal d = SplitDigits(UnFormata(text));
    // Zero (or no number at all) shows as an empty field; any value above zero is formatted,
    // even one that rounds to zero at the mask's decimals.
    if (IsZero(d)) return std::string();
    const size_t places = MaskDecimals(mask);
    RoundTo(d, places);
    std::string integer = StripLeadingZeros(d.integer);
    if (integer.empty()) integer = "0";
    // A ',' in the mask's integer part asks for thousands separators.
    const bool grouped = mask.substr(0, mask.find('.')).find(',') != std::string_view::npos;
    std::string out = grouped ? GroupThousands(integer) : integer;
    if (places > 0) out += kDecimalSeparator + d.decimals;
    return out;
}

} // namespace vaz
