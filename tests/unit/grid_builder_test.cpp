// Tests of the grid builder: the table it collects, the reply it sends, and its place in the record flow.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"
#include "support/CoreHarness.h"
#include "support/GridRig.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScreenTraceChecks.h"
#include "support/StateNames.h"

namespace vaz {
namespace {

using test::CoreHarness;
using test::SentFrame;

// The display stream alone: interpreter, builder and fake windows.
struct StreamRig {
    ScreenModel screen;
    NullFieldLayer fields;
    test::RecordingFrontEnd frontEnd;
    test::GridRig grid{screen, frontEnd};
    DisplayInterpreter display{screen, fields, frontEnd, grid.builder};

    void Feed(const std::string& bytes) {
        for (char c : bytes)
            display.Display(static_cast<uint8_t>(c));
    }
    // The payloads of the frames sent so far (the replies are never long enough to be compressed).
    std::vector<std::string> Sent() const {
        std::vector<std::string> payloads;
        for (const auto& w : grid.stream.Writes())
            payloads.push_back(test::DecodeSentFrame(w).payload);
        return payloads;
    }
};

struct Column {
    GridAlignment alignment;
    int minWidth;
    std::string caption;
};

std::vector<Column> ColumnsOf(const GridTable& t) {
    std::vector<Column> columns;
    for (const auto& c : t.columns)
        columns.push_back({c.alignment, c.minWidth, c.caption});
    return columns;
}

bool operator==(const Column& a, const Column& b) {
    return a.alignment == b.alignment && a.minWidth == b.minWidth && a.caption == b.caption;
}

std::ostream& operator<<(std::ostream& os, const Column& c) {
    return os << "{" << int(c.alignment) << ", " << c.minWidth << ", \"" << c.caption << "\"}";
}

std::vector<std::vector<std::string>> RowsOf(const GridTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (size_t r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (size_t c = 0; c < t.columns.size(); ++c)
            rows.back().push_back(t.Cell(r, c));
    }
    return rows;
}

constexpr auto L = GridAlignment::Left;
constexpr auto C = GridAlignment::Centre;
constexpr auto D = GridAlignment::Right;

std::string Spaces(size_t n) {
    return std::string(n, ' ');
}

// --- the table and the reply, one case per row ----------------------------------------------------

TEST(GridBuilder, BuildsTheTableShowsItAndReplies) {
    std::string hundredAndOne = "\x1bG00";
    for (int i = 0; i < 101; ++i)
        hundredAndOne += "L01";
    hundredAndOne += "\tA|\r";
    std::vector<Column> hundred(100, Column{L, 8, " "});
    hundred[0].caption = "A";

    struct Case {
        const char* name;
        std::string bytes;
        std::optional<GridChoice> choice; // empty: the fake's default, the first row
        std::vector<Column> columns;
        std::vector<std::vector<std::string>> rows;
        int height;
        std::string reply; // after the terminal number
    };
    const std::vector<Case> cases = {
        {"two columns, closed at once",
         "\x1bG00C10D08\tCode|Name|1|one|2|two|\r",
         {},
         {{C, 80, "Code"}, {D, 64, "Name"}},
         {{"1", "one"}, {"2", "two"}},
         106,
         "000001"},
        {"return column 2: the cell padded to the column's width in pixels",
         "\x1bG02C10D08\tCode|Name|1|one|2|two|\r",
         GridChoice{1, 1},
         {{C, 80, "Code"}, {D, 64, "Name"}},
         {{"1", "one"}, {"2", "two"}},
         106,
         "two" + Spaces(61)},
        {"return column past the last column: the row number",
         "\x1bG05X01x02\ta|b|1|2|\r",
         {},
         {{L, 8, "a"}, {L, 16, "b"}},
         {{"1", "2"}},
         76,
         "000001"},
        {"a row whose last cell is missing is dropped",
         "\x1bG00C05C05\th1|h2|a|b|c|\r",
         GridChoice{0, 0},
         {{C, 40, "h1"}, {C, 40, "h2"}},
         {{"a", "b"}},
         76,
         "000001"},
        {"fewer captions than columns, no rows: nothing to choose",
         "\x1bG01C05D05L05\tonly|\r",
         {},
         {{C, 40, "only"}, {D, 40, " "}, {L, 40, " "}},
         {},
         16,
         Spaces(40)},
        {"101 columns make 100", hundredAndOne, {}, hundred, {}, 16, "000000"},
        {"empty cells, bytes 1-255 other than the delimiters, and the position as displayed",
         "\x1bG01D03\tT|\x01\x0c\t\xe9\xff|||\r",
         GridChoice{2, 1},
         {{D, 24, "T"}},
         {{"\x01\x0c\t\xe9\xff"}, {""}, {""}},
         136,
         Spaces(24)},
        {"the position sent is the place as displayed, not the place on arrival",
         "\x1bG00L05\tN|a|b|c|\r",
         GridChoice{0, 2},
         {{L, 40, "N"}},
         {{"a"}, {"b"}, {"c"}},
         136,
         "000001"},
        {"a group row focused with a row-number reply",
         "\x1bG00L05\tN|a|b|\r",
         GridChoice{},
         {{L, 40, "N"}},
         {{"a"}, {"b"}},
         106,
         "000000"},
        {"many rows: the height stops at 445",
         "\x1bG00L01\tN|" + [] {
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += std::to_string(i) + "|";
             return s;
         }() + "\r",
         GridChoice{19, 19},
         {{L, 8, "N"}},
         [] {
             std::vector<std::vector<std::string>> rows;
             for (int i = 0; i < 20; ++i)
                 rows.push_back({std::to_string(i)});
             return rows;
         }(),
         445,
         "000020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamRig rig;
        if (c.choice) rig.grid.windows.choices.push_back(*c.choice);
        rig.Feed(c.bytes);
        ASSERT_EQ(rig.grid.windows.shown.size(), 1u);
        const GridTable& t = rig.grid.windows.shown[0];
        EXPECT_EQ(ColumnsOf(t), c.columns);
        EXPECT_EQ(RowsOf(t), c.rows);
        EXPECT_EQ(t.windowHeight, c.height);
        EXPECT_EQ(rig.Sent(), std::vector<std::string>{"007" + c.reply});
        EXPECT_EQ(rig.screen.DisplayState, DisplayStep::Text);
        EXPECT_EQ(rig.grid.windows.Open(), 0) << "the window is released after the reply";
        EXPECT_TRUE(rig.frontEnd.boxes.empty());
    }
}

TEST(GridBuilder, ColumnListIsCutAt303Characters) {
    StreamRig rig;
    rig.Feed("\x1bG00");
    for (int i = 0; i < 120; ++i)
        rig.Feed("C10");
    EXPECT_EQ(rig.grid.grid.GridText.size(), GridBuilder::kMaxColumnList);
    rig.Feed("\t\r");
    ASSERT_EQ(rig.grid.windows.shown.size(), 1u);
    EXPECT_EQ(rig.grid.windows.shown[0].columns.size(), 100u);
}

TEST(GridBuilder, EscapeAbandonsTheTableAndTheBytesAfterItAreText) {
    for (const char* bytes : {"\x1bG0", "\x1bG00C05", "\x1bG00C05\tHead", "\x1bG00C05\tHead|cell|ce"}) {
        SCOPED_TRACE(test::Visible(bytes));
        StreamRig rig;
        rig.Feed(bytes);
        EXPECT_EQ(rig.grid.windows.Open(), 1);
        rig.Feed("\x1bshown|\r");
        EXPECT_EQ(test::RowText(rig.screen, 0), "shown|") << "the ESC ends the table; the byte after it is text";
        EXPECT_EQ(rig.screen.DisplayState, DisplayStep::Text);
        EXPECT_EQ(rig.grid.windows.Open(), 0);
        EXPECT_TRUE(rig.grid.windows.shown.empty());
        EXPECT_TRUE(rig.Sent().empty());
    }
}

// A column list that does not convert is reported; the stream is idle again and no window stays.
TEST(GridBuilder, ColumnListThatDoesNotConvertLeavesTheGrid) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"\x1bG0x", "Especificação de grade inválida: \"0x\" !!!"},
        {"\x1bG", "Especificação de grade inválida: \"\" !!!"},
        {"\x1bG00C1x", "Especificação de grade inválida: \"1x\" !!!"},
        {"\x1bG00C10D\r5", "Especificação de grade inválida: \"#135\" !!!"},
        {"\x1bG00C10D0", "Especificação de grade inválida: \"0\" !!!"},
        {"\x1bG01", "Especificação de grade sem colunas !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.bytes));
        StreamRig rig;
        rig.Feed(c.bytes);
        try {
            rig.display.Display('\t');
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(rig.screen.DisplayState, DisplayStep::Text);
        EXPECT_EQ(rig.grid.windows.Open(), 0);
        rig.Feed("ok");
        EXPECT_EQ(test::RowText(rig.screen, 0), "ok");
    }
}

// --- the reply -------------------------------------------------------------------------------------

TEST(FechaGrid, CutsATextLongerThanAReplyToTheReplysLimit) {
    StreamRig rig;
    rig.grid.grid.ReturnColumn = 1;
    rig.grid.builder.FechaGrid(1, 80, std::string(5000, 'x'));
    EXPECT_EQ(rig.Sent(), std::vector<std::string>{"007" + std::string(ReplyBuffer::kMaxReply, 'x')});
}

TEST(FechaGrid, CellLongerThanAReplyArrivesAndIsSentCut) {
    StreamRig rig;
    rig.Feed("\x1bG01L10\tH|" + std::string(3000, 'y') + "|\r");
    ASSERT_EQ(rig.grid.windows.shown.size(), 1u);
    EXPECT_EQ(rig.grid.windows.shown[0].Cell(0, 0).size(), 3000u) << "the cell itself is kept whole";
    EXPECT_EQ(rig.Sent(), std::vector<std::string>{"007" + std::string(ReplyBuffer::kMaxReply, 'y')});
}

TEST(FechaGrid, RowNumberReplyIsSixDigits) {
    StreamRig rig;
    rig.grid.builder.FechaGrid(1234, 0, "ignored");
    rig.grid.builder.FechaGrid(1234567, 0, "");
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"007001234", "0071234567"}));
}

