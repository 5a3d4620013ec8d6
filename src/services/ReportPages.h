// Splits a text report into pages by offsets into its file, without keeping its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vaz {

// Where one page lies in the report file: bytes [begin, end). The page's text is those bytes
// without the hidden ones (see Visible); a form feed never lies inside a page.
struct PageSpan {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool operator==(const PageSpan&) const = default;
};

inline constexpr int kPageLines = 66;

// Fed the report's bytes in order, in pieces of any size, it records where each page begins
// and ends. The pages are those of a printer with 66-line forms:
//   - a line is the text up to and including a line feed (LF); a page holds at most 66 of them;
//   - a form feed ends the page at once, with the text before it on the same line; the form
//     feed itself belongs to no page. A form feed with nothing before it since the last page
//     (at the very start, or right after another form feed) makes an empty page, while one
//     right after the 66th line just ends that page;
//   - text after the last line feed (a last line without one) belongs to no page.
// The result does not depend on how the bytes were cut into pieces. Memory: one PageSpan per page.
class ReportPages {
public:
    void Feed(const uint8_t* data, size_t n);
    void Feed(std::string_view bytes) { Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // The end of the report: the page still open becomes the last one if it has a line.
    void Finish();

    size_t Count() const { return pages_.size(); }
    const PageSpan& Page(size_t index) const { return pages_.at(index); }
    const std::vector<PageSpan>& Pages() const { return pages_; }

    // A byte the viewer never shows: the printer's control bytes SI (0x0F), DC2 (0x12) and ESC
    // (0x1B), and zero, which no block of a report can carry. The bytes after an ESC stay.
    static bool Hidden(uint8_t byte) { return byte == 0x0F || byte == 0x12 || byte == 0x1B || byte == 0; }
    // The bytes without the hidden ones.
    static std::string Visible(std::string_view raw);

private:
    void Emit(uint64_t end);

    std::vector<PageSpan> pages_;
    uint64_t at_ = 0;        // offset of the next byte fed
    uint64_t pageBegin_ = 0; // where the open page begins
    uint64_t lineEnd_ = 0;   // just past the open page's last line feed
    int lines_ = 0;          // lines on the open page
    bool finished_ = false;
};

} // namespace vaz
