// Host setting checks used by the connect and by the parameters dialog.
#include "station/HostCheck.h"

#include "station/HostResolver.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

namespace vaz {

std::string TrimBlanks(const std::string& text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

bool CheckAddr(const std::string& text) {
    // inet_addr takes the same liberal forms the Windows call did ("10.1", hex and octal parts) and gives
    // all ones for anything that is not an address.
    in_addr_t raw = inet_addr(TrimBlanks(text).c_str());
    uint8_t octets[4];
    std::memcpy(octets, &raw, 4); // network order: octets[0] is the first number of the text
    uint32_t v = uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 |
                 uint32_t(octets[3]) << 24;
    return v != 0 && v < 0xFEFEFEFFu;
}

bool CheckHost(const std::string& text) {
    std::string name = TrimBlanks(text);
    if (name.empty()) return false;
    return ResolveIPv4(name).has_value();
}

} // namespace vaz
