// Golden-trace checks on the screen model's planes, cursor and state.
#include "support/ScreenTraceChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "support/StateNames.h"

namespace vaz::test {

namespace {

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

int Row(const TraceDirective& d, size_t i) {
    int row = d.Number(i);
    if (row >= kRows) throw TraceError("row out of range: " + std::to_string(row));
    return row;
}

int Column(const TraceDirective& d, size_t i) {
    int column = d.Number(i);
    if (column >= kColumns) throw TraceError("column out of range: " + std::to_string(column));
    return column;
}

// The plane's bytes from (row, column) on, as many as expected holds.
std::string PlaneRun(const std::array<uint8_t, kCells>& plane, const TraceDirective& d) {
    d.ExpectCount(3);
    int start = CellIndex(Row(d, 0), Column(d, 1));
    size_t length = d.Text(2).size();
    if (start + length > static_cast<size_t>(kCells)) throw TraceError("run goes past the last cell");
    return std::string(plane.begin() + start, plane.begin() + start + length);
}

void CheckRun(const std::array<uint8_t, kCells>& plane, const TraceDirective& d) {
    EXPECT_EQ(Visible(PlaneRun(plane, d)), Visible(d.Text(2)));
}

char OneCode(const TraceDirective& d, size_t i) {
    std::string code = d.Text(i);
    if (code.size() != 1) throw TraceError("a colour code is one byte");
    return code[0];
}

void CheckColour(const ScreenModel& s, const TraceDirective& d) {
    d.ExpectCount(6);
    int top = Row(d, 0), left = Column(d, 1), bottom = Row(d, 2), right = Column(d, 3);
    char fore = OneCode(d, 4), back = OneCode(d, 5);
    if (bottom < top || right < left) throw TraceError("empty rectangle");
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            int i = CellIndex(r, c);
            if (s.ForePlane[i] != static_cast<uint8_t>(fore) ||
                s.BackPlane[i] != static_cast<uint8_t>(back)) {
                ADD_FAILURE() << "cell (" << r << ", " << c << ") has fore "
                              << Visible(std::string(1, static_cast<char>(s.ForePlane[i]))) << " back "
                              << Visible(std::string(1, static_cast<char>(s.BackPlane[i])));
                return;
            }
        }
    }
}

void CheckBlank(const ScreenModel& s, const TraceDirective& d) {
    d.ExpectCount(0);
    for (int i = 0; i < kCells; ++i) {
        if (s.TextPlane[i] != 0 || s.ForePlane[i] != kDefaultFore || s.BackPlane[i] != kDefaultBack) {
            ADD_FAILURE() << "cell (" << i / kColumns << ", " << i % kColumns << ") is not blank";
            return;
        }
    }
}

} // namespace

std::string RowText(const ScreenModel& screen, int row) {
    std::string text;
    for (int c = 0; c < kColumns; ++c) {
        uint8_t ch = screen.TextPlane[CellIndex(row, c)];
        text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return TrimRight(text);
}

void AddScreenChecks(GoldenTrace& trace, const ScreenModel& s) {
    trace.OnCheck("? row", [&s](const TraceDirective& d) {
        d.ExpectCount(2);
        EXPECT_EQ(Visible(RowText(s, Row(d, 0))), Visible(TrimRight(d.Text(1))));
    });
    trace.OnCheck("? text", [&s](const TraceDirective& d) { CheckRun(s.TextPlane, d); });
    trace.OnCheck("? fore", [&s](const TraceDirective& d) { CheckRun(s.ForePlane, d); });
    trace.OnCheck("? back", [&s](const TraceDirective& d) { CheckRun(s.BackPlane, d); });
    trace.OnCheck("? colour", [&s](const TraceDirective& d) { CheckColour(s, d); });
    trace.OnCheck("? cursor", [&s](const TraceDirective& d) {
        d.ExpectCount(2);
        EXPECT_EQ(s.CursorRow, d.Number(0)) << "cursor row";
        EXPECT_EQ(s.CursorColumn, d.Number(1)) << "cursor column";
    });
    trace.OnCheck("? state", [&s](const TraceDirective& d) {
        d.ExpectCount(1);
        EXPECT_EQ(s.DisplayState, DisplayStepNamed(d.Word(0)));
    });
    trace.OnCheck("? blank", [&s](const TraceDirective& d) { CheckBlank(s, d); });
}

} // namespace vaz::test
