// The demo menu's text report: a sales listing of several pages sent as commands 3, 4 and 5.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "DemoScreens.h"

namespace vaz::host {

// The most report text one record can carry: a host record holds 20004 payload bytes, of which
// the terminal number takes 3 and the command word 2.
inline constexpr size_t kMaxReportBlock = 20004 - 3 - 2;

// The report's records, without the terminal number in front: command 3, one command 4 per
// block, command 5. Text may hold no zero byte (the terminal's block ends there).
std::string ReportStartRecord();
std::string ReportBlockRecord(std::string_view block);
std::string ReportEndRecord();

// The listing (code page 1252): a cover page, ten pages of sales with form feeds and printer
// control bytes (reset, condensed print, bold), and an appendix of 100 lines without form feeds
// that the viewer splits at 66 lines.
std::string DemoReportText(const ScreenContext& context);

// Sends a report stop-and-wait: each block goes only after the terminal acknowledged the one
// before (its number and the byte 0x06).
class DemoTextReport {
public:
    // The first records: command 3 and the first block.
    std::vector<std::string> Start(std::string text, size_t blockSize = kMaxReportBlock);
    bool Sending() const { return sending_; }
    // The terminal's answer while sending: the acknowledgement brings the next block, or command
    // 5 after the last one (and the report is done). Anything else abandons the report: the
    // terminal is no longer taking it.
    std::vector<std::string> Answer(std::string_view reply);
    // Whether the last report was sent to its end.
    bool Completed() const { return completed_; }
    size_t Size() const { return text_.size(); }

private:
    std::string NextBlock();

    std::string text_;
    size_t blockSize_ = kMaxReportBlock;
    size_t sent_ = 0;
    bool sending_ = false;
    bool completed_ = false;
};

} // namespace vaz::host
