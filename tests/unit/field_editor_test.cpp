// Tests of field editing: the numeric editing rule, numeric entry and exit with the copy into the
// screen, moving between fields, auto-advance, the screen mirror and text that arrives without
// a key press.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fields/FieldEditor.h"
#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "support/FakeFieldControls.h"
#include "support/GoldenTrace.h"
#include "terminal/StateParts.h"

namespace vaz::test {
namespace {

// A field list of fake controls whose focus and change events reach the editor, as the window's
// controls' do.
class FieldEditorTest : public ::testing::Test {
protected:
    FieldEditorTest() {
        FieldEvents events;
        events.Entrada = [this](int n) { editor.Entrada(n); };
        events.Saida = [this](int n) { editor.Saida(n); };
        events.Change = [this](int n) { editor.Change(n); };
        list.SetEvents(events);
    }

    void Add(int row, int col, int length, char type, char hidden = '0', char advance = '0') {
        AddField(list, row, col, length, type, hidden, advance);
    }
    FakeFieldFactory::Control& Field(int n) { return FakeField(list, n); }
    void FillPlane(char c) { state.screen.TextPlane.fill(static_cast<uint8_t>(c)); }
    std::string PlaneAt(int row, int col, int cells) const {
        const auto first = state.screen.TextPlane.begin() + CellIndex(row, col);
        return std::string(first, first + cells);
    }

