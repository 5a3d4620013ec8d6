// Byte-buffer operations, bounded by the buffers they are given.
#include "screen/BufferOps.h"

#include <algorithm>

namespace vaz {
namespace {

size_t Count(int n) {
    return n > 0 ? static_cast<size_t>(n) : 0;
}

} // namespace

size_t BufClear(std::span<uint8_t> buffer, int n) {
    const size_t count = std::min(Count(n), buffer.size());
    std::fill_n(buffer.begin(), count, uint8_t{0});
    return count;
}

size_t BufMove(std::span<uint8_t> destination, std::span<const uint8_t> source, int n) {
    const size_t count = std::min({Count(n), destination.size(), source.size()});
    std::copy_n(source.begin(), count, destination.begin());
    return count;
}

size_t BufCat(std::span<uint8_t> destination, std::span<const uint8_t> source, int n) {
    const size_t end = ContentLength(destination);
    return BufMove(destination.subspan(end), source, n);
}

size_t ContentLength(std::span<const uint8_t> buffer) {
    return static_cast<size_t>(std::find(buffer.begin(), buffer.end(), uint8_t{0}) - buffer.begin());
}

} // namespace vaz
