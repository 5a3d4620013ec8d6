// Tests of the byte-buffer operations, the screen programs and the screen stack.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/BufferOps.h"
#include "screen/ScreenPrograms.h"
#include "support/CoreHarness.h"
#include "support/ScreenTraceChecks.h"

namespace vaz::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies every character of the string into a byte vector; the length comes from the string, so
// embedded zero bytes are kept.
Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Each case starts from an 8-byte destination and checks its bytes and the returned count. For
// example, in "cat cut at the end" the content is the 6 bytes "abcdef", so only 2 of the 3 source
// bytes fit: "abcdefXY", written 2.
TEST(BufferOps, StayInsideTheirBuffersAndHonourTheCount) {
    struct Case {
        const char* name;
        std::string before; // destination, 8 bytes
        int op;             // 0 clear, 1 move, 2 cat
        std::string source;
        int n;
        std::string after;
        size_t written;
    };
    // A single zero byte, built with the count constructor because a "\0" literal turned into a
    // std::string gives an empty string.
    const std::string z(1, '\0');
    const Case cases[] = {
        {"clear 3", "abcdefgh", 0, "", 3, z + z + z + "defgh", 3},
        {"clear 0 does nothing", "abcdefgh", 0, "", 0, "abcdefgh", 0},
        {"clear negative does nothing", "abcdefgh", 0, "", -5, "abcdefgh", 0},
        {"clear past the end stops at it", "abcdefgh", 0, "", 50, std::string(8, '\0'), 8},
        {"move 3", "abcdefgh", 1, "XYZW", 3, "XYZdefgh", 3},
        {"move negative does nothing", "abcdefgh", 1, "XYZW", -1, "abcdefgh", 0},
        {"move cut to the source", "abcdefgh", 1, "XY", 6, "XYcdefgh", 2},
        {"move cut to the destination", "abcdefgh", 1, "123456789", 9, "12345678", 8},
        {"cat after a two-byte content", "ab" + std::string(6, '\0'), 2, "XYZ", 3, "abXYZ" + z + z + z, 3},
        {"cat onto an empty buffer", std::string(8, '\0'), 2, "XY", 2, "XY" + std::string(6, '\0'), 2},
        {"cat cut at the end", "abcdef" + z + z, 2, "XYZ", 3, "abcdefXY", 2},
        {"cat onto a full buffer writes nothing", "abcdefgh", 2, "XYZ", 3, "abcdefgh", 0},
        {"cat 0 does nothing", "ab" + std::string(6, '\0'), 2, "XYZ", 0, "ab" + std::string(6, '\0'), 0},
    };
    // Each case uses fresh memory, so no case sees bytes left by another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer sits between two guards that no operation may touch.
        std::array<uint8_t, 12> memory;
        // Every byte starts as 0xEE. The copy below overwrites only indices 2 to 9, so indices 0,
        // 1, 10 and 11 keep the guard value that an overrun would change.
        memory.fill(0xEE);
        std::copy(c.before.begin(), c.before.end(), memory.begin() + 2);
        // The operations see only these eight bytes, and the guards lie just outside them.
        std::span<uint8_t> buffer(memory.data() + 2, 8);
        const Bytes source = B(c.source);
        size_t written = 0;
        // Any op other than 0 or 1 runs BufCat.
        switch (c.op) {
        case 0:
            written = BufClear(buffer, c.n);
            break;
        case 1:
            written = BufMove(buffer, source, c.n);
            break;
        default:
            written = BufCat(buffer, source, c.n);
            break;
        }
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.after);
        EXPECT_EQ(written, c.written);
        // Checks the two guard bytes before the buffer and the two after it.
        EXPECT_EQ(memory[0], 0xEE);
        EXPECT_EQ(memory[1], 0xEE);
        EXPECT_EQ(memory[10], 0xEE);
        EXPECT_EQ(memory[11], 0xEE);
    }
}

// A descriptor for (row, column), length and type, shown, no auto-advance, reserved 1.
std::string Descriptor(int row, int column, int length, char type) {
    // Each number is stored as a printable byte: row and column plus 32, length plus 31. Row 1,
    // column 7, length 10 gives '!', '\'' and ')', and the four fixed bytes make seven bytes per
    // descriptor.
    return std::string{char(row + 32), char(column + 32), char(length + 31), type, '0', '0', ' '};
}