// --- inside the record flow -------------------------------------------------------------------------

std::string PayloadOf(const SentFrame& f) {
    return f.payload;
}

TEST(GridInRecords, TableSplitAcrossRecordsThenTheRestOfTheRecordAfterTheReply) {
    CoreHarness h;
    h.Feed("\x01XYZ\x0c\x1bG0");
    h.Feed("\x01XYZ" "2C05D0");
    h.Feed("\x01XYZ" "5\tA|B|a1|b");
    EXPECT_EQ(h.state.screen.DisplayState, DisplayStep::GridRows);
    h.Feed("\x01XYZ" "1|a2|b2|");
    std::string screenWhileOpen;
    size_t sentWhileOpen = 99;
    h.gridWindows.choices.push_back(GridChoice{1, 1});
    h.gridWindows.onShow = [&] {
        screenWhileOpen = test::RowText(h.state.screen, 0);
        sentWhileOpen = h.TakeSent().size();
    };
    h.Feed("\x01XYZ\rtail");
    ASSERT_EQ(h.gridWindows.shown.size(), 1u);
    EXPECT_EQ(RowsOf(h.gridWindows.shown[0]), (std::vector<std::vector<std::string>>{{"a1", "b1"}, {"a2", "b2"}}));
    EXPECT_EQ(screenWhileOpen, "") << "the bytes after the CR wait for the reply";
    EXPECT_EQ(sentWhileOpen, 0u);
    const auto sent = h.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 1);
    EXPECT_EQ(PayloadOf(sent[0]), h.state.link.TerminalNumber() + "b2" + Spaces(38));
    EXPECT_EQ(test::RowText(h.state.screen, 0), "tail");
}

