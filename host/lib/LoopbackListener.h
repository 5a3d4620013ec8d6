// A TCP listening socket on 127.0.0.1 only, and the matching loopback connect for test clients.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "FileDescriptor.h"
#include "StopSignal.h"

namespace vaz::host {

// Binds 127.0.0.1 and nothing else: the demo host is never reachable from another machine.
class LoopbackListener {
public:
    // Port 0 lets the system pick a free port; Port() tells which. Throws std::system_error.
    explicit LoopbackListener(uint16_t port);

    uint16_t Port() const { return port_; }

    // Waits for the next connection until stop is raised or the timeout (none: wait for ever)
    // passes; returns an invalid descriptor then. The connection is blocking, close-on-exec and
    // has Nagle's delay off, so every send leaves at once as its own segment.
    FileDescriptor Accept(const StopSignal& stop,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    FileDescriptor fd_;
    uint16_t port_ = 0;
};

// Connects to 127.0.0.1:port (blocking, close-on-exec, Nagle off). Throws std::system_error.
FileDescriptor ConnectLoopback(uint16_t port);

} // namespace vaz::host
