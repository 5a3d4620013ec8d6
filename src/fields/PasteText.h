// Pasted text as the steps that type it: characters in code page 1252, moves to the next field, refusals.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vaz {

struct PasteStep {
    enum class Kind { Character, NextField, Dropped };
    Kind kind = Kind::Character;
    uint8_t ch = 0; // the code page 1252 character, for Character
    constexpr bool operator==(const PasteStep&) const = default;
};

// One step per character of `utf8`: a Tab, a line feed, a carriage return or the pair CR LF is
// one move to the next field; a character code page 1252 holds is that character; anything else
// (other control characters, characters outside code page 1252, bytes that are not UTF-8) is
// dropped.
std::vector<PasteStep> PasteSteps(std::string_view utf8);

} // namespace vaz
