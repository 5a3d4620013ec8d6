// The workstation's network adapters as the terminal identity sees them: count and address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaz {

// One network interface as the operating system reports it.
struct Adapter {
    std::string Name;
    int Index = 0; // interface index; adapters are numbered in this order
    bool Loopback = false;
    int AddrAssignType = -1; // 0: the address is the hardware's own; -1 when unknown
    bool HasDevice = false;  // backed by a device, not a software interface
    std::vector<uint8_t> Address;
};

// Where the adapters come from; tests inject their own list.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    virtual std::vector<Adapter> List() const = 0;
};

// A usable adapter keeps its address across reboots: a real device, not loopback, with the
// address it was built with and six bytes long. Software interfaces (bridges, veth, tun, ifb)
// get random addresses or none, and would give the terminal a new identity at every boot.
bool IsUsableAdapter(const Adapter& adapter);

// The number of usable adapters.
int AdapterCount(const AdapterSource& source);

// The address of usable adapter n (0 = the one with the lowest interface index) as 12
// upper-case hex digits; empty when there is no such adapter or its address is a known
// placeholder ("444553540000", "000000000000").
std::string AdapterMac(const AdapterSource& source, int n);

} // namespace vaz
