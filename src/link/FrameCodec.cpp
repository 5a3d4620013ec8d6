// The wire frame's arithmetic: base-255 lengths and the zlib compression of payloads.
#include "link/FrameCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vaz {

namespace {

// One deflate and one inflate state per thread, reset for each payload: the states keep nothing
// from one call to the next, and the window allocations are not repeated for every frame.
class Deflater {
public:
    Deflater() { ready_ = deflateInit(&zs_, Z_BEST_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (ready_) deflateEnd(&zs_);
    }
    z_stream* Fresh() { return ready_ && deflateReset(&zs_) == Z_OK ? &zs_ : nullptr; }

private:
    z_stream zs_{};
    bool ready_ = false;
};

class Inflater {
public:
    Inflater() { ready_ = inflateInit(&zs_) == Z_OK; }
    ~Inflater() {
        if (ready_) inflateEnd(&zs_);
    }
    z_stream* Fresh() { return ready_ && inflateReset(&zs_) == Z_OK ? &zs_ : nullptr; }

private:
    z_stream zs_{};
    bool ready_ = false;
};

// Deflates into out (room for exactly n bytes); returns the compressed length, or 0 when the
// result does not fit in n bytes or deflating fails.
size_t DeflateInto(const uint8_t* in, size_t n, uint8_t* out) {
    thread_local Deflater deflater;
    z_stream* zs = deflater.Fresh();
    if (zs == nullptr) return 0;
    zs->next_in = const_cast<Bytef*>(in);
    zs->avail_in = static_cast<uInt>(n);
    zs->next_out = out;
    zs->avail_out = static_cast<uInt>(n);
    // With room for only n bytes, Z_STREAM_END means the whole stream fits in n bytes or fewer.
    return deflate(zs, Z_FINISH) == Z_STREAM_END ? zs->total_out : 0;
}

// The largest inflated payload plus one byte, so that "exactly the limit" and "more than the
// limit" can be told apart without a second call.
using InflateScratch = std::array<uint8_t, kMaxRecordPayload + 1>;

enum class InflateEnd { Complete, InputUsedUp, TooLong, Failed };

InflateEnd InflateInto(const uint8_t* in, size_t n, InflateScratch& out, size_t limit, size_t& produced) {
    thread_local Inflater inflater;
    z_stream* zs = inflater.Fresh();
    if (zs == nullptr) return InflateEnd::Failed;
    zs->next_in = const_cast<Bytef*>(in);
    zs->avail_in = static_cast<uInt>(n);
    zs->next_out = out.data();
    zs->avail_out = static_cast<uInt>(limit + 1);
    for (;;) {
        const int rc = inflate(zs, Z_NO_FLUSH);
        produced = zs->total_out;
        // The one spare byte of out tells a stream that ends at the limit from a longer one.
        if (produced > limit) return InflateEnd::TooLong;
        if (rc == Z_STREAM_END) return InflateEnd::Complete;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return InflateEnd::Failed; // includes Z_NEED_DICT
        if (zs->avail_in == 0 || rc == Z_BUF_ERROR) return InflateEnd::InputUsedUp;
    }
}

} // namespace

WireLength EncodeLength(size_t n) {
    if (n > kMaxEncodableLength) throw std::out_of_range("Comprimento de quadro inválido");
    return {static_cast<uint8_t>(n / 255), static_cast<uint8_t>(n % 255)};
}

size_t Compres(uint8_t* buf, size_t n) {
    if (n == 0 || n > UINT_MAX) return n;
    thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < n) scratch.resize(n);
    const size_t c = DeflateInto(buf, n, scratch.data());
    if (c == 0) return n;
    std::memcpy(buf, scratch.data(), c);
    return c;
}

size_t DeCompres(uint8_t* buf, size_t n, size_t capacity, bool* overLimit) {
    if (overLimit != nullptr) *overLimit = false;
    if (n == 0 || n > UINT_MAX) return n;
    thread_local InflateScratch scratch;
    const size_t limit = std::min(capacity, kMaxRecordPayload);
    size_t produced = 0;
    switch (InflateInto(buf, n, scratch, limit, produced)) {
    case InflateEnd::Complete:
        break;
    case InflateEnd::InputUsedUp:
        if (produced == 0) return n;
        break;
    case InflateEnd::TooLong:
        if (overLimit != nullptr) *overLimit = true;
        return n;
    case InflateEnd::Failed:
        return n;
    }
    std::memcpy(buf, scratch.data(), produced);
    return produced;
}

} // namespace vaz
