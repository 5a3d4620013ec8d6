// What a terminal sent in answer to a screen: its fields' fixed-width items, or a function key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FormField.h"

namespace vaz::host {

class ScreenReply {
public:
    enum class Kind {
        Fields,      // one item per field of the screen
        FunctionKey, // ESC and two digits, "01" to "12"
        Malformed,   // neither: the terminal's screen is not the one the host thinks it shows
    };

    // The data after the terminal's tag, read against the fields of the screen it answers. Each
    // item is as long as its field; a numeric or digit item holds digits only.
    static ScreenReply Parse(std::string_view reply, std::span<const FormField> fields);

    Kind kind() const { return kind_; }
    int FunctionKey() const { return functionKey_; }
    const std::string& Error() const { return error_; }
    size_t Count() const { return items_.size(); }
    // Item i as sent (a text item padded with blanks).
    const std::string& Item(size_t i) const { return items_.at(i); }
    // Item i without its trailing blanks.
    std::string Text(size_t i) const;
    // A digits item as a whole number: for a numeric field with D decimals, the value times 10^D.
    // Items too long for 64 bits saturate at the largest value.
    int64_t Value(size_t i) const;

private:
    Kind kind_ = Kind::Malformed;
    int functionKey_ = 0;
    std::vector<std::string> items_;
    std::string error_;
};

// How a submenu with one option field reads a reply: F3 or option '9' leave it, any other
// function key does nothing there, a reply that is not its form has it drawn again, anything
// else is the option typed.
struct MenuChoice {
    enum class Kind { Leave, OtherKey, Redraw, Option };
    Kind kind = Kind::Redraw;
    char option = 0;
};
MenuChoice ReadMenuChoice(std::string_view reply, std::span<const FormField> fields);

} // namespace vaz::host