// A fixture around CoreHarness that stores raw bytes into numbered screen programs and reads back
// the field table.
class ScreenProgramsTest : public ::testing::Test {
protected:
    // Puts bytes into ScreenProgram n as its whole buffer would hold them (zeros after).
    void Store(int n, const std::string& bytes) {
        // Program numbers start at 1, so program n lives at index n - 1; at() throws on an index
        // outside the array.
        auto& program = h.state.programs.ScreenProgram.at(n - 1);
        // Zeroing the whole buffer first leaves no byte of an earlier, longer program behind the
        // new one.
        program.fill(0);
        // Bytes beyond the buffer's size are dropped, not written past it.
        std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), program.size()), program.begin());
    }
    // Returns only the first ContentLength bytes of the table, so comparisons ignore the unused
    // remainder.
    std::string FieldTable() const {
        const auto& t = h.state.programs.FieldTable;
        return std::string(t.begin(), t.begin() + ContentLength(t));
    }
    ScreenPrograms& Programs() { return h.dispatcher.Programs(); }

    CoreHarness h;
};

TEST_F(ScreenProgramsTest, DrawsTextThenCreatesTheFieldAndKeepsItsDescriptor) {
    const std::string d = Descriptor(1, 7, 10, 'A');
    // ESC '=' with '!' '!' places the text at row 1, column 1 (33 - 32), so row 1 reads " Nome:".
    Store(3, "\x1b=!!Nome:\x1d" + d);
    // Set to a nonzero value so the check below shows that running the program resets it to 0.
    h.state.programs.FocusField = 4;
    Programs().ExecutaTela(3);
    EXPECT_EQ(RowText(h.state.screen, 1), " Nome:");
    EXPECT_EQ(FieldTable(), d);
    // Take returns the recorded field calls; the tests also call it only to throw away earlier
    // ones.
    EXPECT_EQ(h.fields.Take(), (std::vector<std::string>{"ExcluiCampos", "CriaCampos " + d}));
    EXPECT_EQ(h.state.programs.FocusField, 0);
    EXPECT_EQ(h.frontEnd.repaints, 0) << "running a program does not repaint by itself";
}

TEST_F(ScreenProgramsTest, RemovesTheOldFieldsOnceBeforeTheFirstDescriptorOnly) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> calls;
        std::string table;
    };
    const std::string a = Descriptor(2, 0, 5, 'N'), b = Descriptor(3, 0, 5, '2');
    const Case cases[] = {
        {"two descriptors",
         "x\x1d" + a + "y\x1d" + b,
         {"ExcluiCampos", "CriaCampos " + a, "CriaCampos " + b},
         a + b},
        {"no descriptor leaves the fields but empties the table", "just text", {}, ""},
        // The form feed clears the screen and its fields, while their descriptors stay.
        {"form feed after a descriptor",
         "\x1d" + a + "\x0c\x1d" + b,
         {"ExcluiCampos", "CriaCampos " + a, "ExcluiCampos", "CriaCampos " + b},
         a + b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the table with 'q' and zeroes its last byte, so a table that is not emptied would
        // show a long run of 'q' bytes. The "no descriptor" case expects "" to prove it is
        // cleared.
        h.state.programs.FieldTable.fill('q');
        h.state.programs.FieldTable.back() = 0;
        Store(9, c.program);
        Programs().ExecutaTela(9);
        EXPECT_EQ(h.fields.Take(), c.calls);
        EXPECT_EQ(FieldTable(), c.table);
    }
}

// A 0x1D too near the end of the program (fewer than seven bytes after it) makes no field, adds
// nothing to the table and ends the program; that holds for a full buffer without a zero byte too.
TEST_F(ScreenProgramsTest, TruncatedDescriptorEndsTheProgramWithoutAField) {
    for (bool full : {false, true}) {
        for (size_t tail = 0; tail < 7; ++tail) {
            SCOPED_TRACE((full ? "full buffer, tail " : "tail ") + std::to_string(tail));
            // With a full buffer the prefix, the 0x1D byte and the tail together make exactly
            // kProgramSize bytes. At tail 0 the 0x1D is the last byte, and no zero byte follows
            // it.
            const std::string prefix = full ? std::string(kProgramSize - 1 - tail, 'a') : "abc";
            Store(50, prefix + "\x1d" + std::string(tail, 'Z'));
            // Discards calls left from the previous iteration.
            h.fields.Take();
            Programs().ExecutaTela(50);
            EXPECT_TRUE(h.fields.Take().empty());
            EXPECT_EQ(FieldTable(), "");
            // Text before the introducer is still drawn, starting at row 0, column 0.
            EXPECT_EQ(h.state.screen.TextPlane[CellIndex(0, 0)], 'a');
            // The Z bytes were dropped with the introducer, not drawn.
            for (uint8_t ch : h.state.screen.TextPlane)
                ASSERT_NE(ch, 'Z');
            // Clears the screen so the next iteration's 'a' and 'Z' checks see only its own
            // drawing.
            h.display.LimpaTela();
        }
    }
}

