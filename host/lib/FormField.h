// One input field of a demo screen: where it lies, its length and kind, as its descriptor says.
#pragma once

#include <string>

namespace vaz::host {

// type: '0'..'9' numeric with that many decimals, 'N' digits only, 'A' or 'X' text. The reply
// carries each field as one item of `length` characters, in the order the fields are listed.
struct FormField {
    int row = 0;
    int column = 0;
    int length = 1;
    char type = 'X';
    bool hidden = false;      // the terminal shows '*' for every character
    bool autoAdvance = false; // a full field hands the focus to the next one

    bool Numeric() const { return type >= '0' && type <= '9'; }
    bool DigitsOnly() const { return Numeric() || type == 'N'; }
    int Decimals() const { return Numeric() ? type - '0' : 0; }
};

} // namespace vaz::host
