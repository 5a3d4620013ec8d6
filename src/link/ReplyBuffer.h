// The buffer in which every text reply to the host is composed from fixed-width items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaz {

class ReplyBuffer {
public:
    static constexpr size_t kSize = 20000;   // the file-sending path fills up to 20000 bytes
    static constexpr size_t kTextArea = 1950; // text replies live here, zero-terminated

    // Zero-fills the text area before the first item of a reply.
    void Clear();

    // Appends one item: for type codes '0'..'9' and 'N' the text's digits right-aligned and
    // zero-padded to width, otherwise the text left-aligned and blank-padded to width.
    void Concatena(std::string_view text, int width, char typeCode);

    // The reply composed so far: the bytes before the first zero of the text area.
    std::string_view Reply() const;

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::array<uint8_t, kSize> bytes_{};
};

} // namespace vaz
