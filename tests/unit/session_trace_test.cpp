// The diagnostic trace: what it writes, what it never writes, its file, and its replay.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "station/ProfileFile.h"
#include "support/GoldenTrace.h"
#include "fields/KeyCodes.h"
#include "link/RecordQueues.h"
#include "support/FakeFieldControls.h"
#include "support/SessionReplay.h"
#include "support/TypingHarness.h"
#include "terminal/SessionTrace.h"

namespace vaz::test {
namespace {

namespace fs = std::filesystem;

class TraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vaz-trace-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path = (dir_ / "session.trace").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The file's directives: comments (the timestamps among them) and blank lines left out.
    static std::vector<std::string> Directives(const std::string& file) {
        std::vector<std::string> lines;
        std::istringstream in(Read(file));
        for (std::string line; std::getline(in, line);) {
            const size_t comment = line.find("   # ");
            if (line.empty() || line[0] == '#') continue;
            lines.push_back(comment == std::string::npos ? line : line.substr(0, comment));
        }
        return lines;
    }
    static void Sent(SessionTrace& trace, const std::string& tag, const std::string& data,
                     std::vector<SecretRange> secrets = {}, uint8_t kind = 1) {
        trace.FrameSent(kind, tag, reinterpret_cast<const uint8_t*>(data.data()), data.size(), secrets, false);
    }
    static void Taken(SessionTrace& trace, const std::string& record, char selector = 'D') {
        trace.RecordTaken(selector, reinterpret_cast<const uint8_t*>(record.data()), record.size());
    }
    // An auto-login as joao (password s3gr3d0) to a login screen, its answer, the menu after it.
    static void LogIn(SessionTrace& trace) {
        trace.Connected("00E0A1B2C3D4A", "joao    s3gr3d0 ", 27, 43);
        Sent(trace, "   ", "9.000E0A1B2C3D4A  ");
        Taken(trace, std::string("\x01***007507", 10));
        Taken(trace, std::string("\x01" "007\x0c" "Usuario: ........   Senha..: ........", 42));
        Sent(trace, "007", "joao    s3gr3d0 ", {{8, 8}});
    }

    fs::path dir_;
    std::string path;
};

// What a session looks like in the file: the header, the connection, records and replies, with
// the password of the auto-login and the hidden field's content as '*'.
TEST_F(TraceFile, WritesTheSessionWithItsSecretsHidden) {
    {
        SessionTrace trace({path});
        LogIn(trace);
        Taken(trace, std::string("\x01" "007\x0c" "Menu \"1\" \\ \xe9", 17));
        Sent(trace, "007", "000123Ab9#x!", {{6, 6}});
        trace.FrameSent(1, "007", nullptr, 0, {}, true);
    }
    const std::vector<std::string> expected = {
        "! format 1",
        "! masked",
        "! connect \"00E0A1B2C3D4A\"",
        "! autologin \"joao\" \"*******\"",
        "! transmit esc plus",
        "> 01 \"   9.000E0A1B2C3D4A  \"",
        "R 01 \"***007507\"",
        "R 01 \"007\" 0C \"Usuario: ........   Senha..: ........\"",
        "> 01 \"007joao    ********\"",
        "R 01 \"007\" 0C \"Menu \\\"1\\\" \\\\ \" E9",
        "> 01 \"007000123******\"",
    };
    EXPECT_EQ(Directives(path), expected);
    const std::string bytes = Read(path);
    EXPECT_EQ(bytes.find("s3gr3d0"), std::string::npos);
    EXPECT_EQ(bytes.find("Ab9#x!"), std::string::npos);
    EXPECT_NE(bytes.find("# keep-alive answered"), std::string::npos);
}

// The file exchange and text report blocks are summarised unless full payloads are asked for.
TEST_F(TraceFile, SummarisesTransferAndReportPayloads) {
    const std::string block = std::string("\x06", 1) + std::string(300, 'Q');
    const std::string reportBlock = std::string("\x01" "007\x1b\x19", 6) + "confidential listing";
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "summarised");
        fs::remove(path);
        {
            SessionTrace trace({path, full});
            Taken(trace, block, 'F');
            Taken(trace, reportBlock);
            Sent(trace, "007", std::string(200, 'Z'), {}, 6);
        }
        const std::string bytes = Read(path);
        EXPECT_EQ(bytes.find("QQQQ") != std::string::npos, full);
        EXPECT_EQ(bytes.find("confidential") != std::string::npos, full);
        EXPECT_EQ(bytes.find("ZZZZ") != std::string::npos, full);
        if (!full) {
            EXPECT_NE(bytes.find("# file record: kind 06, 301 bytes, fnv1a-64 "), std::string::npos);
            EXPECT_NE(bytes.find("# R text report block: kind 01, 26 bytes"), std::string::npos);
            EXPECT_NE(bytes.find("# > file exchange frame: kind 06, 204 bytes"), std::string::npos);
        }
    }
}

