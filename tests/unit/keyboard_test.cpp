// Tests of the keys of the input fields: what each kind lets through, the screen reply and the
// function keys as they reach the wire, the transmit keys, navigation with its arrow guard,
// auto-repeat, and the wait for the help window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fields/FieldEditor.h"
#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "fields/Keyboard.h"
#include "fields/KeyboardSeat.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"
#include "support/CoreHarness.h"
#include "support/FakeFieldControls.h"
#include "support/GoldenTrace.h"
#include "support/RecordingFrontEnd.h"
#include "terminal/StateParts.h"

namespace vaz::test {
namespace {

// Counts beeps; takes the focus off the fields for a transmission (or, like a window that is not
// active, leaves it where it is); shows a help window that closes on the chosen wait.
class FakeSeat : public KeyboardSeat {
public:
    explicit FakeSeat(FakeFieldFactory& fields) : fields_(fields) {}

    void Beep() override { ++beeps; }
    void LeaveFields() override {
        ++leaves;
        if (movesFocus) fields_.MoveFocus(nullptr);
    }
    void EndLeaveFields() override { ++endLeaves; }
    bool ShowHelp(std::function<void()> formClose) override {
        ++helpShown;
        close = std::move(formClose);
        return true;
    }
    void WaitForEvents() override {
        const int wait = ++waits;
        if (duringWait) duringWait(wait);
        if (wait >= closeOnWait && close) close();
        if (wait > 50) {
            ADD_FAILURE() << "the wait for the help window never ends";
            if (close) close();
        }
    }

    bool movesFocus = true;
    int closeOnWait = 3;
    std::function<void(int)> duringWait;
    std::function<void()> close;
    int beeps = 0;
    int leaves = 0;
    int endLeaves = 0;
    int helpShown = 0;
    int waits = 0;

private:
    FakeFieldFactory& fields_;
};

// The keyboard over a field list of fake controls and a real transmitter writing into memory,
// connected as terminal 007 with ESC as the transmit key.
class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() {
        state.link.SetNumbers("007", "012");
        state.link.TransmitKeyEsc = kKeyEsc;
        state.link.LinkUp = true;
        transmitter.SetStream(&stream);
        list.SetEvents(keyboard.Events());
    }

    void Add(int row, int col, int length, char type, char hidden = '0', char advance = '0') {
        AddField(list, row, col, length, type, hidden, advance);
    }
    FakeFieldFactory::Control& Field(int n) { return FakeField(list, n); }
    FakeFieldFactory::Control& Focused() {
        if (factory.focused == nullptr) throw std::runtime_error("no field has the focus");
        return *factory.focused;
    }
    void Type(const std::string& keys) {
        for (char c : keys)
            Focused().Press(static_cast<uint8_t>(c));
    }
    // The payloads of the frames sent since the last call; every one must be of kind 1.
    std::vector<std::string> Sent() {
        std::vector<std::string> payloads;
        for (const std::vector<uint8_t>& write : stream.Writes()) {
            const SentFrame frame = DecodeSentFrame(write);
            EXPECT_EQ(frame.kind, 1);
            payloads.push_back(Visible(frame.payload));
        }
        stream.ClearWrites();
        return payloads;
    }
    std::string PlaneAt(int row, int col, int cells) const {
        const auto first = state.screen.TextPlane.begin() + CellIndex(row, col);
        return std::string(first, first + cells);
    }

