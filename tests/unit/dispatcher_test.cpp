// Tests of the record dispatcher: golden traces, command words, text search and the hooks' data.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FrontEnd.h"
#include "screen/RecordDispatcher.h"
#include "support/CoreHarness.h"
#include "support/GoldenTrace.h"
#include "support/StateNames.h"

namespace vaz::test {
namespace {

class DispatchTrace : public ::testing::TestWithParam<std::string> {};

TEST_P(DispatchTrace, Plays) {
    CoreHarness harness;
    GoldenTrace trace;
    harness.AddTraceDirectives(trace);
    trace.PlayFile(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Golden, DispatchTrace, ::testing::ValuesIn(GoldenTrace::GoldenFiles("dispatch_")),
                         [](const auto& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

const uint8_t* U(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(VerComando, RecognisesExactlyTheEightCommandWords) {
    struct Case {
        std::string bytes;
        HostCommand command;
        int code; // the protocol's number for it
    };
    using enum HostCommand;
    const Case cases[] = {
        {"\x1b\x16", Recebe_programa, 1}, {"\x1b\x17", LocalCommand, 2},
        {"\x1b\x18", ReportStart, 3},     {"\x1b\x19", ReportData, 4},
        {"\x1b\x1a", ReportEnd, 5},       {"\x1b\x1b", FormattedReport, 6},
        {"\x1b\x1c", None, 0},            {"\x1b\x1d", Cmd_RX_arquivo, 8},
        {"\x1b\x1e", Cmd_TX_arquivo, 9},  {"\x1b\x1f", None, 0},
        {"\x1b\x15", None, 0},            {"\x1b=", None, 0},
        {"\x1b", None, 0},                 {"\x16\x1b", None, 0},
        {"", None, 0},                      {"\x1b\x16more", Recebe_programa, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.bytes));
        std::string buffer = c.bytes + std::string(4, '\0');
        const HostCommand got = RecordDispatcher::Ver_comando(U(buffer.c_str()));
        EXPECT_EQ(got, c.command);
        EXPECT_EQ(static_cast<int>(got), c.code);
    }
}

TEST(ProcuraStr, FindsContiguousRunsUpToTheFirstZeroByte) {
    struct Case {
        std::string record;
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {"\x01"
         "007Usuario: x",
         "Usuario:", true},
        {"\x01"
         "Usuario:",
         "Usuario:", true}, // across the tag
        {"\x01"
         "007Usuari",
         "Usuario:", false}, // cut short
        {"\x01"
         "007Usu ario:",
         "Usuario:", false}, // not contiguous
        {std::string("\x01"
                     "007ab\0Usuario:",
                     14),
         "Usuario:", false}, // behind the zero byte
        {"\x01"
         "007abc",
         "", false}, // an empty text is never found
        {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.record) + " / " + c.text);
        std::string buffer = c.record + std::string(2, '\0');
        EXPECT_EQ(RecordDispatcher::Procura_str(U(buffer.data()), c.text), c.found);
    }
}

// Each command goes to its own hook with the data from its place in the record, never from
// behind the record's first zero byte; nothing is drawn or repainted.
TEST(DispatcherCommands, HandEachHookItsDataAndNothingElse) {
    struct Case {
        const char* name;
        std::string record;
        std::string hook;
        std::string data;
    };
    const std::string z(1, '\0');
    const Case cases[] = {
        {"program update",
         "\x01"
         "007\x1b\x16"
         "krn.exe\x04"
         "1234",
         "Recebe_programa",
         "krn.exe\x04"
         "1234"},
        {"local command",
         "\x01"
         "007\x1b\x17"
         "?ls -l",
         "LocalCommand", "ls -l"},
        {"local command, record ends at byte 6",
         "\x01"
         "007\x1b\x17" +
             z + "rm",
         "LocalCommand", ""},
        {"local command, nothing after the word",
         "\x01"
         "007\x1b\x17",
         "LocalCommand", ""},
        {"report start",
         "\x01"
         "007\x1b\x18"
         "ignored",
         "ReportStart", ""},
        {"report data",
         "\x01"
         "007\x1b\x19"
         "line 1\r\n",
         "ReportData", "line 1\r\n"},
        {"report end",
         "\x01"
         "007\x1b\x1a",
         "ReportEnd", ""},
        {"report data in a record of kind 0", z + "007\x1b\x19" + "line 2", "ReportData", "line 2"},
        {"formatted report",
         "\x01"
         "007\x1b\x1b"
         "01fields",
         "FormattedReport", "01fields"},
        {"file to the terminal",
         "\x01"
         "007\x1b\x1d"
         "..C:/a\x04"
         "b",
         "Cmd_RX_arquivo",
         "\x1b\x1d..C:/a\x04"
         "b"},
        {"file to the host",
         "\x01"
         "007\x1b\x1e"
         "..C:/a",
         "Cmd_TX_arquivo", "\x1b\x1e..C:/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHarness h;
        std::vector<std::pair<std::string, std::string>> calls;
        auto data = [&](const char* name) {
            return [&calls, name](const uint8_t* p) {
                calls.emplace_back(name, reinterpret_cast<const char*>(p));
            };
        };
        auto none = [&](const char* name) { return [&calls, name] { calls.emplace_back(name, ""); }; };
        DispatcherHooks& hooks = h.dispatcher.Hooks();
        hooks.Recebe_programa = data("Recebe_programa");
        hooks.LocalCommand = data("LocalCommand");
        hooks.ReportStart = none("ReportStart");
        hooks.ReportData = data("ReportData");
        hooks.ReportEnd = none("ReportEnd");
        hooks.FormattedReport = data("FormattedReport");
        hooks.Cmd_RX_arquivo = data("Cmd_RX_arquivo");
        hooks.Cmd_TX_arquivo = data("Cmd_TX_arquivo");
        hooks.PrintData = data("PrintData");
        h.state.startup.AutoLogin = 1; // a command is never examined for a login screen
        h.Feed(c.record);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, c.hook);
        EXPECT_EQ(Visible(calls[0].second), Visible(c.data));
        EXPECT_EQ(h.frontEnd.repaints, 0);
        EXPECT_TRUE(h.fields.calls.empty());
        EXPECT_EQ(h.state.dispatch.LoginAnswered, 0);
    }
}

// Print data goes to its hook only when the tag is the whole three-character PrinterNumber.
TEST(DispatcherPrintData, OnlyTheFullPrinterNumberTagsPrintData) {
    struct Case {
        std::string printer;
        std::string record;
        bool printed;
    };
    const Case cases[] = {
        {"507",
         "\x01"
         "507\x1b\x12"
         "data",
         true},
        {"507",
         "\x01"
         "507",
         true}, // no data: still a (zero-length) print
        {"",
         "\x01"
         "507data",
         false},
        {"5",
         "\x01"
         "5\0\0data",
         false},
        {"507",
         "\x01"
         "508data",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Visible(c.record));
        CoreHarness h;
        h.state.link.SetNumbers("007", c.printer);
        std::vector<std::string> printed;
        h.dispatcher.Hooks().PrintData = [&](const uint8_t* p) {
            printed.emplace_back(reinterpret_cast<const char*>(p));
        };
        h.Feed(c.record);
        ASSERT_EQ(printed.size(), c.printed ? 1u : 0u);
        if (c.printed) {
            EXPECT_EQ(printed[0], c.record.substr(4));
            EXPECT_EQ(h.frontEnd.repaints, 0);
        }
    }
}

// An exception from a hook leaves the record there and reaches the general handler; the next
// record is handled as usual.
TEST(DispatcherErrors, AHookFailureEndsOnlyThatRecord) {
    CoreHarness h;
    h.state.link.SetNumbers("007", "507");
    h.dispatcher.Hooks().PrintData = [](const uint8_t*) {
        throw std::runtime_error("Erro ao imprimir o documento.");
    };
    RunGuarded(h.frontEnd, [&] {
        h.Feed(std::string("\x01"
                           "507abc"));
    });
    ASSERT_EQ(h.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(h.frontEnd.boxes[0].text, "Erro ao imprimir o documento.");
    RunGuarded(h.frontEnd, [&] {
        h.Feed(std::string("\x01"
                           "007next"));
    });
    EXPECT_EQ(h.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(h.state.screen.TextPlane[0], 'n');
}

// A help line without a carriage return stops growing at its limit.
TEST(DispatcherHelp, AHelpLineIsBounded) {
    CoreHarness h;
    h.Feed(std::string("\x01"
                       "007\x1a"
                       "00"));
    const std::string chunk(19000, 'h');
    for (int i = 0; i < 3; ++i)
        h.Feed("\x01"
               "007" +
               chunk);
    EXPECT_EQ(h.state.dispatch.HelpLine.size(), kMaxHelpLine);
    h.Feed(std::string("\x01"
                       "007\r\x1f"));
    ASSERT_EQ(h.help.lines.size(), 1u);
    EXPECT_EQ(h.help.lines[0], std::string(kMaxHelpLine, 'h'));
}

} // namespace
} // namespace vaz::test
