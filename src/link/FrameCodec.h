// The wire frame's arithmetic: base-255 lengths and the zlib compression of payloads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vaz {

// A frame is a kind byte, a two-byte length H, L in base 255 (n = H * 255 + L) and a payload
// that travels zlib-compressed when that is not longer, raw otherwise.
inline constexpr uint8_t kKeepAliveKind = 255;                 // host only: 255 and three bytes, no length
inline constexpr size_t kSendBufferSize = 20005;               // kind, H, L and the payload
inline constexpr size_t kMaxSendPayload = kSendBufferSize - 3; // tag plus data
inline constexpr size_t kReceiveBufferSize = 20010;            // an inbound payload as read, then inflated
inline constexpr size_t kMaxRecordPayload = 20004;             // a host record: kind byte plus this much
inline constexpr size_t kMaxEncodableLength = 254 * 255 + 254;

struct WireLength {
    uint8_t high;
    uint8_t low;
};

// H = n div 255, L = n mod 255, so L never exceeds 254. Throws std::out_of_range above
// kMaxEncodableLength, which two bytes in base 255 cannot carry.
WireLength EncodeLength(size_t n);

// H * 255 + L; the host may send L = 255, which is read as it stands.
constexpr size_t DecodeLength(uint8_t high, uint8_t low) {
    return size_t{high} * 255 + low;
}

// Deflates the n bytes at buf (zlib format, level 9) and, when the result is not longer than n,
// puts it over them and returns its length; equal length still sends the compressed form.
// Otherwise, or when deflating fails, returns n with buf unchanged. Never writes past buf + n.
size_t Compres(uint8_t* buf, size_t n);

// Inflates the n bytes at buf in place and returns the new length, or returns n with buf
// unchanged when the bytes are to be taken as sent raw. The result never exceeds
// min(capacity, kMaxRecordPayload) bytes and nothing is written past buf + capacity. Inflating
// uses a fixed per-thread scratch area of that size, so no payload can make it use more memory.
//
// - The stream ends (its checksum checked): the bytes inflated are the result; any bytes after
//   the end of the stream are ignored.
// - zlib reports an error (bad header, bad data, bad checksum, a preset dictionary): raw.
// - The payload would inflate to more than the limit (a decompression bomb, or simply a frame
//   outside the protocol's limits): returns n with buf unchanged and sets *overLimit, so that a
//   reader can drop the frame; its compressed bytes are no record. The payload is then at most
//   n bytes, which the caller already holds.
// - The input is used up before the stream ends, with no error so far (zlib answers
//   Z_BUF_ERROR, which only means "no progress possible", not bad data): inflation ends there
//   and the bytes inflated so far are the result. If that is not a single byte (only a header
//   or part of a block arrived), the payload is taken as raw instead: an empty result would
//   throw the whole payload away, and a short raw text can begin with a valid zlib header.
size_t DeCompres(uint8_t* buf, size_t n, size_t capacity, bool* overLimit = nullptr);

} // namespace vaz
