// Hand-off latency: a record from the host through the receive thread, the queue and the main
// thread's dispatcher to a reply on the wire, beside a raw loopback echo; and idle wake-ups.
//
// Run: build/bench/bench_handoff [rounds]. Prints median and p99 in microseconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/ConnectionView.h"
#include "base/FrontEnd.h"
#include "station/MacAddress.h"
#include "station/TerminalIdentity.h"
#include "terminal/Terminal.h"
#include "base/TimerService.h"
#include "link/Transmitter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The main thread's event loop, reduced to what the core posts.
class LoopFrontEnd : public vaz::FrontEnd {
public:
    void ShowBox(vaz::BoxKind, const std::string& text) override { std::fprintf(stderr, "box: %s\n", text.c_str()); }
    void SetStatusPanel(vaz::StatusPanel, const std::string&) override {}
    void RequestRepaint() override {
        if (onRepaint) onRepaint();
    }
    void ProcessEvents() override { RunFor(std::chrono::milliseconds(1)); }
    void PostToMain(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        cv_.notify_one();
    }
    // Runs posted work until the deadline; counts every time the loop woke up.
    void RunFor(std::chrono::microseconds span) {
        const auto end = Clock::now() + span;
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!cv_.wait_until(lock, end, [&] { return !queue_.empty(); })) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            ++wakeups;
            work();
        }
    }
    std::function<void()> onRepaint;
    long wakeups = 0;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

class BenchAdapter : public vaz::AdapterSource {
public:
    std::vector<vaz::Adapter> List() const override {
        return {vaz::Adapter{"eth0", 2, false, 0, true, {0x02, 0, 0, 0, 0, 0x42}}};
    }
};

class NoVolume : public vaz::VolumeSerialSource {
public:
    std::optional<uint32_t> Serial() const override { return std::nullopt; }
};

int Listen(uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 4);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectTo(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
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
        while (ReadAll(fd, buf, sizeof buf)) (void)!write(fd, buf, sizeof buf);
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

    uint16_t port;
    int listener = Listen(port);
    auto dir = std::filesystem::temp_directory_path() / ("vaz-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "locks");
    std::ofstream(dir / "vazavovu.ini") << "[Parametros]\r\nHost=127.0.0.1\r\nPorta=" << port
                                        << "\r\nTeclaEsc=1\r\nCopia=B\r\n";

    LoopFrontEnd fe;
    vaz::NullConnectionView view;
    vaz::NullTimerService timers;
    BenchAdapter adapters;
    NoVolume volume;
    vaz::TerminalState state;
    state.startup.ExeDir = dir.string() + "/";
    vaz::TerminalOptions options;
    options.lockDir = (dir / "locks").string();
    options.adapters = &adapters;
    options.volume = &volume;
    vaz::Terminal terminal(state, fe, view, timers, options);

    // The host side: takes the identification, then sends a screen record and waits for the reply
    // that the main thread sends once the dispatcher has handled it.
    std::vector<double> handoff;
    std::atomic<bool> hostDone{false};
    std::thread host([&] {
        int fd = accept(listener, nullptr, nullptr);
        NoDelay(fd);
        uint8_t ident[24];
        ReadAll(fd, ident, sizeof ident);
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
    while (!hostDone) fe.RunFor(std::chrono::milliseconds(10));

    fe.wakeups = 0;
    const auto idle = std::chrono::seconds(2);
    fe.RunFor(idle);
    const double wakeupsPerSecond = double(fe.wakeups) / double(idle.count());

    terminal.Desconecta();
    host.join();
    close(listener);
    std::filesystem::remove_all(dir);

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
