// Frames as the host writes them and an incremental reader for the frames of either side.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vaz::host {

using Clock = std::chrono::steady_clock;

// Kinds the client always sends as the kind byte alone: they never carry a payload.
constexpr bool IsOneByteClientKind(uint8_t kind) {
    return kind == 4 || kind == 6 || kind == 21;
}

// One frame as read from the stream.
struct Frame {
    uint8_t kind = 0;
    // The payload after inflation; for a keep-alive frame, its three bytes B0 B1 B2.
    std::vector<uint8_t> payload;
    // The frame's bytes exactly as they arrived (kind, length and payload as sent).
    std::vector<uint8_t> wire;
    // When the last byte of the frame arrived.
    Clock::time_point at{};

    bool IsKeepAlive() const;
    std::string PayloadText() const { return {payload.begin(), payload.end()}; }
};

// A host frame: kind, both length bytes in base 255 (even for an empty payload) and the payload,
// deflated when that is not longer. Kind 255 is refused (it is the keep-alive's), and so is a
// payload whose length on the wire two base-255 bytes cannot carry.
std::vector<uint8_t> EncodeHostFrame(uint8_t kind, std::span<const uint8_t> payload);
std::vector<uint8_t> EncodeHostFrame(uint8_t kind, std::string_view payload);

// The host's keep-alive frame: 255, B0, B1, B2. B2 = 1 asks the client to answer.
std::vector<uint8_t> EncodeKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2);

// A frame as the client writes it: the kind byte alone when the payload is empty, otherwise
// kind, length and payload deflated when not longer. For test clients that stand in for it.
std::vector<uint8_t> EncodeClientFrame(uint8_t kind, std::span<const uint8_t> payload);
std::vector<uint8_t> EncodeClientFrame(uint8_t kind, std::string_view payload);

// Which side wrote the bytes a parser reads, since the two sides frame differently.
enum class FrameSource {
    Client, // kinds 4, 6 and 21 are one byte; every other kind has H, L and a payload
    Host,   // every kind has H, L and a payload, except 255: the keep-alive's three bytes
};

// Splits a byte stream into frames, however the bytes are cut into pieces. A frame that
// announces more than the largest payload its writer may send stops the parser for good: the
// stream cannot be trusted past it, and the parser never buffers more than one frame's worth.
class FrameParser {
public:
    explicit FrameParser(FrameSource source);
    FrameParser(FrameSource source, size_t maxPayload);

    // Adds bytes that arrived at the time given; frames completed by them become available.
    void Feed(std::span<const uint8_t> bytes, Clock::time_point at = Clock::now());
    std::optional<Frame> Next();

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    bool ExtractOne(Clock::time_point at);
    size_t Available() const { return pending_.size() - start_; }
    Frame TakeFrame(size_t headerSize, size_t payloadSize, bool inflate, Clock::time_point at);

    FrameSource source_;
    size_t maxPayload_;
    std::vector<uint8_t> pending_;
    size_t start_ = 0; // first byte of pending_ not yet part of a frame
    std::deque<Frame> ready_;
    std::string error_;
};

} // namespace vaz::host
