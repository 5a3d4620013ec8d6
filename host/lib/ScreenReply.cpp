// What a terminal sent in answer to a screen: its fields' fixed-width items, or a function key.
#include "ScreenReply.h"

#include <limits>

#include "base/ControlBytes.h"

namespace vaz::host {

namespace {

bool AllDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// ESC "01" .. ESC "12"; 0 when the reply is no function key message.
int FunctionKeyOf(std::string_view reply) {
    if (reply.size() != 3 || reply[0] != kEscape || !AllDigits(reply.substr(1))) return 0;
    const int n = (reply[1] - '0') * 10 + (reply[2] - '0');
    return n >= 1 && n <= 12 ? n : 0;
}

} // namespace

ScreenReply ScreenReply::Parse(std::string_view reply, std::span<const FormField> fields) {
    ScreenReply parsed;
    if (const int key = FunctionKeyOf(reply)) {
        parsed.kind_ = Kind::FunctionKey;
        parsed.functionKey_ = key;
        return parsed;
    }
    size_t expected = 0;
    for (const FormField& field : fields)
        expected += static_cast<size_t>(field.length);
    if (reply.size() != expected) {
        parsed.error_ = std::to_string(reply.size()) + " bytes, a tela espera " + std::to_string(expected);
        return parsed;
    }
    size_t at = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view item = reply.substr(at, static_cast<size_t>(fields[i].length));
        at += item.size();
        if (fields[i].DigitsOnly() && !AllDigits(item)) {
            parsed.items_.clear();
            parsed.error_ = "o campo " + std::to_string(i) + " so aceita algarismos";
            return parsed;
        }
        parsed.items_.emplace_back(item);
    }
    parsed.kind_ = Kind::Fields;
    return parsed;
}

std::string ScreenReply::Text(size_t i) const {
    const std::string& item = Item(i);
    const size_t last = item.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : item.substr(0, last + 1);
}

int64_t ScreenReply::Value(size_t i) const {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (const char c : Item(i)) {
        if (c < '0' || c > '9') continue;
        const int digit = c - '0';
        if (value > (kMax - digit) / 10) return kMax;
        value = value * 10 + digit;
    }
    return value;
}

MenuChoice ReadMenuChoice(std::string_view reply, std::span<const FormField> fields) {
    const ScreenReply parsed = ScreenReply::Parse(reply, fields);
    if (parsed.kind() == ScreenReply::Kind::FunctionKey)
        return {parsed.FunctionKey() == 3 ? MenuChoice::Kind::Leave : MenuChoice::Kind::OtherKey};
    if (parsed.kind() != ScreenReply::Kind::Fields) return {MenuChoice::Kind::Redraw};
    const char option = parsed.Item(0)[0];
    if (option == '9') return {MenuChoice::Kind::Leave};
    return {MenuChoice::Kind::Option, option};
}

} // namespace vaz::host