// Only 100 descriptors fit the FieldTable: further ones are skipped whole, text goes on.
TEST_F(ScreenProgramsTest, StopsCreatingFieldsAfterOneHundredDescriptors) {
    std::string program;
    for (int i = 0; i < 120; ++i)
        program += "\x1d" + Descriptor(i % 24, (i / 24) * 10, 3, 'X');
    program += "\x1b=7gEND";
    Store(12, program);
    Programs().ExecutaTela(12);
    const std::vector<std::string> calls = h.fields.Take();
    // 101 calls are one ExcluiCampos plus 100 CriaCampos.
    ASSERT_EQ(calls.size(), 101u);
    // Descriptor 99 is at row 3 (99 % 24), column 40 ((99 / 24) * 10).
    EXPECT_EQ(calls.back(), "CriaCampos " + Descriptor(99 % 24, (99 / 24) * 10, 3, 'X'));
    // 100 descriptors of 7 bytes each.
    EXPECT_EQ(ContentLength(h.state.programs.FieldTable), 700u);
    EXPECT_EQ(h.state.fields.FieldCount, 100);
    // '7' (55) and 'g' (103) give row 23 and column 71, so "END" is drawn after 71 blanks. This
    // shows that the text after the skipped descriptors still runs.
    EXPECT_EQ(RowText(h.state.screen, 23), std::string(71, ' ') + "END");
}

TEST_F(ScreenProgramsTest, ProgramNumbersOutsideOneToFiftyRunNothing) {
    // Marks the table and FocusField first, so any change made by an out-of-range call would be
    // seen.
    h.state.programs.FieldTable[0] = 'k';
    h.state.programs.FocusField = 3;
    for (int n : {0, -1, 51, 1000}) {
        SCOPED_TRACE(n);
        Programs().ExecutaTela(n);
        EXPECT_EQ(h.state.programs.FieldTable[0], 'k');
        EXPECT_EQ(h.state.programs.FocusField, 3);
        EXPECT_TRUE(h.fields.Take().empty());
    }
}

// Saves the screen after drawing `mark` on it, with CurrentField set to `current`.
class ScreenStackTest : public ScreenProgramsTest {
protected:
    void DrawAndSave(const std::string& mark, int current) {
        // The leading form feed clears the screen before the mark is drawn, so each saved screen
        // holds only its mark.
        for (char c : "\x0c" + mark)
            h.display.Display(static_cast<uint8_t>(c));
        h.state.fields.CurrentField = current;
        Programs().SalvaTela();
    }
};

// Eleven saves leave a depth of 10, and ten restores give back screens 9 down to 0, so the
// eleventh save ("screen 10") was not kept.
TEST_F(ScreenStackTest, ElevenSavesAndRestoresKeepTenLevels) {
    for (int i = 0; i < 11; ++i)
        DrawAndSave("screen " + std::to_string(i), 0);
    EXPECT_EQ(h.state.programs.StackDepth, 10);
    for (int i = 9; i >= 0; --i) {
        Programs().RestauraTela();
        EXPECT_EQ(RowText(h.state.screen, 0), "screen " + std::to_string(i));
    }
    EXPECT_EQ(h.state.programs.StackDepth, 0);
    // A further restore on the empty stack must leave the screen at "screen 0" and make no repaint
    // and no field call.
    const int repaints = h.frontEnd.repaints;
    h.fields.Take();
    Programs().RestauraTela();
    EXPECT_EQ(RowText(h.state.screen, 0), "screen 0");
    EXPECT_EQ(h.frontEnd.repaints, repaints) << "a restore on an empty stack does not even repaint";
    EXPECT_TRUE(h.fields.Take().empty());
}

