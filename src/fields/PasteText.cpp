// Splitting pasted UTF-8 text into the steps that type it.
#include "fields/PasteText.h"

#include <string>

#include "base/Cp1252.h"

namespace vaz {
namespace {

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that starts none.
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

} // namespace

std::vector<PasteStep> PasteSteps(std::string_view utf8) {
    std::vector<PasteStep> steps;
    const PasteStep dropped{PasteStep::Kind::Dropped, 0};
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = static_cast<uint8_t>(utf8[i]);
        if (lead == '\t' || lead == '\n' || lead == '\r') {
            steps.push_back({PasteStep::Kind::NextField, 0});
            i += (lead == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        size_t length = SequenceLength(lead);
        bool whole = length > 0 && i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<uint8_t>(utf8[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            steps.push_back(dropped);
            ++i;
            continue;
        }
        const std::string_view one = utf8.substr(i, length);
        i += length;
        const std::string byte = Utf8ToCp1252(one);
        // The conversion gives '?' for what the code page lacks; it must come back unchanged.
        const bool held = byte.size() == 1 && Cp1252ToUtf8(byte) == one;
        const uint8_t c = held ? static_cast<uint8_t>(byte[0]) : 0;
        // U+0080..U+009F are control characters, though the five bytes the code page leaves
        // undefined carry them through.
        const bool c1 = one.size() == 2 && static_cast<uint8_t>(one[0]) == 0xC2 && static_cast<uint8_t>(one[1]) < 0xA0;
        if (!held || c < 0x20 || c == 0x7F || c1)
            steps.push_back(dropped);
        else
            steps.push_back({PasteStep::Kind::Character, c});
    }
    return steps;
}

} // namespace vaz
