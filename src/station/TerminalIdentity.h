// The terminal's identity sent to the host: adapter address or volume serial, plus the copy letter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/MacAddress.h"

namespace vaz {

// The 32-bit serial number of the workstation's system volume, the identity used when no
// adapter address is available. Tests inject their own; RootVolumeSerial reads the real one.
class VolumeSerialSource {
public:
    virtual ~VolumeSerialSource() = default;
    virtual std::optional<uint32_t> Serial() const = 0;
};

// The TerminalId: the address of adapter 0 (12 hex digits) or, when there is none, the volume
// serial (8 upper-case hex digits), followed by the first character of copyLetter (nothing
// when it is empty). Empty when neither an address nor a serial can be had.
std::string SerialNum(const AdapterSource& adapters, const VolumeSerialSource& volume,
                      const std::string& copyLetter);

} // namespace vaz