TEST_F(ScreenStackTest, TheEleventhSaveKeepsTheFields) {
    for (int i = 0; i < 10; ++i)
        DrawAndSave("s", 0);
    h.fields.Take();
    // An eleventh save on a full stack makes no field calls.
    Programs().SalvaTela();
    EXPECT_TRUE(h.fields.Take().empty());
    EXPECT_EQ(h.state.programs.StackDepth, 10);
}

// The saved current field comes back limited to the last restored field; with no field it is 0.
TEST_F(ScreenStackTest, RestoredCurrentFieldIsLimitedToTheLastField) {
    struct Case {
        int descriptors;
        int savedCurrent;
        int expected;
        bool focused;
    };
    // With two fields the last index is 1, so a saved 5 comes back as 1. With no fields any saved
    // value comes back as 0.
    const Case cases[] = {{2, 5, 1, true}, {2, 1, 1, true}, {3, 0, 0, true}, {0, 4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.descriptors) + " fields, saved " + std::to_string(c.savedCurrent));
        std::string program;
        for (int i = 0; i < c.descriptors; ++i)
            program += "\x1d" + Descriptor(i, 0, 4, 'A');
        // The trailing "x" gives the program some text even when there are no descriptors.
        Store(1, program + "x");
        Programs().ExecutaTela(1);
        h.state.fields.CurrentField = c.savedCurrent;
        Programs().SalvaTela();
        h.fields.Take();
        Programs().RestauraTela();
        std::vector<std::string> calls = h.fields.Take();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "ExcluiCampos");
        // One ExcluiCampos, one CriaCampos per descriptor and one ReloadFromScreen.
        EXPECT_EQ(calls.size(), static_cast<size_t>(c.descriptors) + 2) << "remove, recreate each, reload";
        EXPECT_EQ(calls.back(), "ReloadFromScreen");
        EXPECT_EQ(h.state.fields.CurrentField, c.expected);
        EXPECT_EQ(h.state.programs.FocusField, c.expected);
    }
}

// A pop-up drawn over a saved screen disappears exactly: text and both colour planes come back,
// the fields are made again from their descriptors and reloaded from the restored text.
TEST_F(ScreenStackTest, RestoreAfterAPopUpBringsBackTheScreenBeneath) {
    const std::string d = Descriptor(5, 10, 6, 'A');
    // The literals are split because a hex escape keeps taking hex digits: "\x1bC" would read C as
    // part of the escape, and likewise "\x4f" followed by "14".
    Store(1, "\x0c\x1b"
             "C"
             "\x20\x20\x37\x4f"
             "14"
             "\x1b=%*typed!\x1d" +
                 d);
    Programs().ExecutaTela(1);
    const ScreenModel before = h.state.screen;
    Programs().SalvaTela();
    Store(2, "\x1b"
             "C"
             "\x24\x28\x24\x34"
             "70"
             "\x1b=&*POP-UP");
    Programs().ExecutaTela(2);
    // Makes sure the pop-up did change the text, so the equality checks after the restore are
    // meaningful.
    ASSERT_NE(h.state.screen.TextPlane, before.TextPlane);
    h.fields.Take();
    Programs().RestauraTela();
    EXPECT_EQ(h.state.screen.TextPlane, before.TextPlane);
    EXPECT_EQ(h.state.screen.ForePlane, before.ForePlane);
    EXPECT_EQ(h.state.screen.BackPlane, before.BackPlane);
    // The fields are removed, made again from the saved descriptor, then reloaded from the
    // restored text.
    EXPECT_EQ(h.fields.Take(),
              (std::vector<std::string>{"ExcluiCampos", "CriaCampos " + d, "ReloadFromScreen"}));
    EXPECT_EQ(FieldTable(), d);
}

// While disconnected a restore puts the model back but neither reloads fields nor repaints.
TEST_F(ScreenStackTest, RestoreWhileDisconnectedOnlyRestoresTheModel) {
    DrawAndSave("kept", 0);
    // Clears the screen so "kept" on row 0 can only come from the restore.
    h.display.LimpaTela();
    h.state.link.LinkUp = false;
    const int repaints = h.frontEnd.repaints;
    h.fields.Take();
    Programs().RestauraTela();
    EXPECT_EQ(RowText(h.state.screen, 0), "kept");
    EXPECT_EQ(h.frontEnd.repaints, repaints);
    // Only the removal of the old fields happens; no field is recreated or reloaded.
    EXPECT_EQ(h.fields.Take(), (std::vector<std::string>{"ExcluiCampos"}));
}

} // namespace
} // namespace vaz::test