TEST(GridInRecords, RecordLayerControlBytesNeverReachACell) {
    CoreHarness h;
    h.Feed("\x01XYZ\x1bG00L05\tH|a\x19Sb|c\x1a" "01prog\x1f" "d|e\x1e" "01more\x1f|\r");
    ASSERT_EQ(h.gridWindows.shown.size(), 1u);
    EXPECT_EQ(RowsOf(h.gridWindows.shown[0]), (std::vector<std::vector<std::string>>{{"ab"}, {"cd"}, {"e"}}));
    EXPECT_EQ(h.state.programs.StackDepth, 1);
    const auto& program = h.state.programs.ScreenProgram[0];
    EXPECT_EQ(std::string(program.begin(), program.begin() + 8), "progmore");
}

TEST(GridInRecords, TableInsideAnExecutedProgram) {
    CoreHarness h;
    h.Feed("\x01XYZ\x1a" "07\x1bG01L03\tH|r1|r2|\rafter\x1f");
    EXPECT_TRUE(h.gridWindows.shown.empty()) << "storing a program shows nothing";
    h.gridWindows.choices.push_back(GridChoice{1, 1});
    h.Feed("\x01XYZ\x0c\x10" "07");
    ASSERT_EQ(h.gridWindows.shown.size(), 1u);
    const auto sent = h.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PayloadOf(sent[0]), h.state.link.TerminalNumber() + "r2" + Spaces(22));
    EXPECT_EQ(test::RowText(h.state.screen, 0), "after");
}

