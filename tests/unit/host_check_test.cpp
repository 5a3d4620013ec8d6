// Host setting checks: the address arithmetic and name resolution.
#include <gtest/gtest.h>

#include "station/HostCheck.h"

namespace vaz {
namespace {

struct AddrCase {
    const char* text;
    bool ok;
};

TEST(HostCheck, AddressArithmetic) {
    const AddrCase cases[] = {
        {"10.0.0.1", true},
        {"  192.168.1.10  ", true}, // blanks around are trimmed
        {"127.0.0.1", true},
        {"10.0.0.255", false}, // FF00000A is above the bound
        {"0.0.0.0", false},
        {"255.255.255.255", false},
        {"254.254.254.254", true},  // FEFEFEFE, just below the bound
        {"255.254.254.254", false}, // FEFEFEFF itself is refused
        {"10.0.0.254", true},
        {"krnserver", false},
        {"", false},
        {"10.0.0.1.5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAddr(c.text), c.ok) << '"' << c.text << '"';
}

TEST(HostCheck, NameResolution) {
    EXPECT_TRUE(CheckHost("localhost"));
    EXPECT_TRUE(CheckHost("  localhost "));
    // A name that is not in the hosts file would send a query to the resolver: tests stay on this machine.
    EXPECT_FALSE(CheckHost("   "));
}

} // namespace
} // namespace vaz
