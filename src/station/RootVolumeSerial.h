// The serial number of the volume mounted at "/", the identity fallback on a Linux workstation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "station/TerminalIdentity.h"

namespace vaz {

// Where the root volume is looked up; tests point these at files of their own.
struct RootVolumePaths {
    std::string MountInfo = "/proc/self/mountinfo";
    std::string ByUuidDir = "/dev/disk/by-uuid";
    std::string DevBlockDir = "/dev/block";
    std::string MachineId = "/etc/machine-id";
};

// Linux has no drive C, so the volume is the filesystem mounted at "/": it lives as long as the
// installation, and its UUID survives reboots (unlike a device name such as /dev/sda2, which
// depends on probe order). The serial is the first 32 bits of that UUID, in the order the UUID is
// written; for a FAT root whose "UUID" is its volume serial ("1234-ABCD") this gives exactly the
// serial Windows would report.
//
// The UUID is found, in this order:
//  1. the /dev/disk/by-uuid link that leads to the root's device (its major:minor from
//     /proc/self/mountinfo, or the device named there as the mount's source);
//  2. the ext2/3/4 superblock of that device, when it can be read (normally root only);
//  3. as a last resort, the first 32 bits of /etc/machine-id, which is written once at
//     installation and is as stable as a filesystem UUID. Roots without a UUID (overlay,
//     network and container roots) would otherwise leave the terminal with no identity at all.
// When all three fail there is no serial.
class RootVolumeSerial : public VolumeSerialSource {
public:
    explicit RootVolumeSerial(RootVolumePaths paths = {});
    std::optional<uint32_t> Serial() const override;

    // The device number and source of the last mount at "/" in a mountinfo text.
    struct RootMount {
        unsigned Major = 0;
        unsigned Minor = 0;
        std::string Source;
    };
    static std::optional<RootMount> ParseRootMount(std::string_view mountInfo);

    // The first 32 bits of a UUID text ("3d1219c7-c4c5-...", "1234-ABCD"); nothing when the text
    // is not hex digits and dashes, holds fewer than 8 digits, or is all zero.
    static std::optional<uint32_t> SerialFromUuid(std::string_view uuid);

private:
    std::optional<uint32_t> FromByUuid(const RootMount& root) const;
    std::optional<uint32_t> FromSuperblock(const RootMount& root) const;
    std::optional<uint32_t> FromMachineId() const;

    RootVolumePaths paths_;
};

} // namespace vaz
