// Tests of the command line: the update word, the login buffer and the wipe of the password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/CommandLine.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using ::vaz::test::PrintTo;

// A writable argv, as the process receives it, with the program name in front.
class Argv {
public:
    explicit Argv(std::vector<std::string> params) : storage_(std::move(params)) {
        storage_.insert(storage_.begin(), "vazavovu");
        for (auto& s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(storage_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> storage_;
    std::vector<char*> pointers_;
};

std::string LoginText(const StartupState& s) {
    return std::string(s.LoginBuffer.data(), 16);
}

struct Case {
    const char* name;
    std::vector<std::string> params;
    bool connect;
    bool login;
    std::string buffer; // the 16 characters of LoginBuffer after Pega_comando, when login
};

class CommandLineCases : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineCases, ParsesAndFillsTheLoginBuffer) {
    const Case& c = GetParam();
    Argv args(c.params);
    CommandLine cmd(args.argc(), args.argv());
    EXPECT_EQ(cmd.ConnectAtStart(), c.connect);
    EXPECT_EQ(cmd.HasLogin(), c.login);
    if (!c.login) return;
    StartupState startup;
    startup.LoginBuffer.fill('#');
    cmd.Pega_comando(startup);
    EXPECT_EQ(LoginText(startup), c.buffer);
    EXPECT_EQ(startup.LoginBuffer[16], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    ::testing::Values(
        Case{"None", {}, false, false, ""}, Case{"UpdateLower", {"atualiza"}, true, false, ""},
        Case{"UpdateMixed", {"AtUaLiZa"}, true, false, ""},
        Case{"UpdateLonger", {"ATUALIZAR"}, false, false, ""}, Case{"OtherWord", {"outro"}, false, false, ""},
        Case{"LongUserAndPassword", {"joaozinhos", "segredo123"}, false, true, "joaozinhsegredo1"},
        Case{"ShortUserAndPassword", {"ana", "x"}, false, true, "ana     x       "},
        Case{"EmptyUser", {"", "senha"}, false, true, "        senha   "},
        Case{"ThirdParameterIgnored", {"ana", "pw", "extra"}, false, true, "ana     pw      "},
        Case{"UpdateWordAsUser", {"ATUALIZA", "pw"}, true, true, "ATUALIZApw      "},
        // UTF-8 from the shell becomes code page 1252 before cutting: eight characters, not bytes.
        Case{"AccentsCountAsOneCharacter", {"joãozinho", "çé"}, false, true, "jo\xE3ozinh\xE7\xE9      "},
        // Qt's own options and their values are not parameters, wherever they stand.
        Case{"QtOptionAlone", {"-platform", "offscreen"}, false, false, ""},
        Case{"QtOptionBeforeUpdate", {"-platform", "offscreen", "atualiza"}, true, false, ""},
        Case{"QtOptionsAroundLogin",
             {"--platform", "offscreen", "ana", "-reverse", "pw", "-style=fusion"},
             false,
             true,
             "ana     pw      "},
        Case{"QtOptionBetweenUserAndPassword", {"ana", "-display", ":1", "pw"}, false, true, "ana     pw      "},
        Case{"QtOptionWithoutItsValue", {"ana", "-platform"}, false, false, ""},
        Case{"OtherDashWordIsAParameter", {"-joao", "-pw"}, false, true, "-joao   -pw     "}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineWipe, PasswordBytesLeaveArgvButReachTheLoginBuffer) {
    Argv args({"maria", "s3cr3t!"});
    CommandLine cmd(args.argc(), args.argv());

    const std::string left(args.argv()[2]);
    EXPECT_EQ(left, std::string(7, 'x')) << "same length, every byte overwritten";
    EXPECT_EQ(std::string(args.argv()[1]), "maria");

    StartupState startup;
    cmd.Pega_comando(startup);
    EXPECT_EQ(LoginText(startup), "maria   s3cr3t! ");

    cmd.ForgetLogin();
    cmd.Pega_comando(startup);
    EXPECT_EQ(LoginText(startup), std::string(16, ' ')) << "our own copy is gone too";
}

TEST(CommandLineWipe, PasswordAfterQtOptionsIsTheOneWiped) {
    Argv args({"-platform", "offscreen", "maria", "s3cr3t!"});
    CommandLine cmd(args.argc(), args.argv());
    EXPECT_EQ(std::string(args.argv()[2]), "offscreen") << "Qt still finds its option";
    EXPECT_EQ(std::string(args.argv()[4]), std::string(7, 'x'));
    StartupState startup;
    cmd.Pega_comando(startup);
    EXPECT_EQ(LoginText(startup), "maria   s3cr3t! ");
}

TEST(CommandLineWipe, WipeArgumentOutOfRangeTouchesNothing) {
    Argv args({"ana"});
    for (int i : {-1, 2, 5})
        EXPECT_EQ(CommandLine::WipeArgument(args.argc(), args.argv(), i), "") << i;
    EXPECT_EQ(std::string(args.argv()[1]), "ana");
    EXPECT_EQ(CommandLine::WipeArgument(args.argc(), args.argv(), 1), "ana");
    EXPECT_EQ(std::string(args.argv()[1]), "xxx");
}

} // namespace
} // namespace vaz
