// The demo host: listens on 127.0.0.1 and runs one session per connection, each on its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "HostConfig.h"
#include "LoopbackListener.h"
#include "StopSignal.h"
#include "TerminalRegistry.h"

namespace vaz::host {

class HostServer {
public:
    // Throws std::invalid_argument for a first printer number outside 2..999, an interval that is
    // not positive or a missed keep-alive limit below 1.
    explicit HostServer(HostConfig config);
    ~HostServer(); // stops
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port) and starts accepting; returns the port. Once it
    // returns, clients can connect. Throws std::system_error when the port cannot be bound, and
    // std::logic_error when called a second time (a stopped host does not start again).
    uint16_t Start(uint16_t port = 0);

    // Stops accepting, ends every session (their connections close) and joins every thread.
    // Returns once all of that is done; safe to call more than once.
    void Stop();

    uint16_t Port() const { return port_; }

private:
    struct RunningSession {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void AcceptLoop();
    void StartSession(FileDescriptor socket);
    void JoinFinished();

    HostConfig config_;
    TerminalRegistry registry_;
    StopSignal stop_;
    std::optional<LoopbackListener> listener_;
    uint16_t port_ = 0;
    std::thread acceptThread_;
    std::mutex stopMutex_;
    std::list<RunningSession> sessions_; // touched by the accept thread, then by Stop after it ends
};

} // namespace vaz::host
