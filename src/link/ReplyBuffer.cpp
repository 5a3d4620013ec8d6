// Composition of text replies from fixed-width items, bounded to the reply area.
#include "link/ReplyBuffer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vaz {

namespace {

bool IsDigitCode(char typeCode) {
    return (typeCode >= '0' && typeCode <= '9') || typeCode == 'N';
}

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

size_t PadCount(int width, size_t length) {
    return width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
}

} // namespace

void ReplyBuffer::Clear() {
    std::memset(bytes_.data(), 0, kTextArea);
    cut_ = false;
}

size_t ReplyBuffer::End() const {
    const uint8_t* first = bytes_.data();
    return static_cast<size_t>(std::find(first, first + kMaxReply, 0) - first);
}

// Writes up to count copies of c from pos, stopping at the reply limit; returns the new end.
size_t ReplyBuffer::Put(size_t pos, char c, size_t count) {
    size_t n = std::min(count, kMaxReply - pos);
    cut_ = cut_ || n < count;
    std::memset(bytes_.data() + pos, static_cast<uint8_t>(c), n);
    return pos + n;
}

// Writes the text from pos, stopping at the reply limit; returns the new end.
size_t ReplyBuffer::PutText(size_t pos, std::string_view text) {
    size_t n = std::min(text.size(), kMaxReply - pos);
    cut_ = cut_ || n < text.size();
    std::memcpy(bytes_.data() + pos, text.data(), n);
    return pos + n;
}

void ReplyBuffer::Concatena(std::string_view text, int width, char typeCode) {
    size_t pos = End();
    if (IsDigitCode(typeCode)) {
        std::string digits = DigitsOf(text);
        pos = Put(pos, '0', PadCount(width, digits.size()));
        pos = PutText(pos, digits);
    } else {
        pos = PutText(pos, text);
        pos = Put(pos, ' ', PadCount(width, text.size()));
    }
    bytes_[pos] = 0;
    bytes_[kMaxReply] = 0;
}

std::string_view ReplyBuffer::Reply() const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()), End());
}

} // namespace vaz
