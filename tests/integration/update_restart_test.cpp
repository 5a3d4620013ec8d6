// The program update end to end: the real client program, run from a directory of its own, takes a
// new version from the host, puts it in place, and the new copy starts and connects again.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FrameConnection.h"
#include "LoopbackListener.h"
#include "StopSignal.h"
#include "station/RootVolumeSerial.h"
#include "station/SysfsAdapterSource.h"
#include "station/TerminalIdentity.h"

extern char** environ;

namespace vaz::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The processes running the program file path (the copies this test started, directly or not).
std::vector<pid_t> ProcessesOf(const std::string& path) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe == path) pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

// The client's next frame of the given kind, skipping others; nothing when the connection ended
// or the time ran out first.
std::optional<host::Frame> NextOfKind(host::FrameConnection& c, uint8_t kind, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms) return std::nullopt;
        host::Received r = c.Receive(left);
        if (r.status != host::ReceiveStatus::Frame) return std::nullopt;
        if (r.frame.kind == kind) return r.frame;
    }
}

class UpdateRestart : public ::testing::Test {
protected:
    void TearDown() override {
        // Whatever copy of the program still runs from the test's directory ends with it.
        for (pid_t pid : ProcessesOf(program_))
            kill(pid, SIGKILL);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }

    QTemporaryDir dir_;
    std::string program_;
    pid_t child_ = -1;
};

TEST_F(UpdateRestart, TheNewProgramTakesThePlaceOfTheOldAndConnectsAgain) {
    // The program identifies the machine by its own adapters or volume: without either it cannot
    // connect at all, and there is nothing to see here.
    if (SerialNum(SysfsAdapterSource(), RootVolumeSerial(), "U").empty())
        GTEST_SKIP() << "this machine gives the program no identity";
    ASSERT_TRUE(dir_.isValid());
    const std::string dir = dir_.path().toStdString();
    program_ = dir + "/vazavovu";
    fs::copy_file(VAZ_CLIENT_PROGRAM, program_);
    fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string oldProgram = ReadBytes(program_);
    // The new version: the same program with a few bytes after its end, which change nothing
    // when it runs but tell the two files apart.
    const std::string newProgram = oldProgram + std::string("nova versao");

    host::StopSignal stop;
    host::LoopbackListener listener(0);
    // The logo is found, or a box would wait for a click before the program connects.
    std::ofstream(dir + "/vazavovu.ini") << "[Parametros]\r\nHost=127.0.0.1\r\nPorta=" << listener.Port()
                                         << "\r\nTeclaEsc=1\r\nCopia=U\r\nLogoBmp=" << VAZ_LOGO << "\r\n";

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> words{program_, "ATUALIZA"};
    std::vector<char*> argv{words[0].data(), words[1].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    ASSERT_EQ(posix_spawn(&child_, program_.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The first copy connects at once and identifies itself.
    host::FileDescriptor first = listener.Accept(stop, 30s);
    ASSERT_TRUE(first.Valid()) << "the client never connected";
    host::FrameConnection one(std::move(first), stop);
    ASSERT_TRUE(NextOfKind(one, 1, 10s)) << "no identification";
    one.SendRecord(1, "***007003");

    // Command 1, then the blocks the client asks for: each carries one byte that is not data.
    one.SendRecord(1, "007\x1b\x16VAZAVOVU.EXE\x04" + std::to_string(newProgram.size()));
    auto request = NextOfKind(one, 5, 10s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->PayloadText(), "EVAZAVOVU.EXE");
    for (size_t at = 0; at < newProgram.size(); at += 19999) {
        one.SendRecord(7, newProgram.substr(at, 19999) + '\xEE');
        ASSERT_TRUE(NextOfKind(one, 6, 10s)) << "no acknowledgement for the block at " << at;
    }
    one.SendRecord(4, "");

    // The old copy ends its connection and its process; the new one connects again.
    EXPECT_EQ(one.Receive(10s).status, host::ReceiveStatus::Closed);
    int status = -1;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    child_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadBytes(program_), newProgram);
    EXPECT_EQ(ReadBytes(dir + "/old_vazavovu.exe"), oldProgram);

    host::FileDescriptor second = listener.Accept(stop, 30s);
    ASSERT_TRUE(second.Valid()) << "the new program did not connect";
    host::FrameConnection two(std::move(second), stop);
    EXPECT_TRUE(NextOfKind(two, 1, 10s)) << "no identification from the new program";
    EXPECT_EQ(ProcessesOf(program_).size(), 1u) << "one copy runs afterwards";
}

} // namespace
} // namespace vaz::test