TEST_F(TraceFile, IsPrivateAndNeverFollowsALink) {
    const mode_t old = ::umask(0);
    { SessionTrace trace({path}); }
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file readable by others is made private before anything is written to it.
    const std::string loose = (dir_ / "loose.trace").string();
    std::ofstream(loose) << "# older\n";
    fs::permissions(loose, fs::perms(0644));
    { SessionTrace trace({loose}); }
    ASSERT_EQ(::stat(loose.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A symbolic link planted where the trace goes is refused, and its target stays untouched.
    const std::string target = (dir_ / "target").string();
    std::ofstream(target) << "keep";
    const std::string link = (dir_ / "link.trace").string();
    fs::create_symlink(target, link);
    EXPECT_THROW(SessionTrace({link}), std::runtime_error);
    EXPECT_EQ(Read(target), "keep");
    EXPECT_THROW(SessionTrace({(dir_ / "no-such-dir" / "x.trace").string()}), std::runtime_error);
}

// Past the size limit the file is renamed with ".1" (replacing an older one) and begun again,
// each with its own header.
TEST_F(TraceFile, RotatesAtItsSizeLimit) {
    {
        SessionTrace trace({path, false, 2000});
        for (int i = 0; i < 60; ++i)
            Taken(trace, std::string("\x01" "007\x0c", 5) + "screen " + std::to_string(i));
    }
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_LE(fs::file_size(path), 2000u);
    EXPECT_LE(fs::file_size(path + ".1"), 2000u);
    EXPECT_GT(fs::file_size(path + ".1"), 1500u);
    const std::vector<std::string> now = Directives(path);
    ASSERT_GE(now.size(), 3u);
    EXPECT_EQ(now[0], "! format 1");
    EXPECT_EQ(now.back(), "R 01 \"007\" 0C \"screen 59\"");
    EXPECT_EQ(Directives(path + ".1")[0], "! format 1");
}

// Failures of a played trace, captured instead of reported.
std::vector<std::string> ReplayFailures(const std::string& file) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter capture(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        ReplaySession(file);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

// A trace written by SessionTrace replays clean against the core; a reply changed in the file is
// reported at its line; a trace of another format is refused, and nothing after that line runs.
TEST_F(TraceFile, ReplaysAndReportsWhereRepliesDiffer) {
    {
        SessionTrace trace({path});
        LogIn(trace);
        Taken(trace, std::string("\x01" "007\x0c" "Menu", 9));
    }
    EXPECT_EQ(ReplayFailures(path), std::vector<std::string>{});

    std::string text = Read(path);
    const size_t answer = text.find("\"007joao    ********\"");
    ASSERT_NE(answer, std::string::npos);
    text.replace(answer, 9, "\"007maria");
    const std::string changed = (dir_ / "changed.trace").string();
    std::ofstream(changed, std::ios::binary) << text;
    const std::vector<std::string> failures = ReplayFailures(changed);
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures[0].find("maria"), std::string::npos) << failures[0];

    const std::string older = (dir_ / "older.trace").string();
    std::ofstream(older) << "! format 0\nR 01 \"***007507\"\n> 01 \"never checked\"\n";
    const std::vector<std::string> refused = ReplayFailures(older);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("older.trace:1: trace format 0 is not supported: this version reads format 1"),
              std::string::npos)
        << refused[0];
}

// The user's keys go into the trace as the typing harness plays them, and the file replays clean:
// a caret the keys alone would not have put there, a click into a field, text pasted, an arrow
// held back by an '8'. In the hidden fields every typed or pasted character is a '*', a refused
// one only a comment, and nothing tells a '2' or '8' from other keys.
TEST_F(TraceFile, RecordsTheUsersKeysAndReplaysThem) {
    {
        TypingHarness rig(TraceOptions{path});
        rig.state.link.TransmitKeyEsc = kKeyEsc;
        // A text field of 5, a hidden text field of 8 and a hidden digit field of 4.
        const std::string screen = std::string("007\x1a" "01" "\x1d\x22\x2a\x24" "A00 " "\x1d\x24\x2a\x27" "A10 "
                                               "\x1d\x26\x2a\x23" "N10 " "\x1f\x10" "01");
        rig.terminal.Queues().Push(1, std::span(reinterpret_cast<const uint8_t*>(screen.data()), screen.size()));
        rig.terminal.DrainRecords();
        ASSERT_EQ(rig.controls.focused, &FakeField(rig.terminal.Fields(), 0));

        for (const char c : std::string("AbC"))
            rig.Focused().Press(static_cast<uint8_t>(c));
        rig.Focused().Select(1, 1); // the caret moved back with an arrow the core never sees
        rig.Focused().Press('x');
        rig.Focused().Press('8');
        rig.Focused().Up(kKeyCodeUp); // held back by the '8'
        rig.Focused().Press(kKeyEnter);
        for (const char c : std::string("s3crEt"))
            rig.Focused().Press(static_cast<uint8_t>(c));
        rig.Focused().Commit("Qz");
        rig.controls.MoveFocus(&FakeField(rig.terminal.Fields(), 2)); // a click
        for (const char c : std::string("1w2"))
            rig.Focused().Press(static_cast<uint8_t>(c));
        rig.Focused().Up('2'); // it clears the guard the '2' set: written, it would tell the '2'
        rig.Focused().Press('7');
        rig.Focused().Press(kKeyEsc, true); // a held transmit key sends nothing
        rig.Focused().Press(kKeyEsc);
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 0).Text(), "Ax8bC");
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 1).Text(), "s3crEtQz");
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 2).Text(), "127");
    }
    std::vector<std::string> keys;
    for (const std::string& line : Directives(path))
        if (!line.starts_with("R ")) keys.push_back(line);
    const std::vector<std::string> expected = {
        "! format 1", "! masked",
        "K \"A\"", "K \"b\"", "K \"C\"", "! select 1 1", "K \"x\"", "! select 2 2", "K \"8\"", "U Up", "K Enter",
        "K \"*\"", "K \"*\"", "K \"*\"", "K \"*\"", "K \"*\"", "K \"*\"", "! select 6 6", "T \"**\"",
        "! focus 2", "K \"*\"", "K \"*\"", "K \"*\"", "K Esc",
        "> 01 \"007Ax8bC************\"",
    };
    EXPECT_EQ(keys, expected);
    EXPECT_NE(Read(path).find("# a key the hidden field refused"), std::string::npos);
    EXPECT_EQ(ReplayFailures(path), std::vector<std::string>{});
}