    std::unique_ptr<TerminalState> holder = std::make_unique<TerminalState>();
    TerminalState& state = *holder;
    RecordingFrontEnd frontEnd;
    MemoryStream stream;
    int disconnects = 0;
    Transmitter transmitter{frontEnd, state.link.LinkUp, [this] { ++disconnects; }};
    FakeFieldFactory factory;
    FieldList list{state.fields, state.screen, factory};
    FieldEditor editor{EditorPartsOf(state), list};
    FakeSeat seat{factory};
    Keyboard keyboard{KeyboardPartsOf(state), list, editor, transmitter, frontEnd, seat};
};

using Payloads = std::vector<std::string>;

// One fixed-width item per field in field order, after the terminal number; numbers by the
// digits of their formatted text, nothing cut.
TEST_F(KeyboardTest, TransmitSendsOneItemPerFieldAfterTheTerminalNumber) {
    struct FieldSpec {
        int L;
        char type;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<FieldSpec> fields;
        std::string reply;
    };
    const Case cases[] = {
        {"number then text", {{10, '2', "1.234,50"}, {5, 'A', "ABC"}}, "0000123450ABC  "},
        {"empty number and empty text", {{6, '0', ""}, {4, 'A', ""}}, "000000    "},
        {"zero number", {{6, '0', "0"}}, "000000"},
        {"decimals only keep every digit", {{2, '2', "0,50"}}, "050"},
        {"digit field and other field", {{5, 'N', "12"}, {3, 'Z', "q"}}, "00012q  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        for (size_t n = 0; n < c.fields.size(); ++n) {
            Add(2 + 2 * static_cast<int>(n), 10, c.fields[n].L, c.fields[n].type);
            Field(static_cast<int>(n)).SetText(c.fields[n].text);
        }
        list.FocusField(0);
        seat.leaves = seat.endLeaves = 0;

        EXPECT_EQ(Focused().Press(kKeyEsc), 0);

        EXPECT_EQ(Sent(), Payloads{"007" + c.reply});
        EXPECT_EQ(seat.leaves, 1);
        EXPECT_EQ(seat.endLeaves, 1);
        for (size_t n = 0; n < c.fields.size(); ++n) {
            const std::string text = Field(static_cast<int>(n)).Text();
            EXPECT_EQ(PlaneAt(2 + 2 * static_cast<int>(n), 10, static_cast<int>(text.size())), text)
                << "field " << n << " mirrored into the screen";
        }
    }
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(frontEnd.boxes.empty());
}

// Fields that add up to more than a reply can hold: the host would take a cut screen for what
// was typed, so nothing goes, the user is told, and the values stay where the user can fix them.
TEST_F(KeyboardTest, AReplyTooLongForTheBufferIsNotSent) {
    // Eight fields of 223 on every third row, and one running past the last cell: 2007 in all.
    const auto addFields = [&](int lastLength) {
        list.ExcluiCampos();
        for (int n = 0; n < 8; ++n)
            Add(3 * n, 0, 223, 'A');
        Add(23, 63, lastLength, 'A');
    };
    addFields(223);
    Field(8).SetText("fim");
    list.FocusField(8);

    Focused().Press(kKeyEsc);

    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(Field(8).Text(), "fim");
    EXPECT_EQ(factory.focused, &Field(8)) << "the user is back in the field";

    addFields(165); // 1949 in all: a reply holds that
    list.FocusField(0);
    Focused().Press(kKeyEsc);
    EXPECT_EQ(Sent().size(), 1u);
}

// ESC and '+' transmit only as configured; a key that does not transmit is typed. A code of 0
// stands for "this key does not transmit" and never matches.
TEST_F(KeyboardTest, TransmitKeysFollowTheSettings) {
    struct Case {
        uint8_t esc, plus, key;
        bool transmits;
    };
    const Case cases[] = {
        {27, 43, kKeyEsc, true}, {27, 43, '+', true},  {0, 43, kKeyEsc, false},
        {0, 43, '+', true},      {27, 0, '+', false}, {27, 0, kKeyEsc, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("esc " + std::to_string(c.esc) + " plus " + std::to_string(c.plus) + " key " +
                     std::to_string(c.key));
        state.link.TransmitKeyEsc = c.esc;
        state.link.TransmitKeyPlus = c.plus;
        list.ExcluiCampos();
        Add(2, 10, 5, 'A');
        Field(0).SetText("ab");
        list.FocusField(0);
        Field(0).CaretAtEnd();

        const uint8_t typed = Field(0).Press(c.key);

        if (c.transmits) {
            EXPECT_EQ(typed, 0);
            EXPECT_EQ(Sent(), Payloads{"007ab   "});
            EXPECT_EQ(Field(0).Text(), "ab");
        } else {
            EXPECT_EQ(typed, c.key);
            EXPECT_EQ(Sent(), Payloads{});
            // Let through, but a control character never becomes text (the field's kind refuses it).
            EXPECT_EQ(Field(0).Text(), c.key == kKeyEsc ? "ab" : "ab" + std::string(1, static_cast<char>(c.key)));
            EXPECT_EQ(state.keys.FieldTyped, 1);
        }
    }

    state.link.TransmitKeyEsc = 0;
    state.link.TransmitKeyPlus = 43;
    EXPECT_EQ(Field(0).Press(0), 0);
    EXPECT_EQ(Sent(), Payloads{});
}

// Pasted text goes in as if typed, one character after the other, under each field's rules:
// kinds and limits hold, a full field auto-advances, Tab and line ends move on, and whatever is
// left out beeps once. Both transmit keys are on: a paste never sends the screen.
TEST_F(KeyboardTest, PasteTypesEachCharacterAsTheFieldsTakeTyping) {
    struct FieldSpec {
        int length;
        char type;
        char advance;
        const char* text; // before the paste; the caret after it
    };
    struct Case {
        const char* name;
        std::vector<FieldSpec> fields;
        std::string pasted;
        std::vector<std::string> texts;
        int beeps;
        int focus; // the field with the focus afterwards
    };
    const Case cases[] = {
        {"text", {{8, 'A', '0', ""}}, "Jos\xC3\xA9 + 1", {"Jos\xE9 + 1"}, 0, 0},
        {"digits refuse letters", {{6, 'N', '0', ""}}, "12a3-4", {"1234"}, 1, 0},
        {"number: its digits, one comma, a point as the comma",
         {{5, '2', '0', ""}}, "1234.567", {"123,56"}, 1, 0},
        {"the limit", {{3, 'A', '0', "ab"}}, "cde", {"abc"}, 1, 0},
        {"auto-advance on to the next field and round",
         {{3, 'A', '1', ""}, {2, 'N', '1', ""}, {4, 'A', '0', ""}}, "abc12xyz", {"abc", "12", "xyz"}, 0, 2},
        {"a full field without auto-advance keeps the focus",
         {{3, 'A', '0', ""}, {3, 'A', '0', ""}}, "abcdef", {"abc", ""}, 1, 0},
        {"Tab, LF, CR LF and CR each move on",
         {{4, 'A', '0', ""}, {4, 'A', '0', ""}, {4, 'A', '0', ""}, {4, 'A', '0', ""}},
         "a\tb\nc\r\nd\re", {"e", "b", "c", "d"}, 0, 0},
        {"a field moved into is typed over", {{4, 'A', '0', ""}, {4, 'A', '0', "old"}}, "x\ty", {"x", "y"}, 0, 1},
        {"ESC and other control characters are left out",
         {{8, 'A', '0', ""}}, "a\x1B" "b\x01" "c\x7F" "d", {"abcd"}, 1, 0},
        {"characters outside code page 1252 are left out with one beep",
         {{8, 'A', '0', ""}}, "\xE2\x82\xAC\xE2\x9C\x93\xC5\x93\xF0\x9F\x98\x80!", {"\x80\x9C!"}, 1, 0},
        {"C1 control characters", {{8, 'A', '0', ""}}, "a\xC2\x85" "b\xC2\x81", {"ab"}, 1, 0},
        {"bytes that are not UTF-8", {{8, 'A', '0', ""}}, "a\xFF\xC3" "b", {"ab"}, 1, 0},
        {"a hidden field", {{6, 'A', '0', ""}}, "s3nha!", {"s3nha!"}, 0, 0},
        {"nothing", {{4, 'A', '0', "ab"}}, "", {"ab"}, 0, 0},
    };
    state.link.TransmitKeyEsc = kKeyEsc;
    state.link.TransmitKeyPlus = '+';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        for (size_t n = 0; n < c.fields.size(); ++n) {
            const FieldSpec& f = c.fields[n];
            Add(static_cast<int>(n) + 2, 10, f.length, f.type, std::string(c.name) == "a hidden field" ? '1' : '0',
                f.advance);
            Field(static_cast<int>(n)).SetText(f.text);
        }
        list.FocusField(0);
        Field(0).CaretAtEnd();
        seat.beeps = 0;

        keyboard.Paste(0, c.pasted);

        for (size_t n = 0; n < c.texts.size(); ++n)
            EXPECT_EQ(Field(static_cast<int>(n)).Text(), c.texts[n]) << "field " << n;
        EXPECT_EQ(seat.beeps, c.beeps);
        EXPECT_EQ(state.fields.CurrentField, c.focus);
        EXPECT_EQ(&Focused(), &Field(c.focus));
        EXPECT_EQ(Sent(), Payloads{});
        EXPECT_EQ(seat.leaves, 0) << "the focus left the fields for a transmission";
    }
}

// A paste goes into the field it was made in (its menu), which need not have the focus; the
// fields after it follow from there.
TEST_F(KeyboardTest, PasteIntoAFieldThatIsNotTheOneWithTheFocusStartsThere) {
    Add(2, 10, 4, 'A');
    Add(3, 10, 4, 'A');
    list.FocusField(0);
    Field(1).CaretAtEnd();
    keyboard.Paste(1, "ab\tc");
    EXPECT_EQ(Field(0).Text(), "c");
    EXPECT_EQ(Field(1).Text(), "ab");
    EXPECT_EQ(seat.beeps, 0);
    keyboard.Paste(7, "x"); // no such field
    EXPECT_EQ(Field(0).Text(), "c");
}

// Every function key, whatever modifiers are held: the fields go into the screen and the host
// gets ESC and the key's two digits, nothing else.
TEST_F(KeyboardTest, FunctionKeysSendEscapeAndTheirNumber) {
    Add(2, 10, 5, 'A');
    Field(0).SetText("abc");
    list.FocusField(0);
    const unsigned modifiers[] = {kShiftNone, kShiftShift, kShiftCtrl, kShiftAlt,
                                  kShiftShift | kShiftCtrl | kShiftAlt};
    for (int number = 1; number <= 12; ++number) {
        for (const unsigned shift : modifiers) {
            SCOPED_TRACE("F" + std::to_string(number) + " modifiers " + std::to_string(shift));
            state.screen.TextPlane.fill('x');
            Focused().Up(kKeyCodeF1 + number - 1, shift);

            const std::string digits = (number < 10 ? "0" : "") + std::to_string(number);
            EXPECT_EQ(Sent(), Payloads{"007\\x1B" + digits});
            EXPECT_EQ(Visible(PlaneAt(2, 10, 5)), Visible(std::string("abc\0\0", 5)));
        }
    }
    EXPECT_EQ(Field(0).Text(), "abc");
    EXPECT_EQ(state.fields.CurrentField, 0);
}

// Enter moves on; the arrows move on release, unless the key pressed just before was '8' or '2'
// (the number pad's arrows with Num Lock on): the first release after such a press only clears
// the guard.
TEST_F(KeyboardTest, EnterAndArrowsMoveUnlessTheArrowGuardHolds) {
    struct Act {
        bool press; // a typed character, else a key release
        int code;
    };
    const auto P = [](int c) { return Act{true, c}; };
    const auto U = [](int c) { return Act{false, c}; };
    struct Case {
        const char* name;
        std::vector<Act> acts;
        int current;
    };
    const Case cases[] = {
        {"up arrow", {U(kKeyCodeUp)}, 0},
        {"down arrow", {U(kKeyCodeDown)}, 2},
        {"down arrow twice wraps to the first", {U(kKeyCodeDown), U(kKeyCodeDown)}, 0},
        {"up arrow twice wraps to the last", {U(kKeyCodeUp), U(kKeyCodeUp)}, 2},
        {"8 then up arrow stays", {P('8'), U(kKeyCodeUp)}, 1},
        {"2 then down arrow stays", {P('2'), U(kKeyCodeDown)}, 1},
        {"the arrow release after that moves", {P('8'), U(kKeyCodeUp), U(kKeyCodeUp)}, 0},
        {"the 8 key's own release clears the guard", {P('8'), U('8'), U(kKeyCodeUp)}, 0},
        {"another character sets no guard", {P('a'), U(kKeyCodeUp)}, 0},
        {"a later press clears the guard", {P('2'), P('a'), U(kKeyCodeDown)}, 2},
        {"enter", {P(kKeyEnter)}, 2},
        {"enter on the last field wraps to the first", {P(kKeyEnter), P(kKeyEnter)}, 0},
        {"enter leaves the guard alone", {P('8'), P(kKeyEnter), U(kKeyCodeUp)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        for (int n = 0; n < 3; ++n)
            Add(2 + 2 * n, 10, 5, 'A');
        list.FocusField(1);
        state.keys.ArrowGuard = 0;

        for (const Act& a : c.acts) {
            if (a.press)
                Focused().Press(static_cast<uint8_t>(a.code));
            else
                Focused().Up(a.code);
        }

        EXPECT_EQ(state.fields.CurrentField, c.current);
        EXPECT_EQ(factory.focused, &Field(c.current));
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(Field(n).Text().find('\r'), std::string::npos) << "Enter is never typed";
    }
    EXPECT_EQ(Sent(), Payloads{});
}

// What each kind lets through, with the beep for a refused key. Numeric fields never mark the
// field as typed into (so they never auto-advance); the other kinds do for every key they take.
TEST_F(KeyboardTest, EachKindLetsThroughItsOwnKeysAndBeepsForTheRest) {
    struct Case {
        const char* name;
        int L;
        char type;
        std::string text;
        int caret; // -1: after the text
        uint8_t key;
        uint8_t result;
        uint16_t typed;
    };
    const uint8_t bs = kKeyBackspace;
    const Case cases[] = {
        {"digit field: a letter", 5, 'N', "12", -1, 'a', 0, 0},
        {"digit field: the decimal separator", 5, 'N', "12", -1, ',', 0, 0},
        {"digit field: a point", 5, 'N', "12", -1, '.', 0, 0},
        {"digit field: a digit", 5, 'N', "12", -1, '5', '5', 1},
        {"digit field: backspace", 5, 'N', "12", -1, bs, bs, 1},
        {"number: a digit", 5, '2', "12", -1, '3', '3', 0},
        {"number: a fourth integer digit", 5, '2', "123", -1, '4', 0, 0},
        {"number: the decimal separator", 5, '2', "123", -1, ',', ',', 0},
        {"number: a point becomes the separator", 5, '2', "123", -1, '.', ',', 0},
        {"number: a second separator within the decimals", 5, '2', "123,4", -1, '.', ',', 0},
        {"number: a third decimal", 5, '2', "123,45", -1, '6', 0, 0},
        {"number: backspace", 5, '2', "123,45", -1, bs, bs, 0},
        {"number: backspace that would join the parts", 5, '2', "123,45", 4, bs, 0, 0},
        {"number: a letter", 5, '2', "12", -1, 'a', 0, 0},
        {"number: a minus sign", 5, '2', "12", -1, '-', 0, 0},
        {"number: a blank", 5, '2', "12", -1, ' ', 0, 0},
        {"text field: a letter", 5, 'A', "", -1, 'a', 'a', 1},
        {"text field: a comma stays a comma", 5, 'A', "", -1, ',', ',', 1},
        {"other field: anything", 5, 'Z', "", -1, '%', '%', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        Add(3, 10, c.L, c.type);
        list.FocusField(0);
        Field(0).SetText(c.text);
        if (c.caret >= 0) Field(0).Select(c.caret, c.caret);
        seat.beeps = 0;

        EXPECT_EQ(Focused().Press(c.key), c.result);

        EXPECT_EQ(seat.beeps, c.result == 0 ? 1 : 0);
        EXPECT_EQ(state.keys.FieldTyped, c.typed);
        if (c.result == 0) {
            EXPECT_EQ(Field(0).Text(), c.text);
        }
    }
    EXPECT_EQ(Sent(), Payloads{});
}

// A held key must not become a burst of screens: a repeated transmit press and every repeated
// release do nothing, while typed characters and Enter repeat.
TEST_F(KeyboardTest, AutoRepeatSendsAndMovesOnlyOnce) {
    Add(2, 10, 5, 'A');
    Add(4, 10, 5, 'A');
    Field(0).SetText("ab");
    list.FocusField(0);
    Field(0).CaretAtEnd();

    EXPECT_EQ(Focused().Press(kKeyEsc), 0);
    EXPECT_EQ(Field(0).Press(kKeyEsc, true), 0);
    EXPECT_EQ(Field(0).Press(kKeyEsc, true), 0);
    EXPECT_EQ(Sent(), Payloads{"007ab        "});
    EXPECT_EQ(Field(0).Text(), "ab");

    list.FocusField(0);
    Focused().Up(kKeyCodeF1 + 4, kShiftNone, true);
    Focused().Up(kKeyCodeDown, kShiftNone, true);
    Focused().Up(kKeyCodeH, kShiftAlt, true);
    EXPECT_EQ(Sent(), Payloads{});
    EXPECT_EQ(state.fields.CurrentField, 0);
    EXPECT_EQ(seat.helpShown, 0);

    Focused().Up(kKeyCodeF1 + 4);
    EXPECT_EQ(Sent(), Payloads{"007\\x1B05"});

    Field(0).CaretAtEnd();
    EXPECT_EQ(Focused().Press('c', true), 'c');
    EXPECT_EQ(Field(0).Text(), "abc");
    EXPECT_EQ(Focused().Press(kKeyEnter, true), 0);
    EXPECT_EQ(state.fields.CurrentField, 1);
}

// Keys reach the host only through a field: with none on the screen (or the one they were
// typed in gone) nothing is sent, nothing beeps and nothing opens.
TEST_F(KeyboardTest, WithoutAFieldNoKeyReachesTheHost) {
    Add(2, 10, 5, 'N');
    list.ExcluiCampos();

    EXPECT_EQ(keyboard.Tecla(0, kKeyEsc), 0);
    EXPECT_EQ(keyboard.Tecla(0, 'a'), 0);
    EXPECT_EQ(keyboard.Tecla(0, kKeyEnter), 0);
    keyboard.Tecla_Up(0, kKeyCodeF1 + 2, kShiftNone);
    keyboard.Tecla_Up(0, kKeyCodeDown, kShiftNone);
    keyboard.Tecla_Up(0, kKeyCodeH, kShiftAlt);

    EXPECT_EQ(Sent(), Payloads{});
    EXPECT_EQ(seat.beeps, 0);
    EXPECT_EQ(seat.helpShown, 0);
    EXPECT_EQ(seat.leaves, 0);
    EXPECT_EQ(state.fields.CurrentField, 0);
}

// Alt+H shows the help and waits, serving events, until the help window closes; then the screen
// is repainted without reloading the fields.
TEST_F(KeyboardTest, AltHWaitsForTheHelpWindowThenRepaints) {
    Add(2, 10, 5, 'A');
    Field(0).SetText("abc"); // nothing under it in the screen: a reload would empty it
    list.FocusField(0);
    std::vector<std::pair<int, int>> seen; // HelpOpen and repaints at each wait
    seat.duringWait = [&](int) { seen.emplace_back(state.keys.HelpOpen, frontEnd.repaints); };

    Focused().Up(kKeyCodeH, kShiftNone);
    Focused().Up(kKeyCodeH, kShiftCtrl);
    EXPECT_EQ(seat.helpShown, 0) << "H without Alt";

    Focused().Up(kKeyCodeH, kShiftAlt);

    EXPECT_EQ(seat.helpShown, 1);
    EXPECT_EQ(seat.waits, 3);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}}));
    EXPECT_EQ(state.keys.HelpOpen, 0);
    EXPECT_EQ(frontEnd.repaints, 1);
    EXPECT_EQ(Field(0).Text(), "abc");
    EXPECT_EQ(Sent(), Payloads{});
}

