// The demo host's text report: its content and the stop-and-wait sending of its blocks.
#include <gtest/gtest.h>

#include "DemoTextReport.h"
#include "services/ReportPages.h"

namespace vaz::host {
namespace {

ScreenContext Context() {
    return ScreenContext{TerminalNumbers{"007", "507"}, "00E0A1B2C3D4A"};
}

TEST(DemoTextReportTest, ListingHasTheMarksOfAPrinterReport) {
    const std::string text = DemoReportText(Context());
    EXPECT_EQ(text.find('\0'), std::string::npos);
    for (const char mark : {'\f', '\x0f', '\x12', '\x1b', '\xe7' /* ç */, '\x80' /* euro */})
        EXPECT_NE(text.find(mark), std::string::npos) << int(static_cast<unsigned char>(mark));
    ReportPages pages;
    pages.Feed(text);
    pages.Finish();
    // The cover, ten pages of sales, the appendix split at 66 lines.
    EXPECT_EQ(pages.Count(), 13u);
}

TEST(DemoTextReportTest, EachBlockWaitsForTheAcknowledgementOfTheOneBefore) {
    const std::string text(25, 'a');
    DemoTextReport report;
    EXPECT_EQ(report.Start(text, 10),
              (std::vector<std::string>{"\x1b\x18", "\x1b\x19" + std::string(10, 'a')}));
    EXPECT_TRUE(report.Sending());
    EXPECT_EQ(report.Answer("\x06"), std::vector<std::string>{"\x1b\x19" + std::string(10, 'a')});
    EXPECT_EQ(report.Answer("\x06"), std::vector<std::string>{"\x1b\x19" + std::string(5, 'a')});
    EXPECT_EQ(report.Answer("\x06"), std::vector<std::string>{"\x1b\x1a"});
    EXPECT_FALSE(report.Sending());
    EXPECT_TRUE(report.Completed());
}

TEST(DemoTextReportTest, AnyOtherAnswerAbandonsTheReport) {
    DemoTextReport report;
    report.Start(std::string(100, 'a'), 10);
    EXPECT_TRUE(report
                    .Answer("\x1b"
                            "03")
                    .empty()); // a function key instead of the acknowledgement
    EXPECT_FALSE(report.Sending());
    EXPECT_FALSE(report.Completed());
}

TEST(DemoTextReportTest, BlocksNeverExceedWhatARecordCarries) {
    DemoTextReport report;
    const std::string text(kMaxReportBlock * 2 + 1, 'x');
    auto records = report.Start(text);
    size_t carried = 0;
    while (report.Sending()) {
        ASSERT_LE(records.back().size(), 2 + kMaxReportBlock);
        if (records.back() != "\x1b\x1a" && records.back() != "\x1b\x18")
            carried += records.back().size() - 2;
        records = report.Answer("\x06");
    }
    EXPECT_EQ(carried, text.size());
    EXPECT_THROW(ReportBlockRecord(std::string("a\0b", 3)), std::invalid_argument);
}

} // namespace
} // namespace vaz::host
