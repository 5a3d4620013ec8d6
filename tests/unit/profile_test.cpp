// Tests of the profile file reader and writer: lookup rules, value forms, in-place rewriting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "station/ProfileFile.h"

namespace vaz {
namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vazprofileXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "vazavovu.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
    std::string path_;
};

struct ReadCase {
    const char* name;
    std::optional<std::string> file; // nothing: no file at all
    char kind;                       // 'S' string, 'I' integer, 'B' boolean
    const char* key;
    const char* def;
    const char* expected;
};

std::string ReadAs(const ProfileFile& ini, const ReadCase& c) {
    switch (c.kind) {
    case 'S':
        return ini.ReadString("Parametros", c.key, c.def);
    case 'I':
        return std::to_string(ini.ReadInteger("Parametros", c.key, std::atoi(c.def)));
    default:
        return ini.ReadBool("Parametros", c.key, std::atoi(c.def) != 0) ? "true" : "false";
    }
}

TEST_F(ProfileFileTest, ReadsValuesByTheWindowsRules) {
    const ReadCase cases[] = {
        {"missing file string", std::nullopt, 'S', "Copia", "1", "1"},
        {"missing file integer", std::nullopt, 'I', "Porta", "600", "600"},
        {"missing file boolean", std::nullopt, 'B', "TeclaEsc", "1", "true"},
        {"empty file", "", 'I', "Porta", "600", "600"},
        {"names ignore case", "[parametros]\r\nPORTA=601\r\n", 'I', "Porta", "600", "601"},
        {"blanks around names and value", "  [ Parametros ]  \n  Host  =  10.0.0.1  \n", 'S', "Host", "",
         "10.0.0.1"},
        {"empty value is not the default", "[Parametros]\nCopia=\n", 'S', "Copia", "1", ""},
        {"blank value is empty too", "[Parametros]\nCopia=   \n", 'S', "Copia", "1", ""},
        {"value keeps its equals signs", "[Parametros]\nHost=a=b\n", 'S', "Host", "", "a=b"},
        {"key of another section", "[Outra]\nHost=x\n[Parametros]\nPorta=1\n", 'S', "Host", "d", "d"},
        {"key before any section", "Host=x\n[Parametros]\n", 'S', "Host", "d", "d"},
        {"longer key is another key", "[Parametros]\nHostName=x\n", 'S', "Host", "d", "d"},
        {"commented key", "[Parametros]\n;Host=x\n", 'S', "Host", "d", "d"},
        {"first of a repeated key", "[Parametros]\nHost=a\nHost=b\n", 'S', "Host", "", "a"},
        {"byte order mark before the header", "\xEF\xBB\xBF[Parametros]\nHost=h\n", 'S', "Host", "", "h"},
        {"no line end at the end", "[Parametros]\r\nHost=h", 'S', "Host", "", "h"},
        {"negative integer, blanks", "[Parametros]\nPorta= -12 \n", 'I', "Porta", "600", "-12"},
        {"zero integer", "[Parametros]\nPorta=0\n", 'I', "Porta", "600", "0"},
        {"letters", "[Parametros]\nPorta=abc\n", 'I', "Porta", "600", "600"},
        {"trailing letters", "[Parametros]\nPorta=12abc\n", 'I', "Porta", "600", "600"},
        {"plus sign", "[Parametros]\nPorta=+5\n", 'I', "Porta", "600", "600"},
        {"lone minus", "[Parametros]\nPorta=-\n", 'I', "Porta", "600", "600"},
        {"beyond int", "[Parametros]\nPorta=99999999999\n", 'I', "Porta", "600", "600"},
        {"empty integer", "[Parametros]\nPorta=\n", 'I', "Porta", "600", "600"},
        {"boolean 2 is true", "[Parametros]\nTeclaEsc=2\n", 'B', "TeclaEsc", "0", "true"},
        {"boolean -1 is true", "[Parametros]\nTeclaEsc=-1\n", 'B', "TeclaEsc", "0", "true"},
        {"boolean 0 is false", "[Parametros]\nTeclaEsc=0\n", 'B', "TeclaEsc", "1", "false"},
        {"boolean yes is the default", "[Parametros]\nTeclaEsc=yes\n", 'B', "TeclaEsc", "0", "false"},
        {"boolean yes, default true", "[Parametros]\nTeclaEsc=yes\n", 'B', "TeclaEsc", "1", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path_);
        if (c.file) Put(*c.file);
        EXPECT_EQ(ReadAs(ProfileFile(path_), c), c.expected);
    }
}

