// Latency seen from outside the process: a host on loopback sends the login screen to a client
// that has been connected and idle for a while, and times the auto-login answer frame. The client
// is the real program with its real X11 window (run this under Xvfb or another X server); beside
// it, in the same run and the same way, the floor: echo_floor, a plain C++ process of the same
// shape (a reader thread blocked in recv hands the frame to a main thread sleeping in poll, which
// answers). Each sample is a fresh process, connected, then left idle before the frame is sent.
//
// Run: DISPLAY=:N build-rel/bench/bench_wire_latency [samples] [idle-ms]
// Prints median and p99 of both, in microseconds, and the ratio of the medians.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DemoPrograms.h"
#include "ProgramBench.h"
#include "FrameConnection.h"
#include "LoopbackListener.h"
#include "StopSignal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace host = vaz::host;

struct Percentiles {
    double median = 0, p99 = 0;
};

Percentiles Of(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// Waits for the process to end by itself for a while, then ends it.
void Reap(pid_t pid) {
    for (auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(5ms))
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::optional<host::Frame> NextOfKind(host::FrameConnection& c, uint8_t kind, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= 0ms) return std::nullopt;
        host::Received r = c.Receive(left);
        if (r.status != host::ReceiveStatus::Frame) return std::nullopt;
        if (r.frame.kind == kind) return r.frame;
    }
}

// One sample: starts the process (words: the program and its arguments), accepts its connection,
// lets `prepare` bring it to where it waits for the login screen, leaves it idle, then times the
// login screen to the answer frame.
std::optional<double> Sample(const std::vector<std::string>& words, const std::string& dir,
                             host::LoopbackListener& listener, std::chrono::milliseconds idle,
                             const std::function<bool(host::FrameConnection&)>& prepare) {
    const pid_t pid = vaz::bench::Spawn(words, dir);
    if (pid < 0) return std::nullopt;
    std::optional<double> us;
    {
        host::StopSignal stop;
        host::FileDescriptor fd = listener.Accept(stop, 30s);
        if (fd.Valid()) {
            host::FrameConnection c(std::move(fd), stop);
            if (prepare(c)) {
                std::this_thread::sleep_for(idle);
                const std::string login = "007" + host::ProgramOf(host::DemoScreen::Login).content;
                const auto t0 = Clock::now();
                c.SendRecord(1, login);
                if (auto answer = NextOfKind(c, 1, 10s))
                    us = std::chrono::duration<double, std::micro>(answer->at - t0).count();
            }
            c.Shutdown();
        }
    }
    Reap(pid);
    return us;
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 40;
    const auto idle = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 300);
    if (!vaz::bench::UseXServer()) return 2;
    const vaz::bench::ScratchDirectory scratch("vaz-wire");
    if (!scratch.Made()) return 1;
    const std::string& where = scratch.Path();
    host::LoopbackListener listener(0);
    const std::string client = vaz::bench::CopyClient(
        VAZ_CLIENT_PROGRAM, where,
        "Host=127.0.0.1\r\nPorta=" + std::to_string(listener.Port()) +
            "\r\nTeclaEsc=1\r\nCopia=L\r\nLogoBmp=" VAZ_LOGO "\r\n");

    // The client identifies itself and is given its numbers; the floor needs nothing.
    auto numbered = [](host::FrameConnection& c) {
        if (!NextOfKind(c, 1, 30s)) return false;
        c.SendRecord(1, "***007507");
        return true;
    };
    auto nothing = [](host::FrameConnection&) { return true; };

    std::vector<double> ours, floor;
    // Alternating, so that whatever else the machine does falls on both alike.
    for (int i = 0; i < samples; ++i) {
        auto f = Sample({VAZ_ECHO_FLOOR, std::to_string(listener.Port())}, where, listener, idle, nothing);
        auto o = Sample({client, "demo", "demo"}, where, listener, idle, numbered);
        if (!f || !o) {
            std::fprintf(stderr, "sample %d failed (%s)\n", i, !f ? "floor" : "client");
            return 1;
        }
        floor.push_back(*f);
        ours.push_back(*o);
    }
    const Percentiles a = Of(floor), b = Of(ours);
    std::printf("%-44s median %8.1f us   p99 %8.1f us   (%d samples, %lld ms idle)\n",
                "floor: plain C++ echo, one thread hop", a.median, a.p99, samples, (long long)idle.count());
    std::printf("%-44s median %8.1f us   p99 %8.1f us\n", "client: login screen -> auto-login answer", b.median,
                b.p99);
    std::printf("client / floor: median %.2f x, p99 %.2f x\n", b.median / a.median, b.p99 / a.p99);
    return 0;
}
