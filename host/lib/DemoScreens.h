// The demo host's screens, as display bytes for a kind-1 record behind the terminal's number.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "TerminalRegistry.h"

namespace vaz::host {

struct ScreenContext {
    TerminalNumbers numbers;
    std::string terminalId;
    std::chrono::seconds keepAliveInterval{20};
    // What the terminal transmitted last, shown on the screen sent in answer.
    std::optional<std::string> lastReply;
};

// Form feed, a coloured title box, and positioned lines saying what the demo host is and what
// this terminal was given. Only printable ASCII: the client shows nothing else.
std::string FirstScreen(const ScreenContext& context);

// Makes outside text safe to show or print: bytes outside 32..126 become '?', at most maxLength.
std::string Printable(std::string_view text, size_t maxLength);

} // namespace vaz::host
