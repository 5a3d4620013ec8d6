// Tests of the field list: creation from descriptors, the numeric layout, the cell map, removal,
// the reload from the screen and the focus.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "fields/FieldList.h"
#include "terminal/TerminalState.h"

namespace vaz {
namespace {

// Hands out controls that keep their text, and logs the order in which they are released.
class LoggingFactory : public FieldControlFactory {
public:
    class Control final : public FieldControl {
    public:
        Control(const FieldControlParams& params, LoggingFactory& owner) : params_(params), owner_(owner) {}
        void SetText(const std::string& t) override { text = t; }
        std::string Text() const override { return text; }
        void SetFocus() override { owner_.focused.push_back(params_.number); }
        void Attach(FieldEvents e) override { events = std::move(e); }
        const FieldControlParams& Params() const override { return params_; }
        std::optional<CellPosition> FirstCell() const override { return std::nullopt; }
        void Release() override {
            owner_.released.push_back(params_.number);
            delete this;
        }
        std::string text;
        FieldEvents events;

    private:
        ~Control() override = default;
        FieldControlParams params_;
        LoggingFactory& owner_;
    };

    FieldControlPtr Create(const FieldControlParams& params) override {
        created.push_back(params);
        return FieldControlPtr(new Control(params, *this));
    }

    std::vector<FieldControlParams> created;
    std::vector<int> released;
    std::vector<int> focused;
};

// The seven descriptor bytes for a field, encoded as the host sends them.
std::vector<uint8_t> Descriptor(int row, int col, int length, char type, char hidden = '0',
                                char advance = '0') {
    return {static_cast<uint8_t>(row + 32),
            static_cast<uint8_t>(col + 32),
            static_cast<uint8_t>(length + 31),
            static_cast<uint8_t>(type),
            static_cast<uint8_t>(hidden),
            static_cast<uint8_t>(advance),
            0x20};
}

class FieldListTest : public ::testing::Test {
protected:
    void Add(int row, int col, int length, char type, char hidden = '0', char advance = '0') {
        list.CriaCampos(Descriptor(row, col, length, type, hidden, advance).data());
    }
    LoggingFactory::Control& ControlOf(int n) {
        return *static_cast<LoggingFactory::Control*>(list.Control(n));
    }
    // The cells of the map that name field n.
    std::vector<int> CellsOf(int n) const {
        std::vector<int> cells;
        for (int c = 0; c < kCells; ++c)
            if (state.fields.FieldCellMap[static_cast<size_t>(c)] == n) cells.push_back(c);
        return cells;
    }
    static std::vector<int> Run(int first, int count) {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(first + i);
        return v;
    }
    void PutText(int row, int col, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            state.screen.TextPlane[static_cast<size_t>(CellIndex(row, col)) + i] =
                static_cast<uint8_t>(text[i]);
    }

