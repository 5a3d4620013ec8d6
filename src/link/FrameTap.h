// A listener on the wire: every record the main thread takes from a queue and every frame sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vaz {

// Bytes of a frame's data that must never be written anywhere but the wire: the content of a
// hidden field, the password of the auto-login answer. Offsets count from the first data byte
// (after the three-byte tag).
struct SecretRange {
    size_t offset = 0;
    size_t length = 0;
};

// `data` with every byte of the secret ranges replaced by '*' (ranges past its end are cut).
inline std::string MaskSecrets(std::string_view data, std::span<const SecretRange> secrets) {
    std::string masked(data);
    for (const SecretRange& s : secrets) {
        for (size_t i = s.offset; i < masked.size() && i < s.offset + s.length; ++i)
            masked[i] = '*';
    }
    return masked;
}

// The diagnostic trace listens here. Implementations must not throw and must not call back
// into the link.
class FrameTap {
public:
    virtual ~FrameTap() = default;
    // On the main thread: a record taken from the queue named by selector ('F' or 'f' the file
    // queue, any other the screen queue), `length` bytes starting with its kind.
    virtual void RecordTaken(char selector, const uint8_t* record, size_t length) = 0;
    // On the thread that sends: one frame as written, before compression; the tag as on the wire
    // (three bytes, or empty), the data after it. The receive thread sends only the keep-alive
    // answer (keepAlive true).
    virtual void FrameSent(uint8_t kind, std::string_view tag, const uint8_t* data, size_t len,
                           std::span<const SecretRange> secrets, bool keepAlive) = 0;
};

} // namespace vaz
