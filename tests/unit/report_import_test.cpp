// The formatted report's definition and data files: columns, variables, template, rows and values.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "services/ReportImport.h"
#include "services/ReportTable.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using vaz::test::PrintTo;

// One entry of relato.dat: the code, the length in base 255 and the value.
std::string Entry(uint8_t code, const std::string& value) {
    std::string out(1, static_cast<char>(code));
    out += static_cast<char>(value.size() / 255);
    out += static_cast<char>(value.size() % 255);
    return out + value;
}
const std::string kEndRow(1, '\0');

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReportImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vaz-report-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const char* file, const std::string& bytes) {
        std::ofstream(dir_ / file, std::ios::binary) << bytes;
    }
    // Imports and remembers what the engine was handed.
    void Import() {
        ReportImport import(state_, dir_.string(), [this](const std::string& path) {
            loadedPath_ = path;
            loadedTemplate_ = ReadAll(path);
        });
        import.ImportaRelatorio();
    }
    std::optional<std::string> Ask(const std::string& name) {
        return ReportImport(state_, dir_.string()).frxReportGetValue(name);
    }

    fs::path dir_;
    ReportState state_;
    std::string loadedPath_;
    std::string loadedTemplate_;
};

TEST_F(ReportImportTest, ColumnsVariablesTemplateAndRows) {
    Write(kReportDefinitionFile,
          "CODIGO;INTEGER;0\r\nNOME;STRING;40\r\nTITULO;VAR;0\r\n--FIM DO DATASET--\r\n<?xml version=\"1.0\"?>\r\n"
          "<TfrxReport>\n</TfrxReport>\r\n");
    Write(kReportDataFile, Entry(1, "7") + Entry(2, "Caf\xe9") + kEndRow + Entry(1, "8") + Entry(2, "Leite") +
                               kEndRow + Entry(255, "TITULO=Vendas"));
    Import();

    const ReportTable& table = state_.ClientDataSet;
    ASSERT_EQ(table.FieldCount(), 2u);
    EXPECT_EQ(table.Fields()[0].name, "CODIGO");
    EXPECT_EQ(table.Fields()[0].type, ReportFieldType::Integer);
    EXPECT_EQ(table.Fields()[1].type, ReportFieldType::String);
    EXPECT_EQ(table.Fields()[1].size, 40);
    ASSERT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(table.Value(0, 0), ReportValue(int32_t{7}));
    EXPECT_EQ(table.Value(0, 1), ReportValue("Caf\xe9"s));
    EXPECT_EQ(table.Value(1, 0), ReportValue(int32_t{8}));
    EXPECT_EQ(table.Value(1, 1), ReportValue("Leite"s));
    EXPECT_EQ(Ask("titulo"), "Vendas");
    EXPECT_EQ(Ask("TiTuLo"), "Vendas");

    // The template is every line after the marker, each ended by CR LF (a bare LF ended one too).
    EXPECT_EQ(loadedPath_, (dir_ / kReportTemplateFile).string());
    EXPECT_EQ(loadedTemplate_, "<?xml version=\"1.0\"?>\r\n<TfrxReport>\r\n</TfrxReport>\r\n");
    EXPECT_FALSE(fs::exists(dir_ / kReportDefinitionFile));
    EXPECT_FALSE(fs::exists(dir_ / kReportTemplateFile));
    EXPECT_FALSE(fs::exists(dir_ / kReportDataFile));
}

TEST_F(ReportImportTest, UndeclaredNamesAreIgnoredAndLeaveNoAnswer) {
    Write(kReportDefinitionFile, "A;STRING;5\r\nTITULO;var;0\r\n--FIM DO DATASET--\r\n");
    Write(kReportDataFile, Entry(255, "OUTRO=x") + Entry(255, "semigual") + Entry(255, "titulo=a=b"));
    Import();
    EXPECT_EQ(Ask("TITULO"), "a=b"); // the lower-case "var" declared it; the name's case is not looked at
    EXPECT_EQ(Ask("OUTRO"), std::nullopt);
    EXPECT_EQ(state_.ReportVarNames, std::vector<std::string>{"TITULO"});
}