TEST(GridInRecords, ConversionErrorEndsTheRecord) {
    CoreHarness h;
    RunGuarded(h.frontEnd, [&] { h.Feed("\x01XYZ\x0c" "before\x1bG00C5x\tHead|cell|\rlost"); });
    ASSERT_EQ(h.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(h.frontEnd.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(h.frontEnd.boxes[0].text, "Especificação de grade inválida: \"5x\" !!!");
    EXPECT_EQ(test::RowText(h.state.screen, 0), "before") << "the rest of the record is not interpreted";
    EXPECT_EQ(h.state.screen.DisplayState, DisplayStep::Text);
    EXPECT_EQ(h.gridWindows.Open(), 0);
    EXPECT_TRUE(h.TakeSent().empty());
    h.Feed("\x01XYZ!");
    EXPECT_EQ(test::RowText(h.state.screen, 0), "before!");
}

// The connection ends while the window is open: its reset clears the screen, which closes the
// window; no reply follows.
TEST(GridInRecords, ClearingTheScreenWhileTheWindowIsOpenClosesItWithoutReply) {
    CoreHarness h;
    h.gridWindows.onShow = [&] { h.display.LimpaTela(); };
    h.Feed("\x01XYZ\x1bG00L05\tH|a|\rnext");
    EXPECT_EQ(h.gridWindows.abandoned, 1);
    EXPECT_EQ(h.gridWindows.Open(), 0);
    EXPECT_TRUE(h.TakeSent().empty());
    EXPECT_EQ(test::RowText(h.state.screen, 0), "next");
}

// Records that arrive while the window is open stay queued, and are handled in order after the
// reply; a drain started meanwhile (the posted wake-up inside the modal loop) does nothing.
TEST(GridInRecords, RecordsWaitInTheirQueueWhileTheWindowIsOpen) {
    CoreHarness h;
    auto queues = std::make_shared<RecordQueues>();
    RecordDrain drain(queues, h.frontEnd);
    auto handle = [&](const RecordBuffer& record, size_t) { h.dispatcher.TrataRegistro(record.data()); };
    auto push = [&](const std::string& payload) {
        queues->Push(1, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    };
    std::vector<std::string> events;
    h.gridWindows.onShow = [&] {
        push("XYZ\x1b=  first");
        push("XYZ\x1b=! second");
        drain.Drain(handle);
        events.push_back("queued while open: " + std::to_string(queues->ScreenCount()));
        events.push_back("row 0 while open: " + test::RowText(h.state.screen, 0));
    };
    push("XYZ\x0c\x1bG00L05\tH|a|\rzz");
    drain.Drain(handle);
    EXPECT_EQ(events, (std::vector<std::string>{"queued while open: 2", "row 0 while open: "}));
    EXPECT_EQ(queues->ScreenCount(), 0);
    EXPECT_EQ(h.TakeSent().size(), 1u);
    EXPECT_EQ(test::RowText(h.state.screen, 0), "first") << "zz, then first over it";
    EXPECT_EQ(test::RowText(h.state.screen, 1), "second");
}

} // namespace
} // namespace vaz
