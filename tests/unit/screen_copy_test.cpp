// Tests of the text a rectangle of the screen copies: blanks, code page 1252, fields and hidden fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fields/FieldList.h"
#include "fields/ScreenCopy.h"
#include "terminal/TerminalState.h"

namespace vaz {
namespace {

// A screen with text written into its cells and fields laid over it.
class ScreenCopyTest : public ::testing::Test {
protected:
    void Write(int row, int col, const std::string& cp1252) {
        for (size_t k = 0; k < cp1252.size(); ++k)
            state->screen.TextPlane[static_cast<size_t>(CellIndex(row, col) + static_cast<int>(k))] =
                static_cast<uint8_t>(cp1252[k]);
    }
    std::string Copy(CellBox box) const { return CopiedText(state->screen, state->fields, fields, box); }

    std::unique_ptr<TerminalState> state = std::make_unique<TerminalState>();
    NullFieldControlFactory factory;
    FieldList fields{state->fields, state->screen, factory};
};

TEST_F(ScreenCopyTest, TheBoxCopiesItsCharactersLineByLine) {
    Write(2, 5, "Pedido: 12345   ");
    Write(3, 5, "Cliente: Jos\xE9 \x80 5");
    Write(4, 5, std::string("a\x01\x1B\x7F", 4) + "b");
    // Row 5 stays empty (zero bytes).
    struct Case {
        const char* name;
        CellBox box;
        std::string text;
    };
    const Case cases[] = {
        {"one word", {2, 13, 2, 17}, "12345"},
        {"blanks ending a line go", {2, 5, 2, 30}, "Pedido: 12345"},
        {"code page 1252 in UTF-8", {3, 5, 3, 22}, "Cliente: José € 5"},
        {"control bytes read as blanks", {4, 5, 4, 9}, "a   b"},
        {"leading blanks stay", {2, 0, 2, 9}, "     Pedid"},
        {"an empty row is an empty line", {4, 5, 5, 9}, "a   b\n"},
        {"rows joined by a newline", {2, 5, 3, 11}, "Pedido:\nCliente"},
        {"one cell", {3, 17, 3, 17}, "\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy(c.box), c.text) << c.name;
}

TEST_F(ScreenCopyTest, CornersInAnyOrderMakeOneBoxOnTheScreen) {
    EXPECT_EQ(BoxBetween({3, 10}, {1, 2}), (CellBox{1, 2, 3, 10}));
    EXPECT_EQ(BoxBetween({1, 10}, {3, 2}), (CellBox{1, 2, 3, 10}));
    EXPECT_EQ(BoxBetween({-4, 90}, {30, -1}), (CellBox{0, 0, 23, 79}));
    EXPECT_TRUE((CellBox{1, 2, 3, 10}).Contains(3, 2));
    EXPECT_FALSE((CellBox{1, 2, 3, 10}).Contains(0, 2));
}

// A field's cells copy what the field shows, not an older text the screen holds; a hidden
// field's cells copy blanks, also where the screen holds the secret, and so do the cells its
// text ran on into.
TEST_F(ScreenCopyTest, FieldsCopyTheirTextAndHiddenFieldsNothing) {
    Write(6, 0, "Usuario: stale     Senha: s3gr3d0xyz fim");
    fields.CriaCampos(6, 9, 6, 'A', '0', '0', 0);  // user: cells 9-14
    fields.CriaCampos(6, 26, 6, 'A', '1', '0', 0); // password: cells 26-31, its text runs on
    fields.Control(0)->SetText("maria");
    fields.Control(1)->SetText("s3gr3d0xyz");
    const std::string line = Copy({6, 0, 6, 79});
    EXPECT_EQ(line, "Usuario: maria     Senha:            fim");
    EXPECT_EQ(line.find("s3g"), std::string::npos);
    EXPECT_EQ(line.find("xyz"), std::string::npos);
    EXPECT_EQ(Copy({6, 27, 6, 28}), "");

    // No character of the secret that the rest of the line lacks comes out, whatever the box.
    for (int left = 0; left < 40; ++left)
        for (int right = left; right < 40; ++right)
            ASSERT_EQ(Copy({6, left, 6, right}).find_first_of("30dxyz"), std::string::npos)
                << left << "-" << right;
}

} // namespace
} // namespace vaz
