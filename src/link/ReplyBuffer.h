// The buffer in which every text reply to the host is composed from fixed-width items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaz {

// The first kTextArea bytes hold the reply being composed, zero-terminated. The rest of the
// buffer is scratch space for the file-sending path and the program update.
//
// Limit: a reply is at most kMaxReply (1949) bytes, so byte 1949 is always its terminator. An
// item that would reach byte 1949 is cut there: its leading part is kept, the rest is lost,
// and every later item of the same reply adds nothing. Neither Concatena nor Reply() looks at a
// byte at or past 1949, so whatever the file path left behind the text area never shows up in a
// reply.
class ReplyBuffer {
public:
    static constexpr size_t kSize = 20000;    // the file-sending path fills up to 20000 bytes
    static constexpr size_t kTextArea = 1950; // text replies live here, zero-terminated
    static constexpr size_t kMaxReply = kTextArea - 1;

    // Zero-fills the text area before the first item of a reply.
    void Clear();

    // Appends one item: for type codes '0'..'9' and 'N' the text's digits right-aligned and
    // zero-padded to width, otherwise the text left-aligned and blank-padded to width. An item
    // longer than width is written whole, up to the reply limit above. A zero follows the item,
    // so a reply never runs on into older bytes even if the caller forgot Clear().
    void Concatena(std::string_view text, int width, char typeCode);

    // The reply composed so far: the bytes before the first zero of the text area.
    std::string_view Reply() const;
    // True when an item since the last Clear() did not fit whole: the reply is not what was asked.
    bool Cut() const { return cut_; }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    size_t End() const;
    size_t Put(size_t pos, char c, size_t count);
    size_t PutText(size_t pos, std::string_view text);

    std::array<uint8_t, kSize> bytes_{};
    bool cut_ = false;
};

} // namespace vaz