TEST_F(ReportImportTest, EachImportStartsAfresh) {
    Write(kReportDefinitionFile, "A;INTEGER;0\r\nV;VAR;0\r\n--FIM DO DATASET--\r\n");
    Write(kReportDataFile, Entry(1, "1") + kEndRow + Entry(255, "V=um"));
    Import();
    Write(kReportDefinitionFile, "B;FLOAT;0\r\n--FIM DO DATASET--\r\n");
    Write(kReportDataFile, Entry(1, "2,5") + kEndRow);
    Import();
    EXPECT_EQ(Ask("V"), std::nullopt);
    ASSERT_EQ(state_.ClientDataSet.FieldCount(), 1u);
    EXPECT_EQ(state_.ClientDataSet.Fields()[0].name, "B");
    ASSERT_EQ(state_.ClientDataSet.RowCount(), 1u);
    EXPECT_EQ(state_.ClientDataSet.Value(0, 0), ReportValue(2.5));
}

TEST_F(ReportImportTest, WithoutDefinitionFileNothingChanges) {
    state_.ReportVarNames = {"X"};
    state_.ReportVarValues = {"1"};
    Write(kReportDataFile, Entry(255, "X=2"));
    Import();
    EXPECT_EQ(Ask("x"), "1");
    EXPECT_TRUE(loadedPath_.empty());
    EXPECT_TRUE(fs::exists(dir_ / kReportDataFile));
}

TEST_F(ReportImportTest, WithoutDataFileTheTableIsEmpty) {
    Write(kReportDefinitionFile, "A;INTEGER;0\r\n--FIM DO DATASET--\r\n");
    Import();
    EXPECT_EQ(state_.ClientDataSet.FieldCount(), 1u);
    EXPECT_EQ(state_.ClientDataSet.RowCount(), 0u);
    EXPECT_FALSE(loadedPath_.empty());
}

// Broken definition files stop the import with a message; the files stay for the host's developer.
struct DefinitionCase {
    const char* name;
    std::string text;
    const char* message;
};
class BrokenDefinition : public ReportImportTest, public ::testing::WithParamInterface<DefinitionCase> {};

TEST_P(BrokenDefinition, StopsTheImport) {
    Write(kReportDefinitionFile, GetParam().text);
    Write(kReportDataFile, Entry(1, "1"));
    try {
        Import();
        FAIL() << "no error";
    } catch (const EReportDefinitionError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(loadedPath_.empty());
    EXPECT_TRUE(fs::exists(dir_ / kReportDefinitionFile));
    EXPECT_TRUE(fs::exists(dir_ / kReportDataFile));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDefinition,
    ::testing::Values(DefinitionCase{"LowerCaseFieldType", "A;string;10\r\n--FIM DO DATASET--\r\n",
                                     "linha 1 (A;string;10): tipo de campo desconhecido 'string'"},
                      DefinitionCase{"OtherFieldType", "A;INTEGER;0\r\nB;MEMO;10\r\n--FIM DO DATASET--\r\n",
                                     "linha 2"},
                      DefinitionCase{"EmptyLine", "A;INTEGER;0\r\n\r\n--FIM DO DATASET--\r\n", "linha 2 ()"},
                      DefinitionCase{"SizeNotANumber", "V;VAR;x\r\n--FIM DO DATASET--\r\n", "'x' não é um tamanho"},
                      DefinitionCase{"NoMarker", "A;INTEGER;0\r\n", "sem a linha --FIM DO DATASET--"},
                      DefinitionCase{"MarkerWithOtherCase", "--fim do dataset--\r\n", "linha 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDefinition, ASecondMarkerLineBelongsToTheTemplate) {
    const ReportDefinition d = ParseReportDefinition("A;INTEGER; 3 \n--FIM DO DATASET--\nx\n--FIM DO DATASET--\ny");
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].size, 3);
    EXPECT_EQ(d.templateText, "x\r\n--FIM DO DATASET--\r\ny\r\n");
}

// Data entries, loaded into a table of an integer and a text column and one variable.
struct DataCase {
    const char* name;
    std::string bytes;
    std::vector<std::vector<ReportValue>> rows;
    std::string variable; // V's value afterwards
};
class DataEntries : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataEntries, LoadAsTheHostMeantThem) {
    ReportState state;
    state.ClientDataSet.AddField({"N", ReportFieldType::Integer, 0});
    state.ClientDataSet.AddField({"T", ReportFieldType::String, 30000});
    state.ReportVarNames = {"V"};
    state.ReportVarValues = {""};
    LoadReportData(GetParam().bytes, state);
    const ReportTable& t = state.ClientDataSet;
    ASSERT_EQ(t.RowCount(), GetParam().rows.size());
    for (size_t r = 0; r < t.RowCount(); ++r)
        for (size_t f = 0; f < 2; ++f) EXPECT_EQ(t.Value(r, f), GetParam().rows[r][f]) << "row " << r << " field " << f;
    EXPECT_EQ(state.ReportVarValues[0], GetParam().variable);
}