TEST_F(ProfileFileTest, UnreadableFileReadsDefaultsAndIsNotOverwritten) {
    fs::create_directory(path_); // a directory where the file should be
    ProfileFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Parametros", "Porta", 600), 600);
    ini.WriteString("Parametros", "Host", "h");
    EXPECT_THROW(ini.Flush(), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(ProfileFileTest, RewritesInPlaceKeepingEverythingElse) {
    Put("; comentario\r\n"
        "[Outra]\r\n"
        "Host=outra\r\n"
        "\r\n"
        "[PARAMETROS]\r\n"
        "porta = 600\r\n"
        "Host=velho\r\n"
        "\r\n"
        "[Fim]\r\n"
        "X=1\r\n");
    ProfileFile ini(path_);
    ini.WriteString("Parametros", "Host", "novo");
    ini.WriteInteger("Parametros", "Porta", -700);
    ini.WriteBool("Parametros", "TeclaEsc", true);
    ini.WriteBool("Parametros", "TeclaMais", false);
    ini.Flush();
    EXPECT_EQ(Contents(), "; comentario\r\n"
                          "[Outra]\r\n"
                          "Host=outra\r\n"
                          "\r\n"
                          "[PARAMETROS]\r\n"
                          "porta =-700\r\n"
                          "Host=novo\r\n"
                          "TeclaEsc=1\r\n"
                          "TeclaMais=0\r\n"
                          "\r\n"
                          "[Fim]\r\n"
                          "X=1\r\n");
}

TEST_F(ProfileFileTest, CreatesFileAndSection) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        const char* after;
    } cases[] = {
        {"no file: CRLF as on Windows", std::nullopt, "[Parametros]\r\nHost=h\r\n"},
        {"LF file without the section", "[Outra]\nA=1\n", "[Outra]\nA=1\n\n[Parametros]\nHost=h\n"},
        {"CRLF file ending in a blank line", "[Outra]\r\nA=1\r\n\r\n",
         "[Outra]\r\nA=1\r\n\r\n[Parametros]\r\nHost=h\r\n"},
        {"section without keys", "[Parametros]\n", "[Parametros]\nHost=h\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path_);
        if (c.before) Put(*c.before);
        ProfileFile ini(path_);
        ini.WriteString("Parametros", "Host", "h");
        ini.Flush();
        EXPECT_EQ(Contents(), c.after);
        EXPECT_EQ(ProfileFile(path_).ReadString("Parametros", "Host", "d"), "h");
    }
}

TEST_F(ProfileFileTest, Cp1252BytesRoundTripUnchanged) {
    const std::string value = "Jo\xE3o \x80\x9F\xA0\xFF";
    ProfileFile ini(path_);
    ini.WriteString("Parametros", "Identificacao", value);
    ini.Flush();
    EXPECT_NE(Contents().find("Identificacao=" + value + "\r\n"), std::string::npos);
    EXPECT_EQ(ProfileFile(path_).ReadString("Parametros", "Identificacao", ""), value);
}

TEST_F(ProfileFileTest, ValueCannotAddLines) {
    ProfileFile ini(path_);
    ini.WriteString("Parametros", "Host", "a\r\n[Outra]\nX=1");
    ini.WriteString("Parametros", "Copia", std::string("b\0c", 3));
    ini.Flush();
    ProfileFile back(path_);
    EXPECT_EQ(back.ReadString("Parametros", "Host", "d"), "a");
    EXPECT_EQ(back.ReadString("Parametros", "Copia", "d"), "b");
    EXPECT_EQ(back.ReadString("Outra", "X", "d"), "d");
}

TEST_F(ProfileFileTest, FlushReplacesAtomicallyAndKeepsMode) {
    Put("[Parametros]\nHost=a\n");
    fs::permissions(path_, fs::perms(0640));
    ProfileFile ini(path_);
    ini.WriteString("Parametros", "Host", "b");
    ini.Flush();
    EXPECT_EQ(fs::status(path_).permissions(), fs::perms(0640));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vazavovu.ini"}); // no temporary file left behind
}

TEST_F(ProfileFileTest, SymlinkedProfileIsWrittenThroughTheLink) {
    const fs::path real = dir_ / "real.ini";
    std::ofstream(real, std::ios::binary) << "[Parametros]\nHost=a\n";
    fs::create_symlink(real, path_);
    ProfileFile ini(path_);
    ini.WriteString("Parametros", "Host", "b");
    ini.Flush();
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ProfileFile(real.string()).ReadString("Parametros", "Host", ""), "b");
}

TEST_F(ProfileFileTest, FlushFailureThrowsWithThePath) {
    const std::string missingDir = (dir_ / "nao-existe" / "vazavovu.ini").string();
    ProfileFile ini(missingDir);
    ini.WriteString("Parametros", "Host", "h");
    try {
        ini.Flush();
        FAIL() << "Flush succeeded into a missing directory";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missingDir), std::string::npos) << e.what();
    }
}

TEST_F(ProfileFileTest, NamesThatCouldNotBeReadBackAreRefused) {
    ProfileFile ini(path_);
    EXPECT_THROW(ini.WriteString("Parametros", "a=b", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("Para]metros", "Host", "x"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("Parametros", "", "x"), std::invalid_argument);
}

} // namespace
} // namespace vaz
