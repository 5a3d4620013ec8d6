// The two checks a host setting must pass: a usable dotted IPv4 address, or a resolvable name.
#pragma once

#include <string>

namespace vaz {

// True for a dotted IPv4 address that is neither 0.0.0.0 nor at or above FEFEFEFF when read with the
// first octet as the least significant byte (so x.x.x.255 broadcasts and 255.255.255.255 are refused).
// Anything that is not an address is false.
bool CheckAddr(const std::string& text);

// True when the name (trimmed) resolves to an IPv4 address.
bool CheckHost(const std::string& text);

// Blanks trimmed from both ends.
std::string TrimBlanks(const std::string& text);

} // namespace vaz
