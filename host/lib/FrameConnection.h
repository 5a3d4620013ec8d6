// One connected socket carrying frames: serialized sends, and frame-by-frame receiving.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileDescriptor.h"
#include "HostFrames.h"
#include "StopSignal.h"
#include "TlsServer.h"

namespace vaz::host {

enum class ReceiveStatus {
    Frame,   // a whole frame arrived
    Timeout, // nothing whole arrived in time
    Closed,  // the peer closed or reset the connection, or it was shut down here
    Stopped, // the stop signal was raised
    Broken,  // the peer sent something that is no frame; nothing more will be read
};

struct Received {
    ReceiveStatus status = ReceiveStatus::Timeout;
    Frame frame; // when status is Frame
};

// Sends may come from any thread and are serialized, so frames never interleave; Receive is for
// one thread at a time. Sends use MSG_NOSIGNAL: a peer that went away gives an error, not
// SIGPIPE. The peer's frames are read as written by `source`. With a TLS session (its
// handshake done on `socket`) the same frames travel inside it.
class FrameConnection {
public:
    FrameConnection(FileDescriptor socket, const StopSignal& stop, FrameSource source = FrameSource::Client,
                    std::unique_ptr<TlsServerSession> tls = nullptr);

    // Writes all bytes, in one send, or one send per byte when byte-at-a-time is on.
    // Throws std::system_error when the connection fails.
    void Send(std::span<const uint8_t> bytes);
    void Send(std::string_view bytes);
    void SendRecord(uint8_t kind, std::string_view payload);
    void SendKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2);

    // Splits every later send into one-byte segments, to show the reader frames cut anywhere.
    void SetByteAtATime(bool on);

    // Waits for the next frame; no timeout waits until something other than a timeout happens.
    Received Receive(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // Ends both directions: the peer sees the connection close and a Receive returns Closed.
    void Shutdown();

    // Every byte received so far, as it arrived.
    std::vector<uint8_t> ReceivedBytes() const;
    // Why the stream was taken as broken.
    std::string ParseError() const;

private:
    void SendPiece(const uint8_t* data, size_t size);
    // Waits until the socket is readable and feeds what is there to the parser. Returns why
    // nothing was read, or nothing when the caller should look for frames again.
    std::optional<ReceiveStatus> ReadSome(Clock::time_point deadline, bool hasDeadline);
    std::optional<ReceiveStatus> Feed(const uint8_t* buffer, long got);
    long ReadTls(uint8_t* buffer, size_t size);

    FileDescriptor socket_;
    std::unique_ptr<TlsServerSession> tls_; // declared after socket_, so it ends first
    const StopSignal& stop_;
    std::mutex sendMutex_;
    bool byteAtATime_ = false; // guarded by sendMutex_
    FrameParser parser_;       // used by the receiving thread only
    bool closed_ = false;      // used by the receiving thread only
    mutable std::mutex receivedMutex_;
    std::vector<uint8_t> received_;
    std::string parseError_;
};

} // namespace vaz::host