// A paste under the trace is the text each character put in, its Tab a move to the next field,
// and the auto-advance of a full field the program's own: the file replays to the same reply.
TEST_F(TraceFile, APasteIsWrittenAsItsCharactersAndReplays) {
    {
        TypingHarness rig(TraceOptions{path});
        rig.state.link.TransmitKeyEsc = kKeyEsc;
        // A text field of 5 that moves on when full, a text field of 5 and a digit field of 4.
        const std::string screen = std::string("007\x1a" "01" "\x1d\x22\x2a\x24" "A01 " "\x1d\x24\x2a\x24" "A00 "
                                               "\x1d\x26\x2a\x23" "N00 " "\x1f\x10" "01");
        rig.terminal.Queues().Push(1, std::span(reinterpret_cast<const uint8_t*>(screen.data()), screen.size()));
        rig.terminal.DrainRecords();
        rig.Focused().Paste("abcdefg\t1x2");
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 0).Text(), "abcde");
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 1).Text(), "fg");
        EXPECT_EQ(FakeField(rig.terminal.Fields(), 2).Text(), "12");
        EXPECT_EQ(rig.seat.beeps, 1);
        rig.Focused().Press(kKeyEsc);
    }
    std::vector<std::string> keys;
    for (const std::string& line : Directives(path))
        if (line.starts_with("T ") || line.starts_with("! focus") || line.starts_with("> ")) keys.push_back(line);
    const std::vector<std::string> expected = {
        "T \"a\"", "T \"b\"", "T \"c\"", "T \"d\"", "T \"e\"", "T \"f\"", "T \"g\"",
        "! focus 2", "T \"1\"", "T \"2\"", "> 01 \"007abcdefg   0012\"",
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(ReplayFailures(path), std::vector<std::string>{});
}

// Where the trace goes: the variable wins over the profile, a profile path is taken beside the
// program, and either switch asks for full payloads.
TEST_F(TraceFile, ReadsItsSettings) {
    const std::string ini = (dir_ / "vazavovu.ini").string();
    struct Case {
        const char* name;
        const char* profile;
        const char* envPath;
        const char* envFull;
        std::string path;
        bool full;
    };
    const std::string exeDir = dir_.string() + "/";
    const std::vector<Case> cases = {
        {"off", "", nullptr, nullptr, "", false},
        {"profile, relative", "Rastro=t.trace\r\n", nullptr, nullptr, exeDir + "t.trace", false},
        {"profile, absolute", "Rastro=/var/tmp/t.trace\r\nRastroCompleto=1\r\n", nullptr, nullptr,
         "/var/tmp/t.trace", true},
        {"variable wins", "Rastro=t.trace\r\n", "here.trace", nullptr, "here.trace", false},
        {"variable asks full", "", "here.trace", "1", "here.trace", true},
        {"empty variable", "Rastro=t.trace\r\n", "", nullptr, exeDir + "t.trace", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(ini, std::ios::trunc) << "[Parametros]\r\n" << c.profile;
        const TraceOptions options = ReadTraceOptions(ProfileFile(ini), exeDir, c.envPath, c.envFull);
        EXPECT_EQ(options.path, c.path);
        EXPECT_EQ(options.fullPayloads, c.full);
    }
}

// Recorded sessions kept in tests/golden replay clean.
class RecordedSession : public ::testing::TestWithParam<std::string> {};
TEST_P(RecordedSession, ReplaysClean) { ReplaySession(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Golden, RecordedSession, ::testing::ValuesIn(GoldenTrace::GoldenFiles("session_")),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace vaz::test
