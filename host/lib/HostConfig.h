// What a demo host session is told: who may connect, its numbers, its intervals, whom to tell.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vaz::host {

class TlsCredentials;

// Something a session did or saw, for the operator's log and for tests.
struct SessionEvent {
    enum class Kind {
        Identified,        // the terminal was given its numbers; detail: "001 501"
        Refused,           // "###" was sent; detail: why
        KeepAliveSent,     // detail: B0 B1 in hex
        KeepAliveAnswered, // detail: the answer's tag
        UnexpectedFrame,   // a frame the session did not expect; detail: kind and payload
        ScreenReply,       // the terminal transmitted a screen; detail: the payload after the tag
        ProtocolError,     // the peer broke the protocol; the session ends
        Ended,             // the session is over; detail: why
    };
    Kind kind;
    std::string terminalId; // trimmed, made printable; empty before the identification
    std::string detail;
};

struct HostConfig {
    // TerminalIds that may connect (compared after trimming blanks); none: every terminal may.
    std::optional<std::vector<std::string>> allowList;
    int firstPrinterNumber = 501;
    std::chrono::milliseconds keepAliveInterval{20000};
    // Keep-alives sent without an answer before the host gives the terminal up.
    int missedKeepAliveLimit = 3;
    // How long a new connection may take to identify itself.
    std::chrono::milliseconds identificationWait{10000};
    // After "###", how long the host waits for the client to hang up before closing itself.
    std::chrono::milliseconds refusalLinger{1000};
    // The sample application's one user and password (given to newcomers, shown on its login
    // screen: a demonstration account, not a secret).
    std::string demoUser = "demo";
    std::string demoPassword = "demo";
    // Serve TLS with this certificate (the handshake must end within identificationWait);
    // none: plain TCP, as the hosts in the field speak.
    std::shared_ptr<const TlsCredentials> tls;
    // The executable the file services' update entry sends (the client's own, in the demo).
    std::string clientProgram;
    // Called from the sessions' threads, possibly several at once.
    std::function<void(const SessionEvent&)> onEvent;
};

} // namespace vaz::host
