// Tests of the golden-trace player: parsing, dispatch, and that its screen checks can fail.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/ScreenModel.h"
#include "support/GoldenTrace.h"
#include "support/ScreenTraceChecks.h"

namespace vaz::test {
namespace {

// Plays a trace with GoogleTest's failures captured instead of reported; returns their messages.
std::vector<std::string> FailuresOf(GoldenTrace& trace, const char* text) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter capture(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        trace.PlayText(text, "t");
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

TEST(GoldenTraceParse, SplitsSymbolWordsAndStrings) {
    struct Case {
        const char* line;
        const char* symbol;
        std::vector<TraceArgument> args;
    };
    const std::vector<Case> cases = {
        {"< 1B \"=\" 25 30 \"Hello\"", "<", {{"1B"}, {"=", true}, {"25"}, {"30"}, {"Hello", true}}},
        {"? row 5 \"a \\\"b\\\" c\"  # comment \"x\"", "?", {{"row"}, {"5"}, {"a \"b\" c", true}}},
        {"<\t\"\\x00\\xe9\\\\\\r\\n\\t\"", "<", {{std::string("\0\xe9\\\r\n\t", 6), true}}},
        {"? text 0 0 \"#not a comment\"", "?", {{"text"}, {"0"}, {"0"}, {"#not a comment", true}}},
        {"< 41\"B\"42", "<", {{"41"}, {"B", true}, {"42"}}},
        {"? blank\r", "?", {{"blank"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string symbol;
        std::vector<TraceArgument> args;
        ASSERT_TRUE(GoldenTrace::ParseLine(c.line, symbol, args));
        EXPECT_EQ(symbol, c.symbol);
        ASSERT_EQ(args.size(), c.args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            EXPECT_EQ(args[i].text, c.args[i].text) << "argument " << i;
            EXPECT_EQ(args[i].quoted, c.args[i].quoted) << "argument " << i;
        }
    }
}

TEST(GoldenTraceParse, SkipsBlankAndCommentLines) {
    for (const char* line : {"", "   ", "# only a comment", "  \t# indented comment"}) {
        std::string symbol = "stale";
        std::vector<TraceArgument> args{{"stale"}};
        EXPECT_FALSE(GoldenTrace::ParseLine(line, symbol, args)) << line;
        EXPECT_TRUE(args.empty()) << line;
    }
}

TEST(GoldenTraceParse, RejectsMalformedLines) {
    for (const char* line : {"< \"open", "< \"bad \\q escape\"", "< \"\\x4\"", "< \"\\", "\"no symbol\""}) {
        std::string symbol;
        std::vector<TraceArgument> args;
        EXPECT_THROW(GoldenTrace::ParseLine(line, symbol, args), TraceError) << line;
    }
}

TEST(GoldenTraceDirective, ConvertsArguments) {
    TraceDirective d{"t:1", "<", {{"1b"}, {"A\xe9", true}, {"0"}, {"FF"}}};
    EXPECT_EQ(d.Bytes(), (std::vector<uint8_t>{0x1B, 'A', 0xE9, 0x00, 0xFF}));
    for (const char* bad : {"100", "G1", "-1"}) {
        TraceDirective b{"t:1", "<", {{bad}}};
        EXPECT_THROW(b.Bytes(), TraceError) << bad;
    }
    TraceDirective n{"t:1", "? cursor", {{"23"}, {"x"}, {"7", true}}};
    EXPECT_EQ(n.Number(0), 23);
    EXPECT_THROW(n.Number(1), TraceError);
    EXPECT_THROW(n.Number(2), TraceError);
    EXPECT_THROW(n.Number(3), TraceError);
    EXPECT_EQ(n.Text(2), "7");
    EXPECT_THROW(n.Text(0), TraceError);
}

TEST(GoldenTracePlay, DispatchesToTheMostSpecificHandler) {
    std::vector<std::string> seen;
    GoldenTrace trace;
    trace.OnInput("<", [&](const TraceDirective& d) { seen.push_back("< " + d.ByteString()); });
    trace.OnCheck("? row", [&](const TraceDirective& d) { seen.push_back("row " + d.args.at(0).text); });
    trace.OnCheck("?", [&](const TraceDirective& d) { seen.push_back("? " + d.args.at(0).text); });
    trace.PlayText("< 41 \"B\"\n# nothing\n? row 3\n? other\n? \"row\"\n", "t");
    EXPECT_EQ(seen, (std::vector<std::string>{"< AB", "row 3", "? other", "? row"}));
}

// Every way a trace can go wrong must fail the test, never pass silently.
TEST(GoldenTracePlay, ReportsEveryFaultAsAFailure) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"? nosuch 1\n? row 0 \"\"\n", "no handler"},
        {"< 1G\n? row 0 \"\"\n", "not a hex byte"},
        {"? row 0\n", "expected 2 arguments"},
        {"? row 24 \"\"\n", "row out of range"},
        {"? fore 23 79 \"77\"\n", "past the last cell"},
        {"< 41\n", "checks nothing"},
        {"? row 0 \"open\n", "unterminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenModel screen;
        GoldenTrace trace;
        trace.OnInput("<", [](const TraceDirective& d) { d.Bytes(); });
        AddScreenChecks(trace, screen);
        std::vector<std::string> failures = FailuresOf(trace, c.text);
        EXPECT_TRUE(AnyContains(failures, c.message)) << failures.size() << " failure(s)";
    }
}

// Each screen check must fail on a model that differs from it, and pass on one that matches.
TEST(ScreenTraceChecks, PassOnAMatchAndFailOnADifference) {
    struct Case {
        const char* passing;
        const char* failing;
    };
    const Case cases[] = {
        {"? row 1 \"  ab\"", "? row 1 \"  ab c\""},
        {"? row 1 \"  ab  \"", "? row 1 \" ab\""},
        {"? text 1 1 \"\\x00ab\\x00\"", "? text 1 1 \" ab \""},
        {"? fore 2 3 \"17\"", "? fore 2 3 \"11\""},
        {"? back 2 3 \"60\"", "? back 2 3 \"66\""},
        {"? colour 2 3 2 3 \"1\" \"6\"", "? colour 2 3 2 4 \"1\" \"6\""},
        {"? colour 3 0 23 79 \"7\" \"0\"", "? colour 0 0 23 79 \"7\" \"0\""},
        {"? cursor 4 9", "? cursor 9 4"},
        {"? state BoxHeight", "? state Text"},
        {"? state BoxHeight", "? state 6"}, // states go by name
        {"? row 5 \"\"", "? blank"},
    };
    ScreenModel screen;
    screen.TextPlane[CellIndex(1, 2)] = 'a';
    screen.TextPlane[CellIndex(1, 3)] = 'b';
    screen.ForePlane[CellIndex(2, 3)] = '1';
    screen.BackPlane[CellIndex(2, 3)] = '6';
    screen.CursorRow = 4;
    screen.CursorColumn = 9;
    screen.DisplayState = DisplayStep::BoxHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        GoldenTrace trace;
        AddScreenChecks(trace, screen);
        EXPECT_TRUE(FailuresOf(trace, c.passing).empty());
        EXPECT_FALSE(FailuresOf(trace, c.failing).empty());
    }
}

} // namespace
} // namespace vaz::test
