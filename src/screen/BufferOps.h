// Byte-buffer operations used on every fixed-size buffer: clear, copy, append after the content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vaz {

// Each operation takes the buffers as spans and never touches a byte outside them: a count
// larger than a buffer is cut to the buffer, and a count of 0 or less does nothing. Each returns
// the number of bytes it actually wrote.

// Sets the first n bytes of buffer to 0.
size_t BufClear(std::span<uint8_t> buffer, int n);

// Copies n bytes from source to destination. The areas must not overlap.
size_t BufMove(std::span<uint8_t> destination, std::span<const uint8_t> source, int n);

// Copies n bytes of source to the end of destination's content (its first zero byte; a buffer
// without a zero byte is full and takes nothing). No terminating zero is written: the rest of
// destination must already be zero, as after BufClear.
size_t BufCat(std::span<uint8_t> destination, std::span<const uint8_t> source, int n);

// The length of the content: the position of the first zero byte, or the size when there is none.
size_t ContentLength(std::span<const uint8_t> buffer);

} // namespace vaz
