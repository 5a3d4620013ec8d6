// Every time interval the client keeps, in one place so that tests can shorten them.
#pragma once

#include <chrono>

namespace vaz {

struct Timing {
    std::chrono::milliseconds ConnectWait{10000};    // Timer_con: the fixed wait for the connection
    std::chrono::milliseconds DisconnectReset{100};  // Timer_descon: reset after the disconnect
    std::chrono::milliseconds PrintIdle{30000};      // Timer1: ends an idle raw print document
};

// The activity panel ("Rx", "Tx") takes its new text at once, but is drawn again only this long
// after the first change: the host's answer leaves without waiting for the window system, a
// burst of records and replies costs one repaint, and the eye cannot tell the difference.
inline constexpr std::chrono::milliseconds kActivityRepaintDelay{20};

} // namespace vaz
