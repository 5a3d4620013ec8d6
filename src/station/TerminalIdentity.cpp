// The terminal's identity sent to the host: adapter address or volume serial, plus the copy letter.
#include "station/TerminalIdentity.h"

#include <cstdio>
#include <string_view>

namespace vaz {

namespace {

std::string Trim(const std::string& s) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string AdapterPart(const AdapterSource& adapters) {
    if (AdapterCount(adapters) <= 0) return {};
    return Trim(AdapterMac(adapters, 0)).substr(0, 15);
}

std::string VolumePart(const VolumeSerialSource& volume) {
    const auto serial = volume.Serial();
    if (!serial) return {};
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(*serial));
    return text;
}

} // namespace

std::string SerialNum(const AdapterSource& adapters, const VolumeSerialSource& volume,
                      const std::string& copyLetter) {
    std::string id = AdapterPart(adapters);
    if (id.empty()) id = VolumePart(volume);
    if (id.empty()) return {};
    return id + copyLetter.substr(0, 1);
}

} // namespace vaz
