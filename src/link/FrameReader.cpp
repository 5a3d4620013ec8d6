// Reading one inbound frame: the receive thread's step, including the keep-alive answer.
#include "link/FrameReader.h"

#include <algorithm>

namespace vaz {

FrameReader::FrameReader(ByteStream& stream, Transmitter& transmitter, PrinterNumberFn printerNumber)
    : stream_(stream), transmitter_(transmitter), printerNumber_(std::move(printerNumber)) {}

InboundFrame FrameReader::ReadFrame() {
    uint8_t kind = 0;
    stream_.ReadExact(&kind, 1);
    if (kind == kKeepAliveKind) return ReadKeepAlive();

    uint8_t length[2];
    stream_.ReadExact(length, 2);
    const size_t n = DecodeLength(length[0], length[1]);
    if (n > receiveBuffer_.size()) {
        Skip(n);
        return {FrameOutcome::Discarded, kind, {}};
    }
    receiveBuffer_.fill(0);
    size_t m = 0;
    bool overLimit = false;
    if (n > 0) {
        stream_.ReadExact(receiveBuffer_.data(), n);
        m = DeCompres(receiveBuffer_.data(), n, receiveBuffer_.size(), &overLimit);
    }
    // Its compressed bytes taken as screen data would be read as control codes.
    if (overLimit || m > kMaxRecordPayload) return {FrameOutcome::Discarded, kind, {}};
    return {FrameOutcome::Record, kind, std::span<const uint8_t>(receiveBuffer_.data(), m)};
}

InboundFrame FrameReader::ReadKeepAlive() {
    try {
        stream_.ReadExact(receiveBuffer_.data(), 3);
    } catch (const StreamError& e) {
        throw KeepAliveReadError(e.what());
    }
    // B0 and B1 are not examined; B2 = 1 asks for an answer.
    if (receiveBuffer_[2] == 1) transmitter_.Transmite(1, KeepAliveTag(), nullptr, 0);
    return {FrameOutcome::KeepAlive, kKeepAliveKind, {}};
}

// The PrinterNumber when one is assigned (not blank once trimmed), "***" otherwise. A number
// shortened by a zero byte counts up to that byte.
std::string FrameReader::KeepAliveTag() const {
    std::string number = printerNumber_ ? printerNumber_() : std::string();
    number.resize(std::min(number.find('\0'), number.size()));
    const bool blank = number.find_first_not_of(' ') == std::string::npos;
    return blank ? std::string("***") : number;
}

void FrameReader::Skip(size_t n) {
    while (n > 0) {
        const size_t piece = std::min(n, receiveBuffer_.size());
        stream_.ReadExact(receiveBuffer_.data(), piece);
        n -= piece;
    }
}

} // namespace vaz
