// The byte stream under the frame codec: a connected socket in the program, memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vaz {

// A read or write on the stream failed, or the stream ended in the middle of a read.
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three operations the codec needs from the connection. ReadExact is called by the receive
// thread only; WriteAll may be called from both threads but never at the same time (the
// Transmitter serializes it); IsOpen may be called from either thread at any time.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Blocks until exactly n bytes have arrived in dst; throws StreamError on end or error.
    virtual void ReadExact(uint8_t* dst, size_t n) = 0;

    // Writes all n bytes as one unit (one frame is one write); throws StreamError on error.
    virtual void WriteAll(const uint8_t* src, size_t n) = 0;

    // True while the connection is open.
    virtual bool IsOpen() const = 0;
};

} // namespace vaz
