// Frames as the host writes them and an incremental reader for the frames of either side.
#include "HostFrames.h"

#include <algorithm>
#include <stdexcept>

#include "link/FrameCodec.h"

namespace vaz::host {

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Kind, H, L and the payload, deflated in place when that is not longer.
std::vector<uint8_t> FrameWithLength(uint8_t kind, std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame(3 + payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 3);
    const size_t n = payload.empty() ? 0 : Compres(frame.data() + 3, payload.size());
    const WireLength length = EncodeLength(n); // throws std::out_of_range past two base-255 bytes
    frame[0] = kind;
    frame[1] = length.high;
    frame[2] = length.low;
    frame.resize(3 + n);
    return frame;
}

} // namespace

bool Frame::IsKeepAlive() const {
    return kind == kKeepAliveKind && payload.size() == 3;
}

std::vector<uint8_t> EncodeHostFrame(uint8_t kind, std::span<const uint8_t> payload) {
    if (kind == kKeepAliveKind) throw std::invalid_argument("kind 255 is the keep-alive frame");
    return FrameWithLength(kind, payload);
}

std::vector<uint8_t> EncodeHostFrame(uint8_t kind, std::string_view payload) {
    return EncodeHostFrame(kind, Bytes(payload));
}

std::vector<uint8_t> EncodeKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2) {
    return {kKeepAliveKind, b0, b1, b2};
}

std::vector<uint8_t> EncodeClientFrame(uint8_t kind, std::span<const uint8_t> payload) {
    if (payload.empty()) return {kind};
    return FrameWithLength(kind, payload);
}

std::vector<uint8_t> EncodeClientFrame(uint8_t kind, std::string_view payload) {
    return EncodeClientFrame(kind, Bytes(payload));
}

// The client sends at most its send buffer's payload; the host at most what the client's
// receive buffer holds.
FrameParser::FrameParser(FrameSource source)
    : FrameParser(source, source == FrameSource::Client ? kMaxSendPayload : kReceiveBufferSize) {}

FrameParser::FrameParser(FrameSource source, size_t maxPayload) : source_(source), maxPayload_(maxPayload) {}

void FrameParser::Feed(std::span<const uint8_t> bytes, Clock::time_point at) {
    if (Failed()) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    while (ExtractOne(at)) {
    }
    // Drop the consumed bytes once in a while rather than after every frame.
    if (start_ == pending_.size() || start_ > 65536) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

std::optional<Frame> FrameParser::Next() {
    if (ready_.empty()) return std::nullopt;
    Frame frame = std::move(ready_.front());
    ready_.pop_front();
    return frame;
}

bool FrameParser::ExtractOne(Clock::time_point at) {
    if (Failed() || Available() < 1) return false;
    const uint8_t kind = pending_[start_];
    if (source_ == FrameSource::Client && IsOneByteClientKind(kind)) {
        ready_.push_back(TakeFrame(1, 0, false, at));
        return true;
    }
    if (source_ == FrameSource::Host && kind == kKeepAliveKind) {
        if (Available() < 4) return false;
        ready_.push_back(TakeFrame(1, 3, false, at));
        return true;
    }
    if (Available() < 3) return false;
    const size_t n = DecodeLength(pending_[start_ + 1], pending_[start_ + 2]);
    if (n > maxPayload_) {
        error_ = "frame of kind " + std::to_string(kind) + " announces " + std::to_string(n) +
                 " payload bytes, more than " + std::to_string(maxPayload_);
        return false;
    }
    if (Available() < 3 + n) return false;
    ready_.push_back(TakeFrame(3, n, true, at));
    return true;
}

Frame FrameParser::TakeFrame(size_t headerSize, size_t payloadSize, bool inflate, Clock::time_point at) {
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(start_);
    const auto payloadBegin = first + static_cast<std::ptrdiff_t>(headerSize);
    const auto end = payloadBegin + static_cast<std::ptrdiff_t>(payloadSize);
    Frame frame;
    frame.kind = *first;
    frame.wire.assign(first, end);
    frame.at = at;
    if (inflate && payloadSize > 0) {
        // DeCompres never writes past the capacity it is given nor yields more than a record.
        frame.payload.assign(std::max(payloadSize, kMaxRecordPayload), 0);
        std::copy(payloadBegin, end, frame.payload.begin());
        frame.payload.resize(DeCompres(frame.payload.data(), payloadSize, frame.payload.size()));
    } else {
        frame.payload.assign(payloadBegin, end);
    }
    start_ += headerSize + payloadSize;
    return frame;
}

} // namespace vaz::host
