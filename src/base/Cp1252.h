// Conversion between the host's code page 1252 bytes and UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace vaz {

// Host and profile text is single-byte code page 1252; the windows and our own messages use
// UTF-8. 0x80-0x9F differ from Latin-1, so a table is used rather than a plain widening.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters that code page 1252 cannot hold become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

} // namespace vaz