    std::unique_ptr<TerminalState> holder = std::make_unique<TerminalState>();
    TerminalState& state = *holder;
    LoggingFactory factory;
    FieldList list{state.fields, state.screen, factory};
};

TEST_F(FieldListTest, TextDescriptorCreatesAFieldOverItsCells) {
    const uint8_t program[] = {0x1D, 0x25, 0x2A, 0x29, 'A', '0', '0', 0x20};
    list.CriaCampos(program + 1);

    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(factory.created.size(), 1u);
    const FieldControlParams& params = factory.created[0];
    EXPECT_EQ(params.number, 0);
    EXPECT_EQ(params.row, 5);
    EXPECT_EQ(params.column, 10);
    EXPECT_EQ(params.widthCells, 10);
    EXPECT_EQ(params.maxLength, 10);
    EXPECT_FALSE(params.hidden);
    const FieldEntry& e = list.Entry(0);
    EXPECT_EQ(e.TypeCode, 'A');
    EXPECT_EQ(e.AutoAdvance, '0');
    EXPECT_EQ(e.L, 10);
    EXPECT_EQ(e.Kind(), FieldKind::Text);
    EXPECT_EQ(CellsOf(0), Run(CellIndex(5, 10), 10));
    EXPECT_EQ(state.fields.FieldCellMap[static_cast<size_t>(CellIndex(5, 9))], kNoField);
    EXPECT_EQ(state.fields.FieldCellMap[static_cast<size_t>(CellIndex(5, 20))], kNoField);
}

// The numeric layout for each length and number of decimals, and the other kinds' plain layout.
TEST(FieldLayoutTable, WidthMaximumLengthAndMaskByKind) {
    struct Case {
        int L;
        char type;
        FieldKind kind;
        int I, D, W, M;
        std::string mask;
    };
    const Case cases[] = {
        {4, '0', FieldKind::Numeric, 4, 0, 5, 4, ",0"},
        {7, '0', FieldKind::Numeric, 7, 0, 9, 7, ",0"},
        {10, '2', FieldKind::Numeric, 8, 2, 13, 11, ",0.00"},
        {5, '2', FieldKind::Numeric, 3, 2, 6, 6, ",0.00"},
        {2, '2', FieldKind::Numeric, 0, 2, 2, 3, ",0.00"},
        {13, '3', FieldKind::Numeric, 10, 3, 17, 14, ",0.000"},
        {1, '0', FieldKind::Numeric, 1, 0, 1, 1, ",0"},
        {12, '9', FieldKind::Numeric, 3, 9, 13, 13, ",0.000000000"},
        {8, 'N', FieldKind::Digit, 0, 0, 8, 8, ""},
        {8, 'n', FieldKind::Digit, 0, 0, 8, 8, ""},
        {6, 'a', FieldKind::Text, 0, 0, 6, 6, ""},
        {6, 'X', FieldKind::Text, 0, 0, 6, 6, ""},
        {6, 'x', FieldKind::Text, 0, 0, 6, 6, ""},
        {6, 'Z', FieldKind::Other, 0, 0, 6, 6, ""},
        {6, '#', FieldKind::Other, 0, 0, 6, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("L=") + std::to_string(c.L) + " type " + c.type);
        auto state = std::make_unique<TerminalState>();
        LoggingFactory factory;
        FieldList list(state->fields, state->screen, factory);
        list.CriaCampos(Descriptor(3, 0, c.L, c.type).data());

        ASSERT_EQ(factory.created.size(), 1u);
        EXPECT_EQ(factory.created[0].widthCells, c.W);
        EXPECT_EQ(factory.created[0].maxLength, c.M);
        const FieldEntry& e = list.Entry(0);
        EXPECT_EQ(e.Kind(), c.kind);
        EXPECT_EQ(e.TypeCode, static_cast<uint8_t>(std::toupper(c.type)));
        EXPECT_EQ(e.L, c.L);
        if (c.kind == FieldKind::Numeric) {
            EXPECT_EQ(e.I, c.I);
            EXPECT_EQ(e.D, c.D);
            EXPECT_EQ(e.FormatMask, c.mask);
        }
        int marked = 0;
        for (int cell = 0; cell < kCells; ++cell)
            if (state->fields.FieldCellMap[static_cast<size_t>(cell)] == 0) {
                EXPECT_EQ(cell, CellIndex(3, 0) + marked) << "cells are one consecutive run";
                ++marked;
            }
        EXPECT_EQ(marked, c.W);
    }
}

TEST_F(FieldListTest, FieldsAreNumberedInDescriptorOrderWithTheirFlags) {
    Add(10, 0, 3, 'A', '1', '1');
    Add(2, 0, 3, 'N', '0', '0');
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(factory.created[0].number, 0);
    EXPECT_TRUE(factory.created[0].hidden);
    EXPECT_EQ(list.Entry(0).AutoAdvance, '1');
    EXPECT_EQ(factory.created[1].number, 1);
    EXPECT_FALSE(factory.created[1].hidden);
    EXPECT_EQ(CellsOf(1), Run(CellIndex(2, 0), 3));
}

// A descriptor whose first cell lies inside an existing field creates nothing: that field is
// emptied and becomes the current one.
TEST_F(FieldListTest, DescriptorInsideAnEarlierFieldEmptiesItAndMakesItCurrent) {
    Add(2, 10, 5, 'A');
    Add(3, 0, 4, 'N');
    ControlOf(0).text = "abc";
    ControlOf(1).text = "12";

    struct Case {
        int row, col, field;
    };
    for (const Case c : {Case{2, 12, 0}, Case{2, 14, 0}, Case{3, 3, 1}}) {
        SCOPED_TRACE(c.col);
        state.fields.CurrentField = -1;
        Add(c.row, c.col, 8, '2');
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(factory.created.size(), 2u);
        EXPECT_EQ(state.fields.CurrentField, c.field);
        EXPECT_EQ(ControlOf(c.field).text, "");
    }
    EXPECT_EQ(CellsOf(0), Run(CellIndex(2, 10), 5)) << "the cell map is unchanged";
    EXPECT_EQ(list.Entry(0).TypeCode, 'A');

    Add(2, 15, 2, 'A'); // just past field 0: a new field
    EXPECT_EQ(list.Count(), 3);

    // A column of 80 or more is found through the cell index: row 2, column 82 is the cell of
    // row 3, column 2, inside field 1.
    ControlOf(1).text = "34";
    Add(2, 82, 3, 'A');
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(state.fields.CurrentField, 1);
    EXPECT_EQ(ControlOf(1).text, "");
}

TEST_F(FieldListTest, ExcluiCamposReleasesInOrderAndResetsTheMap) {
    Add(0, 0, 3, 'A');
    Add(1, 0, 5, '2');
    Add(2, 0, 2, 'N');
    list.FocusField(2);
    list.ExcluiCampos();

    EXPECT_EQ(factory.released, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(state.fields.CurrentField, 0);
    for (int c = 0; c < kCells; ++c)
        ASSERT_EQ(state.fields.FieldCellMap[static_cast<size_t>(c)], kNoField) << c;
    EXPECT_EQ(list.Control(0), nullptr);

    // The numbers start again at 0 and a reused slot takes the new field's kind.
    Add(5, 5, 4, 'A');
    EXPECT_EQ(factory.created.back().number, 0);
    EXPECT_EQ(list.Entry(0).Kind(), FieldKind::Text);
}

// What the host must not send: none of it may write past a buffer or crash.
TEST_F(FieldListTest, OutOfRangeDescriptorsStayInsideTheBuffers) {
    struct Case {
        const char* what;
        std::vector<uint8_t> descriptor;
        int count;              // fields afterwards
        std::vector<int> cells; // cells of field 0
        int width, maxLength;
    };
    const Case cases[] = {
        {"runs past the last cell", Descriptor(23, 75, 10, 'A'), 1, Run(1915, 5), 10, 10},
        {"wraps into the next row", Descriptor(0, 78, 4, 'A'), 1, Run(78, 4), 4, 4},
        {"numeric past the last cell", Descriptor(23, 79, 224, '0'), 1, {1919}, 298, 224},
        {"row below the screen", Descriptor(24, 0, 5, 'A'), 1, {}, 5, 5},
        {"row 223", {0xFF, 0x20, 0x24, 'A', '0', '0', 0x20}, 1, {}, 5, 5},
        {"column past 79 counts on into the next row", Descriptor(0, 83, 5, 'A'), 1, Run(83, 5), 5, 5},
        {"column past 79 beyond the last cell", Descriptor(23, 80, 5, 'A'), 1, {}, 5, 5},
        {"row byte below 0x20", {0x01, 0x20, 0x24, 'A', '0', '0', 0x20}, 1, {}, 5, 5},
        {"D greater than L", Descriptor(0, 0, 2, '5'), 1, Run(0, 2), 2, 3},
        {"length byte below the range", {0x20, 0x20, 0x05, 'A', '0', '0', 0x20}, 1, {}, 0, 0},
        {"numeric of length 0", {0x20, 0x20, 0x1F, '0', '0', '0', 0x20}, 1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.ExcluiCampos();
        factory.created.clear();
        list.CriaCampos(c.descriptor.data());
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(CellsOf(0), c.cells);
        ASSERT_EQ(factory.created.size(), 1u);
        EXPECT_EQ(factory.created[0].widthCells, c.width);
        EXPECT_EQ(factory.created[0].maxLength, c.maxLength);
    }
    // D > L is taken as a field of decimals only.
    list.ExcluiCampos();
    Add(0, 0, 2, '5');
    EXPECT_EQ(list.Entry(0).D, 2);
    EXPECT_EQ(list.Entry(0).I, 0);
    EXPECT_EQ(list.Entry(0).FormatMask, ",0.00");
}

// A screen holds 100 fields; descriptors after that create nothing, but one that starts inside
// an existing field still empties it.
TEST_F(FieldListTest, TheHundredAndFirstFieldIsNotCreated) {
    for (int n = 0; n < 100; ++n)
        Add(n / 10, (n % 10) * 2, 1, 'A');
    ASSERT_EQ(list.Count(), 100);

    Add(20, 0, 3, 'A');
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(factory.created.size(), 100u);
    EXPECT_EQ(state.fields.FieldCellMap[static_cast<size_t>(CellIndex(20, 0))], kNoField);

    ControlOf(99).text = "z";
    Add(9, 18, 3, 'A');
    EXPECT_EQ(state.fields.CurrentField, 99);
    EXPECT_EQ(ControlOf(99).text, "");

    list.ExcluiCampos();
    EXPECT_EQ(factory.released.size(), 100u);
}

// Mode 'T': every field takes the characters under it that its kind accepts; numbers are then
// formatted. Characters outside the fields go nowhere.
TEST_F(FieldListTest, ReloadTakesTheCharactersEachKindAccepts) {
    struct Case {
        int length;
        char type;
        std::string screen;
        std::string text;
    };
    const Case cases[] = {
        {10, '2', "1.234,5", "1.234,50"},
        {10, '2', "12,5", "12,50"},
        {10, '2', "0,00", ""},
        {10, '2', "ab", ""},
        {4, '0', "1234", "1.234"},
        {5, '2', "1,005", "1,01"},
        {8, 'N', "12-34", "1234"},
        {8, 'n', "A1B2", "12"},
        {8, 'A', "ab c-1", "ab c-1"},
        {8, 'X', "x", "x"},
        {8, 'Q', "keep me", ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        Add(row, 2, c.length, c.type);
        PutText(row, 2, c.screen);
        ControlOf(row).text = "old";
        ++row;
    }
    PutText(row, 0, "outside");
    state.screen.TextPlane[0] = '9'; // left of field 0

    list.ReloadFromScreen();
    for (int n = 0; n < row; ++n)
        EXPECT_EQ(ControlOf(n).text, cases[n].text) << "field " << n << " over \"" << cases[n].screen << '"';
}

// An empty cell inside a field adds nothing; a field's text comes from its own cells only, in
// order, also where it runs on into the next row.
TEST_F(FieldListTest, ReloadReadsCellsInOrderAcrossTheRowEnd) {
    Add(0, 77, 6, 'A');
    PutText(0, 77, "ab");
    PutText(1, 1, "cd");
    PutText(1, 4, "z"); // past the field
    list.ReloadFromScreen();
    EXPECT_EQ(ControlOf(0).text, "abcd");
}

// A later field that starts before an earlier one takes the cells they share: each field reads
// the cells the map gives it, and no other.
TEST_F(FieldListTest, ReloadGivesSharedCellsToTheFieldThatTookThemLast) {
    Add(2, 10, 6, 'A');
    Add(2, 5, 8, 'A');
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(CellsOf(1), Run(CellIndex(2, 5), 8));
    ASSERT_EQ(CellsOf(0), Run(CellIndex(2, 13), 3));
    PutText(2, 5, "abcdefghijk");
    list.ReloadFromScreen();
    EXPECT_EQ(ControlOf(0).text, "ijk");
    EXPECT_EQ(ControlOf(1).text, "abcdefgh");
}

TEST_F(FieldListTest, FocusFieldFocusesExistingFieldsOnly) {
    std::vector<int> entered;
    FieldEvents events;
    events.Entrada = [&](int n) { entered.push_back(n); };
    list.SetEvents(events);
    Add(0, 0, 3, 'A');
    Add(1, 0, 3, 'A');
    Add(2, 0, 3, 'A');
    ControlOf(1).events.Entrada(1);
    EXPECT_EQ(entered, (std::vector<int>{1})) << "the handlers are attached at creation";

    list.FocusField(2);
    EXPECT_EQ(factory.focused, (std::vector<int>{2}));
    EXPECT_EQ(state.fields.CurrentField, 2);
    for (int n : {-1, 3, 100}) {
        list.FocusField(n);
        EXPECT_EQ(factory.focused.size(), 1u) << n;
        EXPECT_EQ(state.fields.CurrentField, 2);
    }
}

TEST(NullFieldControls, KeepTextAndReportFocus) {
    NullFieldControlFactory factory;
    int entered = -1;
    FieldControlPtr control = factory.Create(FieldControlParams{4, 2, 3, 5, 5, false});
    FieldEvents events;
    events.Entrada = [&](int n) { entered = n; };
    control->Attach(events);
    control->SetText("xyz");
    EXPECT_EQ(control->Text(), "xyz");
    control->SetFocus();
    EXPECT_EQ(entered, 4);
    EXPECT_EQ(control->FirstCell(), (CellPosition{2, 3}));
    EXPECT_EQ(factory.Create(FieldControlParams{0, 24, 0, 1, 1, false})->FirstCell(), std::nullopt);
}

} // namespace
} // namespace vaz
