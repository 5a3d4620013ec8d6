// Tests of the display interpreter: the golden display traces and the clearing of the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"
#include "screen/ScreenModel.h"
#include "support/GoldenTrace.h"
#include "support/GridRig.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScreenTraceChecks.h"
#include "support/StateNames.h"

namespace vaz {
namespace {

using test::GoldenTrace;
using test::TraceDirective;

// Writes every call into a shared log, so the order of field removal and repaint shows.
class LoggingFieldLayer : public FieldLayer {
public:
    explicit LoggingFieldLayer(std::vector<std::string>& log) : log_(log) {}
    void ExcluiCampos() override { log_.push_back("ExcluiCampos"); }
    void CriaCampos(const uint8_t*) override { log_.push_back("CriaCampos"); }
    void ReloadFromScreen() override { log_.push_back("ReloadFromScreen"); }
    void FocusField(int) override { log_.push_back("FocusField"); }

private:
    std::vector<std::string>& log_;
};

// Paints as the window would: logs the repaint and keeps a copy of the model as it is then.
class PaintingFrontEnd : public test::RecordingFrontEnd {
public:
    PaintingFrontEnd(std::vector<std::string>& log, const ScreenModel& screen) : log_(log), screen_(screen) {}
    void RequestRepaint() override {
        test::RecordingFrontEnd::RequestRepaint();
        log_.push_back("RequestRepaint");
        painted = screen_;
    }
    ScreenModel painted;

private:
    std::vector<std::string>& log_;
    const ScreenModel& screen_;
};

struct DisplayRig {
    std::vector<std::string> log;
    ScreenModel screen;
    LoggingFieldLayer fields{log};
    PaintingFrontEnd frontEnd{log, screen};
    test::GridRig grid{screen, frontEnd};
    DisplayInterpreter display{screen, fields, frontEnd, grid.builder};

    void Feed(std::string_view bytes) {
        for (char c : bytes)
            display.Display(static_cast<uint8_t>(c));
    }
};

bool IsBlank(const ScreenModel& s) {
    for (int i = 0; i < kCells; ++i)
        if (s.TextPlane[i] != 0 || s.ForePlane[i] != kDefaultFore || s.BackPlane[i] != kDefaultBack)
            return false;
    return s.CursorRow == 0 && s.CursorColumn == 0 && s.DisplayState == DisplayStep::Text;
}

// --- golden traces -----------------------------------------------------------------------------

class DisplayTrace : public ::testing::TestWithParam<std::string> {};

TEST_P(DisplayTrace, Plays) {
    DisplayRig rig;
    GoldenTrace trace;
    trace.OnInput("<", [&rig](const TraceDirective& d) { rig.Feed(d.ByteString()); });
    test::AddScreenChecks(trace, rig.screen);
    trace.PlayFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, DisplayTrace, ::testing::ValuesIn(GoldenTrace::GoldenFiles("display_")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return std::filesystem::path(info.param).stem().string();
                         });

// --- clearing the screen -----------------------------------------------------------------------

// A screen with text, colours, a moved cursor and box parameters set.
void Dirty(DisplayRig& rig) {
    rig.Feed("\x1b=%%Text\x1b"
             "C  77AB");
    ASSERT_FALSE(IsBlank(rig.screen));
}

TEST(LimpaTela, RemovesFieldsThenRepaintsTheClearedScreen) {
    struct Case {
        const char* name;
        void (*clear)(DisplayRig&);
    };
    const Case cases[] = {
        {"called while idle", [](DisplayRig& rig) { rig.display.LimpaTela(); }},
        {"called inside a box sequence",
         [](DisplayRig& rig) {
             rig.Feed("\x1b"
                      "C!!");
             rig.display.LimpaTela();
         }},
        {"form feed", [](DisplayRig& rig) { rig.display.Display(12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        Dirty(rig);
        c.clear(rig);
        EXPECT_EQ(rig.log, (std::vector<std::string>{"ExcluiCampos", "RequestRepaint"}));
        EXPECT_TRUE(IsBlank(rig.frontEnd.painted)) << "the repaint must already see the cleared model";
        EXPECT_TRUE(IsBlank(rig.screen));
    }
}

TEST(LimpaTela, KeepsTheBoxParameters) {
    DisplayRig rig;
    rig.Feed("\x1b"
             "C!\"#$");
    rig.display.LimpaTela();
    EXPECT_EQ(rig.screen.BoxTop, 1);
    EXPECT_EQ(rig.screen.BoxLeft, 2);
    EXPECT_EQ(rig.screen.BoxHeight, 3);
    EXPECT_EQ(rig.screen.BoxWidth, 4);
}

TEST(LimpaTela, AbandonsAGridInProgressAndReleasesItsWindow) {
    DisplayRig rig;
    rig.Feed("\x1bG00C05\tcell|");
    ASSERT_EQ(rig.screen.DisplayState, DisplayStep::GridRows);
    ASSERT_EQ(rig.grid.windows.Open(), 1);
    rig.display.LimpaTela();
    EXPECT_EQ(rig.grid.windows.Open(), 0);
    rig.Feed("x\r");
    EXPECT_EQ(test::RowText(rig.screen, 0), "x");
    EXPECT_TRUE(rig.grid.windows.shown.empty());
    EXPECT_TRUE(rig.grid.stream.Writes().empty()) << "an abandoned table sends nothing";
}

// --- grid hand-over ----------------------------------------------------------------------------

TEST(GridBuilder, BytesOfATableNeverReachTheScreen) {
    DisplayRig rig;
    std::string table = "\x1bG00C10D08\t";
    for (int b = 1; b < 256; ++b)
        if (b != 13 && b != 27) table.push_back(static_cast<char>(b));
    rig.Feed(table);
    EXPECT_EQ(rig.screen.DisplayState, DisplayStep::GridRows);
    for (int i = 0; i < kCells; ++i)
        ASSERT_EQ(rig.screen.TextPlane[i], 0) << "cell " << i;
    EXPECT_TRUE(rig.log.empty()) << "a form feed inside a table must not clear the screen";
}

// --- state the interpreter did not set itself ---------------------------------------------------

// The model is shared with other layers; whatever they leave in it, the interpreter must stay
// inside the planes and bring its own fields back into range.
TEST(DisplayInterpreter, RecoversFromOutOfRangeModelFields) {
    struct Case {
        const char* name;
        void (*spoil)(ScreenModel&);
        const char* bytes;
    };
    const Case cases[] = {
        {"cursor far out", [](ScreenModel& s) { s.CursorRow = 500, s.CursorColumn = 900; }, "AB"},
        {"unknown state", [](ScreenModel& s) { s.DisplayState = static_cast<DisplayStep>(77); }, "AB"},
        {"box out of range",
         [](ScreenModel& s) {
             s.DisplayState = DisplayStep::BoxBack;
             s.BoxTop = 30, s.BoxLeft = 90, s.BoxHeight = 60000, s.BoxWidth = 60000;
         },
         "0AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayRig rig;
        c.spoil(rig.screen);
        rig.Feed(c.bytes);
        EXPECT_LT(rig.screen.CursorRow, kRows);
        EXPECT_LT(rig.screen.CursorColumn, kColumns);
        EXPECT_EQ(rig.screen.DisplayState, DisplayStep::Text);
        rig.Feed("\x1b=  Z");
        EXPECT_EQ(test::RowText(rig.screen, 0).substr(0, 1), "Z");
    }
}

} // namespace
} // namespace vaz
