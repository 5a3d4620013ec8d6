// Hand-off latency: a record from the host through the receive thread, the queue and the main
// thread's dispatcher to a reply on the wire, beside a raw loopback echo; and idle wake-ups.
//
// Run: build/bench/bench_handoff [rounds]. Prints median and p99 in microseconds.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "LoopbackBench.h"
#include "link/Transmitter.h"

namespace {

using namespace vaz::bench;

int ConnectTo(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

void Report(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    double median = us[us.size() / 2];
    double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    std::printf("%-40s median %8.1f us   p99 %8.1f us   (%zu rounds)\n", what, median, p99, us.size());
}

// Round trips of a 7-byte message over a plain loopback connection echoed by a thread.
std::vector<double> RawEcho(int rounds) {
    uint16_t port;
    int listener = Listen(port);
    std::thread echo([&] {
        int fd = accept(listener, nullptr, nullptr);
        NoDelay(fd);
        uint8_t buf[7];
        while (ReadAll(fd, buf, sizeof buf))
            (void)!write(fd, buf, sizeof buf);
        close(fd);
    });
    int fd = ConnectTo(port);
    NoDelay(fd);
    std::vector<double> us;
    uint8_t msg[7] = {1, 0, 4, '0', '0', '1', 'A'}, back[7];
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        (void)!write(fd, msg, sizeof msg);
        ReadAll(fd, back, sizeof back);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    close(fd);
    echo.join();
    close(listener);
    return us;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::vector<double> raw = RawEcho(rounds);

    LoopbackTerminal bench("vaz-bench", 'B', 0x42);
    LoopFrontEnd& fe = bench.frontEnd;
    vaz::Terminal& terminal = *bench.terminal;

    // The host side: takes the identification, then sends a screen record and waits for the reply
    // that the main thread sends once the dispatcher has handled it.
    std::vector<double> handoff;
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        int fd = bench.AcceptClient();
        uint8_t record[7] = {1, 0, 4, '0', '0', '1', 'A'}, reply[7];
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            (void)!write(fd, record, sizeof record);
            if (!ReadAll(fd, reply, sizeof reply)) break;
            handoff.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        hostDone = true;
        // Stay connected and silent while the client's idle wake-ups are counted.
        uint8_t sink[64];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        close(fd);
    });

    const uint8_t r = 'R';
    fe.onRepaint = [&] { terminal.Sender().Transmite(1, "001", &r, 1); };
    if (!terminal.Conecta()) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    while (!hostDone)
        fe.RunFor(std::chrono::milliseconds(10));

    fe.wakeups = 0;
    const auto idle = std::chrono::seconds(2);
    fe.RunFor(idle);
    const double wakeupsPerSecond = double(fe.wakeups) / double(idle.count());

    terminal.Desconecta();
    host.join();

    Report("raw loopback echo (7 bytes)", raw);
    Report("record -> dispatcher -> reply frame", handoff);
    std::vector<double> sortedRaw = raw, sortedHandoff = handoff;
    std::sort(sortedRaw.begin(), sortedRaw.end());
    std::sort(sortedHandoff.begin(), sortedHandoff.end());
    std::printf("hand-off median / raw echo median: %.2f\n",
                sortedHandoff[sortedHandoff.size() / 2] / sortedRaw[sortedRaw.size() / 2]);
    std::printf("idle connected main-thread wake-ups: %.1f per second\n", wakeupsPerSecond);
    return 0;
}
