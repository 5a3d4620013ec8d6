// The workstation's network adapters as the terminal identity sees them: count and address.
#include "station/MacAddress.h"

#include <algorithm>

namespace vaz {

namespace {

std::vector<Adapter> UsableInIndexOrder(const AdapterSource& source) {
    std::vector<Adapter> all = source.List();
    std::vector<Adapter> usable;
    for (auto& adapter : all)
        if (IsUsableAdapter(adapter)) usable.push_back(std::move(adapter));
    std::stable_sort(usable.begin(), usable.end(),
                     [](const Adapter& a, const Adapter& b) { return a.Index < b.Index; });
    return usable;
}

std::string UpperHex(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

} // namespace

bool IsUsableAdapter(const Adapter& adapter) {
    return !adapter.Loopback && adapter.AddrAssignType == 0 && adapter.HasDevice &&
           adapter.Address.size() == 6;
}

int AdapterCount(const AdapterSource& source) {
    return static_cast<int>(UsableInIndexOrder(source).size());
}

std::string AdapterMac(const AdapterSource& source, int n) {
    const std::vector<Adapter> usable = UsableInIndexOrder(source);
    if (n < 0 || n >= static_cast<int>(usable.size())) return {};
    std::string mac = UpperHex(usable[static_cast<size_t>(n)].Address);
    if (mac == "444553540000" || mac == "000000000000") return {};
    return mac;
}

} // namespace vaz
