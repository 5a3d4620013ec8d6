// Splits a text report into pages by offsets into its file, without keeping its text.
#include "services/ReportPages.h"

#include <algorithm>
#include <cstring>

namespace vaz {

void ReportPages::Feed(const uint8_t* data, size_t n) {
    const uint8_t* p = data;
    const uint8_t* const end = data + n;
    while (p < end) {
        // Only line feeds and form feeds matter; everything between them is skipped quickly.
        const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const uint8_t* stop = lf ? lf : end;
        const uint8_t* ff = static_cast<const uint8_t*>(std::memchr(p, '\f', static_cast<size_t>(stop - p)));
        if (ff != nullptr) {
            const uint64_t offset = at_ + static_cast<uint64_t>(ff - data);
            Emit(offset);
            pageBegin_ = lineEnd_ = offset + 1;
            p = ff + 1;
            continue;
        }
        if (lf == nullptr) break;
        const uint64_t offset = at_ + static_cast<uint64_t>(lf - data);
        // A full page ends only when a further line arrives, so that a form feed right after
        // its 66th line ends it too instead of making an empty page.
        if (lines_ == kPageLines) {
            Emit(lineEnd_);
            pageBegin_ = lineEnd_;
        }
        ++lines_;
        lineEnd_ = offset + 1;
        p = lf + 1;
    }
    at_ += n;
}

void ReportPages::Emit(uint64_t end) {
    pages_.push_back(PageSpan{pageBegin_, end});
    lines_ = 0;
}

void ReportPages::Finish() {
    if (finished_) return;
    finished_ = true;
    if (lines_ > 0) Emit(lineEnd_);
}

std::string ReportPages::Visible(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (char c : raw)
        if (!Hidden(static_cast<uint8_t>(c))) text += c;
    return text;
}

} // namespace vaz
