// A host that a test drives by hand: it sends what it is told and records what the client sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FrameConnection.h"
#include "HostFrames.h"
#include "LoopbackListener.h"
#include "StopSignal.h"
#include "TlsServer.h"

namespace vaz::host {

// Listens on 127.0.0.1 as soon as it is constructed and accepts one client on a background
// thread, which also reads the client's frames as they arrive, so each frame carries the time
// its last byte came in, whenever the test asks for it. Sending before a client is there throws
// std::logic_error; a failed send throws std::system_error. Given TLS credentials, it runs the
// server handshake on the connection first (WaitForClient stays false if that fails; see
// HandshakeError) and carries the frames inside TLS.
class ScriptedHost {
public:
    using Milliseconds = std::chrono::milliseconds;

    explicit ScriptedHost(uint16_t port = 0, std::shared_ptr<const TlsCredentials> tls = nullptr);
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    uint16_t Port() const { return listener_.Port(); }

    // True once a client has connected; false if none did within the timeout.
    bool WaitForClient(Milliseconds timeout);

    // Raw bytes, exactly as given (a frame, part of one, several, or garbage).
    void Send(std::span<const uint8_t> bytes);
    void Send(std::string_view bytes);
    // A host frame (both length bytes, payload deflated when not longer).
    void SendRecord(uint8_t kind, std::string_view payload);
    void SendKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2);
    // Every later send goes out one byte per segment (Nagle is off), so the client's reader
    // meets frames cut at every possible place.
    void SetByteAtATime(bool on);

    // The client's next frame, in order; nothing if none arrived within the timeout.
    std::optional<Frame> NextClientFrame(Milliseconds timeout);
    // True once the client closed the connection, it was closed here, or the client sent bytes
    // that make no frame (see ParseError), within the timeout. Reading ends at any of these.
    bool WaitForClientClose(Milliseconds timeout);
    // Closes the connection to the client, as a host that goes away does.
    void CloseClient();

    // Every byte the client sent, as it arrived.
    std::vector<uint8_t> ReceivedBytes() const;
    // Why the client's bytes stopped making frames; empty while they make sense.
    std::string ParseError() const;
    // Why the TLS handshake with the client failed; empty when it did not (or there was none).
    std::string HandshakeError() const;

private:
    void ReaderLoop();
    FrameConnection& Client();

    StopSignal stop_;
    std::shared_ptr<const TlsCredentials> tls_;
    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<FrameConnection> client_; // set once, by the reader thread
    bool clientGone_ = false;
    std::string handshakeError_;
    std::deque<Frame> frames_;
    std::thread reader_;
};

} // namespace vaz::host
