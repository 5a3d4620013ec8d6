// The network adapters of a Linux workstation, read from /sys/class/net.
#pragma once

#include <string>
#include <vector>

#include "station/MacAddress.h"

namespace vaz {

// Lists every interface under the given directory (normally /sys/class/net): its index,
// flags and type (for loopback), addr_assign_type, whether a device backs it, and its address.
// An interface whose files cannot be read is listed with what could be read; the usability
// rule then leaves it out.
class SysfsAdapterSource : public AdapterSource {
public:
    explicit SysfsAdapterSource(std::string root = "/sys/class/net");
    std::vector<Adapter> List() const override;

private:
    Adapter ReadOne(const std::string& name) const;

    std::string root_;
};

} // namespace vaz