// Records handled during the wait may replace every field, and Alt+H may come again from a new
// field: one close ends both waits, and the keys go on working with the new fields.
TEST_F(KeyboardTest, AltHWaitSurvivesNewFieldsAndASecondHelp) {
    Add(2, 10, 5, 'A');
    Add(4, 10, 5, 'A');
    list.FocusField(1);
    state.keys.ArrowGuard = 0;
    Focused().Press('8');
    seat.duringWait = [&](int wait) {
        if (wait != 1) return;
        list.ExcluiCampos();
        Add(6, 10, 3, 'A');
        Add(8, 10, 3, 'A');
        list.FocusField(0);
        Focused().Up(kKeyCodeH, kShiftAlt);
    };

    Focused().Up(kKeyCodeH, kShiftAlt);

    EXPECT_EQ(seat.helpShown, 2);
    EXPECT_EQ(seat.waits, 3);
    EXPECT_EQ(state.keys.HelpOpen, 0);
    EXPECT_EQ(frontEnd.repaints, 2);
    EXPECT_EQ(state.keys.ArrowGuard, 0);
    Focused().Up(kKeyCodeDown);
    EXPECT_EQ(state.fields.CurrentField, 1);
    Focused().Up(kKeyCodeF1);
    EXPECT_EQ(Sent(), Payloads{"007\\x1B01"});
}

// The help window may close after the keyboard is gone.
TEST_F(KeyboardTest, HelpClosingAfterTheKeyboardIsGoneIsHarmless) {
    FakeSeat ownSeat(factory);
    ownSeat.closeOnWait = 1;
    auto own = std::make_unique<Keyboard>(KeyboardPartsOf(state), list, editor, transmitter, frontEnd, ownSeat);
    Add(2, 10, 5, 'A');
    own->Tecla_Up(0, kKeyCodeH, kShiftAlt);
    ASSERT_EQ(ownSeat.helpShown, 1);
    own.reset();
    state.keys.HelpOpen = 1;
    ownSeat.close();
    EXPECT_EQ(state.keys.HelpOpen, 1);
}

} // namespace
} // namespace vaz::test