    std::unique_ptr<TerminalState> holder = std::make_unique<TerminalState>();
    TerminalState& state = *holder;
    FakeFieldFactory factory;
    FieldList list{state.fields, state.screen, factory};
    FieldEditor editor{EditorPartsOf(state), list};
};

// The numeric rule judges the text as the key would leave it; the field itself is not changed.
TEST_F(FieldEditorTest, EditaCampoJudgesTheTextAsTheKeyWouldLeaveIt) {
    struct Case {
        const char* name;
        int L;
        char type;
        std::string text;
        int start, end;
        uint8_t key;
        bool accepted;
    };
    const uint8_t bs = kKeyBackspace;
    const Case cases[] = {
        {"fourth integer digit", 5, '2', "123", 3, 3, '4', false},
        {"third integer digit", 5, '2', "12", 2, 2, '3', true},
        {"separator after the integers", 5, '2', "123", 3, 3, ',', true},
        {"third decimal", 5, '2', "123,45", 6, 6, '6', false},
        {"second decimal", 5, '2', "123,4", 5, 5, '5', true},
        {"second separator while the decimals allow it", 5, '2', "123,4", 5, 5, ',', true},
        {"second separator past the decimals", 5, '2', "123,45", 6, 6, ',', false},
        {"digit before the separator pushes the integers over", 5, '2', "123,4", 0, 0, '9', false},
        {"typing over a selected digit", 5, '2', "123", 1, 2, '9', true},
        {"typing over the whole text", 5, '2', "123,45", 0, 6, '7', true},
        {"typing over the separator joins the parts", 5, '2', "123,45", 3, 4, '6', false},
        {"backspace before the caret", 5, '2', "12,45", 2, 2, bs, true},
        {"backspace over the separator joins the parts", 5, '2', "123,45", 4, 4, bs, false},
        {"backspace deletes the selection only", 5, '2', "123,45", 3, 4, bs, false},
        {"backspace over a selection that keeps it fitting", 5, '2', "123,45", 4, 6, bs, true},
        {"backspace at the start deletes nothing", 5, '2', "1234", 0, 0, bs, false},
        {"backspace at the start of a fitting text", 5, '2', "123", 0, 0, bs, true},
        {"no integer digits: a digit first is refused", 2, '2', "", 0, 0, '5', false},
        {"no integer digits: the separator first", 2, '2', "", 0, 0, ',', true},
        {"no integer digits: decimals after the separator", 2, '2', ",5", 2, 2, '0', true},
        {"no decimals: fourth digit of four", 4, '0', "123", 3, 3, '4', true},
        {"no decimals: fifth digit of four", 4, '0', "1234", 4, 4, '5', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        Add(3, 10, c.L, c.type);
        Field(0).SetText(c.text);
        Field(0).Select(c.start, c.end);

        EXPECT_EQ(editor.Edita_Campo(0, c.key), c.accepted);
        EXPECT_EQ(Field(0).Text(), c.text);
    }
}

TEST_F(FieldEditorTest, EntradaMakesTheFieldCurrentAndShowsANumbersEditingText) {
    struct Case {
        int L;
        char type;
        std::string shown;
        std::string editing;
    };
    const Case cases[] = {
        {10, '2', "1.234,50", "1234,50"},
        {10, '2', "1.234,00", "1234"},
        {10, '2', "", ""},
        {7, '0', "1.234.567", "1234567"},
        {8, 'A', "1.234,50", "1.234,50"},
        {8, 'N', "12", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " type " + c.type);
        list.ExcluiCampos();
        Add(2, 0, 3, 'A');
        Add(4, 10, c.L, c.type);
        Field(1).SetText(c.shown);
        state.keys.FieldTyped = 1;

        editor.Entrada(1);

        EXPECT_EQ(state.fields.CurrentField, 1);
        EXPECT_EQ(state.keys.FieldTyped, 0);
        EXPECT_EQ(Field(1).Text(), c.editing);
    }
}

// Leaving formats a number and writes exactly the text's bytes under the field; the cells after
// the text keep what they held, and CurrentField stays.
TEST_F(FieldEditorTest, SaidaFormatsANumberAndWritesTheTextIntoTheScreen) {
    struct Case {
        const char* name;
        int L;
        char type;
        char hidden;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"number formatted", 10, '2', '0', "1234,5", "1.234,50"},
        {"number with a second separator", 10, '2', '0', "12,3,4", "12,34"},
        {"zero shows empty", 10, '2', '0', "0,00", ""},
        {"empty number", 10, '2', '0', "", ""},
        {"whole number", 7, '0', '0', "1234567", "1.234.567"},
        {"text as it is", 6, 'A', '0', "ab", "ab"},
        {"hidden field with its real characters", 6, 'X', '1', "senha", "senha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        Add(5, 10, c.L, c.type, c.hidden);
        Add(7, 0, 3, 'A');
        Field(0).SetText(c.text);
        FillPlane('x');
        state.fields.CurrentField = 1;

        editor.Saida(0);

        EXPECT_EQ(Field(0).Text(), c.shown);
        const int cells = static_cast<int>(c.shown.size());
        EXPECT_EQ(PlaneAt(5, 10, 20), c.shown + std::string(static_cast<size_t>(20 - cells), 'x'));
        EXPECT_EQ(PlaneAt(5, 9, 1), "x");
        EXPECT_EQ(state.fields.CurrentField, 1);
    }
}

// Entering and leaving again gives the same texts: the round trip loses no digit.
TEST_F(FieldEditorTest, NumberRoundTripsBetweenItsTwoTexts) {
    Add(5, 10, 10, '2');
    Field(0).SetText("1.234,50");
    editor.Entrada(0);
    EXPECT_EQ(Field(0).Text(), "1234,50");
    editor.Saida(0);
    EXPECT_EQ(Field(0).Text(), "1.234,50");
    EXPECT_EQ(PlaneAt(5, 10, 8), "1.234,50");
}

// A field whose text runs past the last cell writes up to the last cell and no further (a text
// the program set may be longer than the field's cells).
TEST_F(FieldEditorTest, TextsRunningPastTheLastCellStopThere) {
    Add(23, 77, 3, 'A');
    Add(23, 75, 2, 'A');
    Field(0).SetText("ABCDEFGH");
    Field(1).SetText("12");
    FillPlane('x');

    editor.Saida(0);
    EXPECT_EQ(PlaneAt(23, 74, 6), "xxxABC");

    FillPlane('x');
    editor.SalvaCampos();
    EXPECT_EQ(PlaneAt(23, 74, 6), "x12ABC");
}

// A field at column 80 or more starts at its cell index, in the row below: leaving it and
// saving the fields write there.
TEST_F(FieldEditorTest, AFieldPastColumn79WritesFromItsCellIndex) {
    Add(4, 85, 3, 'A');
    Field(0).SetText("abc");
    FillPlane('x');
    editor.Saida(0);
    EXPECT_EQ(PlaneAt(5, 4, 5), "xabcx");

    Field(0).SetText("d");
    editor.SalvaCampos();
    EXPECT_EQ(PlaneAt(5, 4, 5), "xd" + std::string(2, '\0') + "x");
}

TEST_F(FieldEditorTest, SalvaCamposZeroesEachFieldsCellsThenCopiesItsText) {
    Add(2, 10, 5, 'A');        // W = 5
    Add(4, 10, 10, '2');       // W = 13
    Add(6, 10, 4, 'X', '1');   // hidden, W = 4
    Add(30, 0, 4, 'A');        // off the grid: no cell of its own
    Field(0).SetText("AB");
    Field(1).SetText("1.234,50");
    Field(2).SetText("pw");
    Field(3).SetText("zz");
    FillPlane('x');

    editor.SalvaCampos();

    const std::string zero(1, '\0');
    EXPECT_EQ(Visible(PlaneAt(2, 9, 7)), Visible("xAB" + zero + zero + zero + "x"));
    EXPECT_EQ(Visible(PlaneAt(4, 9, 15)), Visible("x1.234,50" + std::string(5, '\0') + "x"));
    EXPECT_EQ(Visible(PlaneAt(6, 9, 6)), Visible("xpw" + zero + zero + "x"));
    EXPECT_EQ(PlaneAt(0, 0, 4), "xxxx");
    EXPECT_EQ(Field(1).Text(), "1.234,50") << "no formatting here";
}

// The order is the descriptor order, whatever the screen positions: field 0 lies lowest.
TEST_F(FieldEditorTest, AntCampoAndPxmoCampoWrapRoundAndSelectTheWholeText) {
    struct Case {
        int count;
        int from;
        bool next;
        int to;
    };
    const Case cases[] = {
        {3, 0, true, 1}, {3, 1, true, 2}, {3, 2, true, 0}, {3, 2, false, 1}, {3, 1, false, 0},
        {3, 0, false, 2}, {1, 0, true, 0}, {1, 0, false, 0},
    };
    const int rows[] = {10, 2, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " fields, from " + std::to_string(c.from) +
                     (c.next ? " next" : " previous"));
        list.ExcluiCampos();
        for (int n = 0; n < c.count; ++n) {
            Add(rows[n], 0, 5, 'A');
            Field(n).SetText("abc");
        }
        list.FocusField(c.from);
        Field(c.from).CaretAtEnd();

        if (c.next)
            editor.PxmoCampo();
        else
            editor.AntCampo();

        EXPECT_EQ(state.fields.CurrentField, c.to);
        EXPECT_EQ(factory.focused, &Field(c.to));
        EXPECT_EQ(Field(c.to).Selection().start, 0);
        EXPECT_EQ(Field(c.to).Selection().end, 3);
    }
}

TEST_F(FieldEditorTest, MovingWithoutFieldsDoesNothing) {
    editor.PxmoCampo();
    editor.AntCampo();
    EXPECT_EQ(state.fields.CurrentField, 0);
    EXPECT_EQ(factory.focused, nullptr);
}

// Leaving a number on the way to the next field shows it formatted in the field and the screen.
TEST_F(FieldEditorTest, MovingOnLeavesTheNumberFormatted) {
    Add(2, 10, 10, '2');
    Add(4, 10, 3, 'A');
    list.FocusField(0);
    Field(0).SetText("1234,5");

    editor.PxmoCampo();

    EXPECT_EQ(Field(0).Text(), "1.234,50");
    EXPECT_EQ(PlaneAt(2, 10, 8), "1.234,50");
    EXPECT_EQ(state.fields.CurrentField, 1);
}

// A text change hands the focus on when the current field was typed into, auto-advances and is
// full, whichever field reported the change.
TEST_F(FieldEditorTest, ChangeAdvancesOnlyAFullTypedAutoAdvanceField) {
    struct Case {
        const char* name;
        char type;
        int L;
        char advance;
        uint16_t typed;
        int changed; // the field whose text is set
        std::string text;
        int current;
    };
    const Case cases[] = {
        {"full text field", 'A', 3, '1', 1, 0, "abc", 1},
        {"not yet full", 'A', 3, '1', 1, 0, "ab", 0},
        {"no auto-advance", 'A', 3, '0', 1, 0, "abc", 0},
        {"not typed into", 'A', 3, '1', 0, 0, "abc", 0},
        {"full digit field", 'N', 2, '1', 1, 0, "12", 1},
        {"another field reports the change", 'A', 3, '1', 1, 2, "z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        Add(2, 0, c.L, c.type, '0', c.advance);
        Add(4, 0, 5, 'A');
        Add(6, 0, 5, 'A');
        list.FocusField(0);
        if (c.changed != 0) Field(0).SetText(std::string(static_cast<size_t>(c.L), 'a'));
        state.keys.FieldTyped = c.typed;

        Field(c.changed).SetText(c.text);

        EXPECT_EQ(state.fields.CurrentField, c.current);
        EXPECT_EQ(factory.focused, &Field(c.current));
    }
}

// Text that arrives without a key press (a paste) meets the typing rules of the field's kind;
// taking text away is always allowed.
TEST_F(FieldEditorTest, AceitaTextoAppliesTheKindsRules) {
    struct Case {
        const char* name;
        int L;
        char type;
        std::string before, after;
        bool accepted;
    };
    const Case cases[] = {
        {"digits into a digit field", 5, 'N', "12", "1234", true},
        {"letters into a digit field", 5, 'N', "12", "12ab", false},
        {"a separator into a digit field", 5, 'N', "12", "1,2", false},
        {"a number within the limits", 5, '2', "", "123,45", true},
        {"too many integer digits", 5, '2', "12", "12345", false},
        {"too many decimals", 5, '2', "1", "1,234", false},
        {"a letter into a number", 5, '2', "12", "1x2", false},
        {"a thousands separator into a number", 5, '2', "", "1.234", false},
        {"a selection replaced by a fitting part", 5, '2', "123", "1,5", true},
        {"removal from a number", 5, '2', "123,45", "", true},
        {"removal that leaves a number over its limits", 5, '2', "123,45", "12345", true},
        {"removal from a digit field", 5, 'N', "123", "13", true},
        {"anything printable into a text field", 8, 'A', "ab", "a,.- b!", true},
        {"a control character into a text field", 8, 'A', "ab", "a\tb", false},
        {"anything printable into an other field", 8, 'Z', "", "x!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ExcluiCampos();
        Add(3, 0, c.L, c.type);
        EXPECT_EQ(editor.AcceptsText(0, c.before, c.after), c.accepted);
    }
    EXPECT_FALSE(editor.AcceptsText(1, "", "1")) << "no such field";
}

} // namespace
} // namespace vaz::test
