// Reading one inbound frame: the receive thread's step, including the keep-alive answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/ByteStream.h"
#include "link/FrameCodec.h"
#include "link/Transmitter.h"

namespace vaz {

// The three bytes of a keep-alive frame could not be read. Reading goes no further after this
// (unlike a failure inside an ordinary frame), so the receive loop can tell the two apart.
class KeepAliveReadError : public StreamError {
public:
    using StreamError::StreamError;
};

enum class FrameOutcome {
    KeepAlive, // a keep-alive frame, answered when asked; nothing to queue
    Record,    // kind and payload of a host record, payload already inflated
    Discarded, // a frame outside the protocol's limits, read whole and dropped
};

struct InboundFrame {
    FrameOutcome outcome = FrameOutcome::Discarded;
    uint8_t kind = 0;
    // For a Record: at most kMaxRecordPayload bytes inside the reader's ReceiveBuffer, valid until
    // the next ReadFrame. Empty otherwise.
    std::span<const uint8_t> payload;
};

// Owns the ReceiveBuffer (kReceiveBufferSize bytes) and reads one frame per call.
//
// Limits: a frame announcing more than kReceiveBufferSize payload bytes is read to its end in
// buffer-sized pieces and dropped, so the stream stays in step and the connection goes on. A
// payload that stays raw but is longer than kMaxRecordPayload (20005 to 20010 bytes) cannot be
// a host record either and is dropped the same way, and so is a payload that would inflate to
// more than kMaxRecordPayload bytes (whatever its own length).
class FrameReader {
public:
    // Gives the PrinterNumber for the keep-alive answer; called on the receive thread, so it must
    // be safe against the main thread assigning a new number.
    using PrinterNumberFn = std::function<std::string()>;

    FrameReader(ByteStream& stream, Transmitter& transmitter, PrinterNumberFn printerNumber);

    // Reads one whole frame. Read errors propagate as StreamError (KeepAliveReadError inside a
    // keep-alive frame); the frame is then abandoned.
    InboundFrame ReadFrame();

private:
    InboundFrame ReadKeepAlive();
    std::string KeepAliveTag() const;
    void Skip(size_t n);

    ByteStream& stream_;
    Transmitter& transmitter_;
    PrinterNumberFn printerNumber_;
    std::array<uint8_t, kReceiveBufferSize> receiveBuffer_{};
};

} // namespace vaz
