// Tests of reply composition: the item formats and the reply limit.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "link/ReplyBuffer.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using ::vaz::test::PrintTo;

struct Item {
    std::string text;
    int width;
    char code;
};

struct ItemsCase {
    const char* name;
    std::vector<Item> items;
    std::string reply;
};

class ReplyItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ReplyItems, ComposeTheReply) {
    ReplyBuffer buffer;
    buffer.Clear();
    for (const Item& item : GetParam().items)
        buffer.Concatena(item.text, item.width, item.code);
    EXPECT_EQ(buffer.Reply(), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReplyItems,
    ::testing::Values(
        ItemsCase{"DigitsThenText", {{"1.234,50", 10, '2'}, {"ABC", 5, 'A'}}, "0000123450ABC  "},
        ItemsCase{"VersionUnchanged", {{"9.0", 3, 'A'}}, "9.0"},
        ItemsCase{"Identification", {{"9.0", 3, 'A'}, {"0A1B2C3D4E5FA", 15, 'A'}}, "9.00A1B2C3D4E5FA  "},
        ItemsCase{"EmptyDigits", {{"", 4, 'N'}}, "0000"}, ItemsCase{"EmptyText", {{"", 4, 'X'}}, "    "},
        ItemsCase{"LongerDigitsWrittenWhole", {{"0,50", 2, '2'}}, "050"},
        ItemsCase{"LongerTextWrittenWhole", {{"ABCDEF", 3, 'A'}}, "ABCDEF"},
        ItemsCase{"EveryDigitCode", {{"a1-2", 4, '0'}, {"3x", 2, '9'}, {"-4", 2, 'N'}}, "00120304"},
        ItemsCase{
            "NeighboursOfDigitCodesAreText", {{"1,2", 4, ':'}, {"3", 2, '/'}, {"4", 2, 'n'}}, "1,2 3 4 "},
        ItemsCase{"SeparatorsAndSignsDropped", {{"-1.234.567,89", 0, '2'}}, "123456789"},
        ItemsCase{
            "ZeroOrNegativeWidthPadsNothing", {{"ab", 0, 'A'}, {"cd", -5, 'A'}, {"7", -1, 'N'}}, "abcd7"},
        ItemsCase{"HighBytesPassThrough", {{"p\xe9", 3, 'A'}}, "p\xe9 "}),
    [](const ::testing::TestParamInfo<ItemsCase>& info) { return std::string(info.param.name); });

// --- the reply limit ---------------------------------------------------------------------------

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// The buffer as the file-sending path leaves it: full of file data.
void FillLikeFileData(ReplyBuffer& buffer) {
    std::memset(buffer.data(), 'F', ReplyBuffer::kSize);
}

TEST(ReplyLimit, AReplyFilledExactlyToTheLimitTakesNothingMore) {
    ReplyBuffer buffer;
    FillLikeFileData(buffer);
    buffer.Clear();
    buffer.Concatena("", 1000, 'X');
    buffer.Concatena("9", 949, 'N');
    ASSERT_EQ(buffer.Reply().size(), ReplyBuffer::kMaxReply);
    EXPECT_EQ(buffer.Reply(), Repeat(' ', 1000) + Repeat('0', 948) + "9");
    EXPECT_FALSE(buffer.Cut()) << "an item that just fits is whole";
    buffer.Concatena("", 0, 'A');
    EXPECT_FALSE(buffer.Cut()) << "an empty item loses nothing";
    buffer.Concatena("more", 4, 'A');
    EXPECT_TRUE(buffer.Cut());
    buffer.Concatena("1", 1, 'N');
    EXPECT_EQ(buffer.Reply(), Repeat(' ', 1000) + Repeat('0', 948) + "9");
    EXPECT_EQ(buffer.data()[ReplyBuffer::kMaxReply], 0);
}

TEST(ReplyLimit, TheItemThatCrossesTheLimitIsCut) {
    struct Case {
        const char* name;
        Item item;
        std::string tail; // what the item adds after 1900 bytes already there
    };
    const Case cases[] = {
        {"text", {Repeat('B', 80), 10, 'A'}, Repeat('B', 49)},
        {"text padding", {"B", 80, 'A'}, "B" + Repeat(' ', 48)},
        {"digits", {Repeat('5', 80), 10, 'N'}, Repeat('5', 49)},
        {"digit padding", {"5", 80, 'N'}, Repeat('0', 49)},
        {"huge width", {"x", INT_MAX, 'A'}, "x" + Repeat(' ', 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyBuffer buffer;
        FillLikeFileData(buffer);
        buffer.Clear();
        buffer.Concatena(Repeat('A', 1900), 0, 'A');
        buffer.Concatena(c.item.text, c.item.width, c.item.code);
        EXPECT_EQ(buffer.Reply(), Repeat('A', 1900) + c.tail);
        EXPECT_TRUE(buffer.Cut());
        buffer.Clear();
        EXPECT_FALSE(buffer.Cut()) << "a new reply starts whole";
        EXPECT_EQ(buffer.data()[ReplyBuffer::kMaxReply], 0);
        EXPECT_EQ(buffer.data()[ReplyBuffer::kTextArea], 'F')
            << "bytes past the text area are not the reply's";
    }
}

TEST(ReplyLimit, FileDataBehindTheTextAreaNeverShowsInAReply) {
    ReplyBuffer buffer;
    FillLikeFileData(buffer);
    buffer.Clear();
    buffer.Concatena(Repeat('A', 5000), 0, 'A');
    EXPECT_EQ(buffer.Reply(), Repeat('A', ReplyBuffer::kMaxReply));

    // Even a caller that skipped Clear() reads no further than the reply limit.
    FillLikeFileData(buffer);
    EXPECT_EQ(buffer.Reply().size(), ReplyBuffer::kMaxReply);
    buffer.Concatena("x", 1, 'A');
    EXPECT_EQ(buffer.Reply(), Repeat('F', ReplyBuffer::kMaxReply));
}

TEST(ReplyLimit, AnItemEndsTheReplyEvenOverOldBytes) {
    ReplyBuffer buffer;
    FillLikeFileData(buffer);
    buffer.data()[0] = 0;
    buffer.Concatena("ab", 3, 'A');
    EXPECT_EQ(buffer.Reply(), "ab ");
}

} // namespace
} // namespace vaz
