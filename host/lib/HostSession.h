// One terminal's session with the demo host: identification, numbers, the application, keep-alives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DemoApplication.h"
#include "FrameConnection.h"
#include "HostConfig.h"
#include "TerminalRegistry.h"

namespace vaz::host {

// Runs on its own thread over one connection, until the terminal leaves, the connection breaks,
// the stop signal is raised or the terminal stops answering keep-alives.
class HostSession {
public:
    HostSession(FrameConnection& connection, const HostConfig& config, TerminalRegistry& registry);

    void Run();

private:
    // Reads the identification; the TerminalId (trimmed), or nothing when the session must end.
    std::optional<std::string> Identify();
    bool Allowed(const std::string& terminalId) const;
    void Refuse(const std::string& why);
    void Serve();
    // Handles one frame between keep-alives; false when the session must end.
    bool Handle(const Frame& frame);
    bool IsKeepAliveAnswer(const Frame& frame) const;
    void SendKeepAlive();
    // Sends what the application answers: screen records behind the terminal's number, print
    // records behind its printer number (their acknowledgements are then expected).
    void Send(const std::vector<OutgoingRecord>& records);
    void Report(SessionEvent::Kind kind, std::string detail) const;
    void End(const std::string& why) { Report(SessionEvent::Kind::Ended, why); }

    FrameConnection& connection_;
    const HostConfig& config_;
    TerminalRegistry& registry_;
    std::string terminalId_;
    TerminalNumbers numbers_;
    int unanswered_ = 0;                 // keep-alives sent and not answered yet
    std::optional<DemoApplication> app_; // once the terminal has its numbers
    int printAcks_ = 0;                  // print records sent and not acknowledged yet
    uint16_t keepAlives_ = 0;            // numbers the keep-alives in B0 B1
};

} // namespace vaz::host
