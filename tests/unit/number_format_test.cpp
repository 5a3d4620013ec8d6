// Tests of the numeric field texts: the editing form and the formatted form, long values included.
#include <gtest/gtest.h>

#include <string>

#include "fields/NumberFormat.h"

namespace vaz {
namespace {

TEST(UnFormata, KeepsDigitsAndMeaningfulDecimals) {
    struct Case {
        std::string text, editing;
    };
    const Case cases[] = {
        {"1.234,50", "1234,50"}, // thousands dropped, trailing decimal zero kept
        {"1.234,00", "1234"},    // all-zero decimals go with their separator
        {"0,00", "0"},
        {"", ""},
        {",00", ""}, // no integer digit and zero decimals: empty
        {",5", ",5"},
        {"12,5,3", "12,53"}, // a second separator changes nothing
        {"1.2.3", "123"},
        {"007", "007"},
        {"1,050", "1,050"},
        {"-5 R$", "5"}, // everything but digits and ',' is dropped
        {"abc", ""},
        {"123456789012345678901234,123456789012345678901234",
         "123456789012345678901234,123456789012345678901234"}, // no digit is lost
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnFormata(c.text), c.editing) << '"' << c.text << '"';
}

TEST(Formata, FormatsByTheMaskWithExactRounding) {
    struct Case {
        std::string text, mask, shown;
    };
    const Case cases[] = {
        {"1234,5", ",0.00", "1.234,50"},
        {"1234,50", ",0.00", "1.234,50"},
        {"1.234,50", ",0.00", "1.234,50"}, // formatting a formatted text changes nothing
        {"1234", ",0", "1.234"},
        {"123", ",0", "123"},
        {"123456", ",0", "123.456"},
        {"1234567", ",0", "1.234.567"},
        {"0001", ",0", "1"},
        {"12,5", ",0.00", "12,50"},
        {",5", ",0.000", "0,500"},
        {"", ",0.00", ""},
        {"0,00", ",0.00", ""},
        {"0", ",0", ""},
        {"abc", ",0", ""},
        {"1234,567", ",0.00", "1.234,57"},
        {"1234,565", ",0.00", "1.234,57"}, // half away from zero
        {"1234,564999", ",0.00", "1.234,56"},
        {"1,005", ",0.00", "1,01"}, // a binary double would say 1,00
        {"0,125", ",0.00", "0,13"},
        {"999,995", ",0.00", "1.000,00"}, // the carry reaches a new thousands group
        {"0,5", ",0", "1"},
        {"0,4", ",0", "0"}, // above zero, so formatted even though it rounds to 0
        {"0,004", ",0.00", "0,00"},
        {"1,123456789", ",0.000000000", "1,123456789"},
        {"12,5", "0.00", "12,50"}, // a mask without ',' groups nothing
        {"1234,5", "0.00", "1234,50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formata(c.text, c.mask), c.shown) << '"' << c.text << "\" by " << c.mask;
}

// Eighteen significant digits come out as a floating value with that precision gives them;
// longer values keep every digit.
TEST(Formata, LongValuesKeepEveryDigit) {
    struct Case {
        std::string text, mask, shown;
    };
    const Case cases[] = {
        {"123456789012345678", ",0", "123.456.789.012.345.678"},
        {"1234567890123456,78", ",0.00", "1.234.567.890.123.456,78"},
        {"9999999999999999,99", ",0.00", "9.999.999.999.999.999,99"},
        {"12345678901234567890123", ",0", "12.345.678.901.234.567.890.123"},
        {"1234567890123456789,125", ",0.00", "1.234.567.890.123.456.789,13"},
        {"9999999999999999999999,5", ",0", "10.000.000.000.000.000.000.000"},
        {"0,99999999999999999999999", ",0.000000000", "1,000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formata(c.text, c.mask), c.shown) << '"' << c.text << "\" by " << c.mask;
}

// Leaving and entering a numeric field alternates between the two forms.
TEST(Formata, EditingFormOfTheFormattedTextRoundTrips) {
    const std::string values[] = {"1234,5", "0,07", "1000000", "12,30"};
    for (const std::string& v : values) {
        const std::string shown = Formata(v, ",0.00");
        EXPECT_EQ(Formata(UnFormata(shown), ",0.00"), shown) << v;
    }
    EXPECT_EQ(UnFormata(Formata("1234,5", ",0.00")), "1234,50");
    EXPECT_EQ(UnFormata(Formata("1234", ",0.00")), "1234");
}

} // namespace
} // namespace vaz