const std::string kLong(25010, 'x');
const ReportValue kNone = std::monostate{};

INSTANTIATE_TEST_SUITE_P(
    Cases, DataEntries,
    ::testing::Values(
        DataCase{"LengthZeroEndsTheLoading",
                 Entry(1, "1") + kEndRow + Entry(1, "") + Entry(1, "2") + kEndRow, {{int32_t{1}, kNone}}, ""},
        DataCase{"LastRowWithoutItsZeroIsKept", Entry(1, "1") + kEndRow + Entry(2, "b"), {{int32_t{1}, kNone}, {kNone, "b"s}}, ""},
        DataCase{"ZeroBytesAloneStoreNothing", kEndRow + kEndRow, {}, ""},
        DataCase{"ValueEndsAtItsZeroByte", Entry(2, "ab\0cd"s) + kEndRow, {{kNone, "ab"s}}, ""},
        // 25 010 bytes: the value keeps 25 000 and the next entry is still found where it starts.
        DataCase{"LongValueIsCutInStep", Entry(2, kLong) + Entry(1, "5") + kEndRow,
                 {{int32_t{5}, std::string(25000, 'x')}}, ""},
        DataCase{"LengthsAreBase255", Entry(2, std::string(255, 'y')) + kEndRow, {{kNone, std::string(255, 'y')}}, ""},
        DataCase{"TruncatedValueIsTakenAsFarAsItGoes", Entry(1, "1") + kEndRow + "\x02\x00\x09" "abc"s,
                 {{int32_t{1}, kNone}, {kNone, "abc"s}}, ""},
        DataCase{"IncompleteLengthEnds", Entry(1, "3") + "\x02\x00"s, {{int32_t{3}, kNone}}, ""},
        DataCase{"VariableBetweenRows", Entry(1, "1") + Entry(255, "v=meio") + Entry(2, "z") + kEndRow,
                 {{int32_t{1}, "z"s}}, "meio"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportData, ErrorsStopTheLoadingAndKeepTheRowsBefore) {
    ReportState state;
    state.ClientDataSet.AddField({"N", ReportFieldType::Integer, 0});
    EXPECT_THROW(LoadReportData(Entry(1, "1") + kEndRow + Entry(2, "x"), state), EReportDataError);
    EXPECT_EQ(state.ClientDataSet.RowCount(), 1u);
    try {
        LoadReportData(Entry(1, "1") + kEndRow + Entry(1, "dez"), state);
        FAIL();
    } catch (const EReportDataError& e) {
        EXPECT_STREQ(e.what(), "'dez' não é um número inteiro válido");
    }
    try {
        LoadReportData(Entry(3, "1"), state);
        FAIL();
    } catch (const EReportDataError& e) {
        EXPECT_STREQ(e.what(), "Campo 3 não existe: o relatório tem 1 campos");
    }
}

// Text to typed values: the Brazilian forms, the '.' decimal point and ISO dates.
struct ValueCase {
    const char* name;
    ReportFieldType type;
    int size;
    const char* text;
    ReportValue expected; // monostate with `fails` set: the text is refused
    bool fails = false;
};
class ValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueText, Converts) {
    const ValueCase& c = GetParam();
    if (c.fails) {
        EXPECT_THROW(ReportValueFromText(c.type, c.size, c.text), EReportDataError);
    } else {
        EXPECT_EQ(ReportValueFromText(c.type, c.size, c.text), c.expected);
    }
}

ReportDate Day(int y, int m, int d) {
    ReportDate out;
    EXPECT_TRUE(ReportDateFromYmd(y, m, d, out));
    return out;
}
using F = ReportFieldType;

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueText,
    ::testing::Values(
        ValueCase{"StringCutToItsSize", F::String, 3, "abcdef", "abc"s},
        ValueCase{"StringKeepsSpaces", F::String, 10, " a ", " a "s},
        ValueCase{"IntegerWithSpacesAndSign", F::Integer, 0, " -42 ", int32_t{-42}},
        ValueCase{"IntegerLowest", F::Integer, 0, "-2147483648", int32_t{-2147483647 - 1}},
        ValueCase{"IntegerTooLarge", F::Integer, 0, "2147483648", kNone, true},
        ValueCase{"IntegerWithComma", F::Integer, 0, "1,0", kNone, true},
        ValueCase{"EmptyIsNoValue", F::Integer, 0, "  ", kNone},
        ValueCase{"FloatBrazilian", F::Float, 0, "1.234,56", 1234.56},
        ValueCase{"FloatPoint", F::Float, 0, "1234.56", 1234.56},
        ValueCase{"FloatNegativeComma", F::Float, 0, "-0,5", -0.5},
        ValueCase{"FloatTwoCommas", F::Float, 0, "1,2,3", kNone, true},
        ValueCase{"FloatPointAfterComma", F::Float, 0, "1,2.3", kNone, true},
        ValueCase{"FloatWord", F::Float, 0, "inf", kNone, true},
        ValueCase{"FloatTrailingText", F::Float, 0, "12abc", kNone, true},
        ValueCase{"DateBrazilian", F::Date, 0, "29/02/2024", Day(2024, 2, 29)},
        ValueCase{"DateShortForms", F::Date, 0, "1/3/24", Day(2024, 3, 1)},
        ValueCase{"DateIso", F::Date, 0, "2023-12-31", Day(2023, 12, 31)},
        ValueCase{"DateWithTime", F::Date, 0, "2023-12-31T10:00:00", Day(2023, 12, 31)},
        ValueCase{"DateThatDoesNotExist", F::Date, 0, "29/02/2023", kNone, true},
        ValueCase{"DateMonthFirstIsRefused", F::Date, 0, "12/31/2023", kNone, true},
        ValueCase{"TimeShort", F::Time, 0, "8:05", ReportTime{(8 * 60 + 5) * 60000}},
        ValueCase{"TimeWithMilliseconds", F::Time, 0, "23:59:59.5", ReportTime{86399500}},
        ValueCase{"TimeOfADateTime", F::Time, 0, "31/12/2023 10:30", ReportTime{(10 * 60 + 30) * 60000}},
        ValueCase{"TimePastTheDay", F::Time, 0, "24:00", kNone, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDateCount, CountsFromTheHostsDayZero) {
    EXPECT_EQ(Day(1899, 12, 30).days, 0);
    EXPECT_EQ(Day(1900, 1, 1).days, 2);
    EXPECT_EQ(Day(2000, 1, 1).days, 36526);
    int y = 0, m = 0, d = 0;
    ReportDateToYmd(Day(2024, 2, 29), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
}

} // namespace
} // namespace vaz
