// Tests of the demo host's display bytes, shown through the client's own display interpreter.
#include <gtest/gtest.h>

#include <string>

#include "DisplayStream.h"
#include "screen/DisplayInterpreter.h"
#include "screen/FieldLayer.h"
#include "screen/GridBuilder.h"
#include "support/GridRig.h"
#include "support/RecordingFrontEnd.h"

namespace vaz::host {
namespace {

// A client screen that the bytes are played into.
struct ClientScreen {
    ScreenModel model;
    NullFieldLayer fields;
    test::RecordingFrontEnd frontEnd;
    test::GridRig grid{model, frontEnd};
    DisplayInterpreter display{model, fields, frontEnd, grid.builder};

    explicit ClientScreen(const std::string& bytes) {
        // Something left over from an earlier screen, which the form feed must clear.
        for (const char c : std::string("\x1b=\x37\x20OLD TEXT"))
            display.Display(static_cast<uint8_t>(c));
        for (const char c : bytes)
            display.Display(static_cast<uint8_t>(c));
    }
    std::string Row(int row) const {
        std::string text;
        for (int c = 0; c < kColumns; ++c) {
            const uint8_t ch = model.TextPlane[CellIndex(row, c)];
            text += ch == 0 ? ' ' : static_cast<char>(ch);
        }
        return text;
    }
    char Fore(int row, int column) const {
        return static_cast<char>(model.ForePlane[CellIndex(row, column)]);
    }
    char Back(int row, int column) const {
        return static_cast<char>(model.BackPlane[CellIndex(row, column)]);
    }
};

// A form feed, a coloured box and text, as the client's display interpreter shows them; text
// from outside cannot start a sequence of its own.
TEST(DisplayStream, DrawsWhatTheClientShows) {
    DisplayStream stream;
    stream.Clear()
        .Box(1, 2, 2, 75, '7', '1')
        .TextAt(2, 18, "Titulo")
        .TextAt(5, 0,
                "\x0c\x1b"
                "C  (($$");
    ClientScreen screen(stream.Bytes());
    EXPECT_EQ(screen.Row(23).find("OLD TEXT"), std::string::npos);
    EXPECT_EQ(screen.Row(2).substr(18, 6), "Titulo");
    EXPECT_EQ(screen.Row(5).substr(0, 9), "??C  (($$");
    // The box spans rows 1-3, columns 2-77, white on blue; outside it the defaults stay.
    for (const auto& [row, column] : {std::pair{1, 2}, {3, 77}, {2, 40}}) {
        EXPECT_EQ(screen.Fore(row, column), '7');
        EXPECT_EQ(screen.Back(row, column), '1');
    }
    EXPECT_EQ(screen.Back(0, 2), '0');
    EXPECT_EQ(screen.Back(4, 2), '0');
    EXPECT_EQ(screen.Back(2, 78), '0');
    EXPECT_EQ(screen.Back(5, 0), '0');
}

// A pop-up panel hides the text it lies over, and only that.
TEST(DisplayStream, PanelBlanksTheTextUnderIt) {
    DisplayStream stream;
    stream.TextAt(10, 0, "0123456789").Panel(9, 2, 2, 3, '0', '6');
    ClientScreen screen(stream.Bytes());
    EXPECT_EQ(screen.Row(10).substr(0, 10), "01    6789");
    EXPECT_EQ(screen.Row(23).substr(0, 8), "OLD TEXT") << "rows outside the panel keep their text";
    EXPECT_EQ(screen.Back(11, 5), '6');
    EXPECT_EQ(screen.Back(11, 6), '0');
}

TEST(DisplayStream, RefusesWhatTheScreenCannotShow) {
    const struct {
        const char* name;
        void (*build)(DisplayStream&);
    } cases[] = {
        {"row 24", [](DisplayStream& s) { s.MoveTo(24, 0); }},
        {"column 80", [](DisplayStream& s) { s.MoveTo(0, 80); }},
        {"negative row", [](DisplayStream& s) { s.MoveTo(-1, 0); }},
        {"box past the last row", [](DisplayStream& s) { s.Box(20, 0, 4, 0, '7', '1'); }},
        {"box past the last column", [](DisplayStream& s) { s.Box(0, 70, 0, 10, '7', '1'); }},
        {"colour code 8", [](DisplayStream& s) { s.Box(0, 0, 0, 0, '8', '1'); }},
        {"colour letter", [](DisplayStream& s) { s.Box(0, 0, 0, 0, '7', 'a'); }},
    };
    for (const auto& c : cases) {
        DisplayStream stream;
        EXPECT_ANY_THROW(c.build(stream)) << c.name;
        EXPECT_TRUE(stream.Bytes().empty()) << c.name;
    }
}

TEST(DisplayStream, WritesTheSequencesTheClientReads) {
    DisplayStream stream;
    stream.Clear().MoveTo(23, 79).Box(0, 0, 23, 79, '1', '7').Text("a\x7f");
    EXPECT_EQ(stream.Bytes(), std::string("\x0c\x1b=\x37\x6f\x1b"
                                          "C\x20\x20\x37\x6f"
                                          "17a?"));
}

} // namespace
} // namespace vaz::host
