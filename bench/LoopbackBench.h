// What the core benchmarks over loopback share: the main thread's loop reduced to what the core
// posts, a listening socket for the benchmark's own host, and the core terminal in a directory
// of its own whose profile points at that socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/FrontEnd.h"
#include "base/TimerService.h"
#include "link/ConnectionView.h"
#include "station/MacAddress.h"
#include "station/TerminalIdentity.h"
#include "terminal/Terminal.h"

namespace vaz::bench {

using Clock = std::chrono::steady_clock;

// The main thread's event loop, reduced to what the core posts. Boxes go to stderr.
class LoopFrontEnd : public FrontEnd {
public:
    void ShowBox(BoxKind, const std::string& text) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
    }
    void SetStatusPanel(StatusPanel, const std::string&) override {}
    void RequestRepaint() override {
        if (onRepaint) onRepaint();
    }
    void ProcessEvents() override { RunFor(std::chrono::milliseconds(1)); }
    void PostToMain(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        cv_.notify_one();
    }
    // Runs posted work until the deadline; counts every time the loop woke up for work.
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

inline void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A socket listening on a free loopback port.
inline int Listen(uint16_t& port) {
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

inline bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

class OneAdapter : public AdapterSource {
public:
    explicit OneAdapter(uint8_t last) : last_(last) {}
    std::vector<Adapter> List() const override {
        return {Adapter{"eth0", 2, false, 0, true, {0x02, 0, 0, 0, 0, last_}}};
    }

private:
    uint8_t last_;
};

class NoVolume : public VolumeSerialSource {
public:
    std::optional<uint32_t> Serial() const override { return std::nullopt; }
};

// The core terminal of one benchmark, in a temporary directory named after it (removed at the
// end), with instance letter copy; its profile points at the listener, which the benchmark's
// host thread accepts on.
class LoopbackTerminal {
public:
    LoopbackTerminal(const std::string& name, char copy, uint8_t macLast)
        : listener(Listen(port)),
          dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))),
          adapters_(macLast), state_(std::make_unique<TerminalState>()) {
        std::filesystem::create_directories(dir / "locks");
        std::ofstream(dir / "vazavovu.ini") << "[Parametros]\r\nHost=127.0.0.1\r\nPorta=" << port
                                            << "\r\nTeclaEsc=1\r\nCopia=" << copy << "\r\n";
        state_->startup.ExeDir = dir.string() + "/";
        TerminalOptions options;
        options.lockDir = (dir / "locks").string();
        options.adapters = &adapters_;
        options.volume = &volume_;
        terminal = std::make_unique<Terminal>(*state_, frontEnd, view_, timers_, options);
    }
    ~LoopbackTerminal() {
        terminal.reset();
        close(listener);
        std::filesystem::remove_all(dir);
    }

    // The host's side: the client's connection, without delay, its identification taken.
    int AcceptClient() {
        int fd = accept(listener, nullptr, nullptr);
        NoDelay(fd);
        uint8_t ident[24];
        ReadAll(fd, ident, sizeof ident);
        return fd;
    }

    uint16_t port = 0;
    int listener;
    std::filesystem::path dir;
    LoopFrontEnd frontEnd;

private:
    NullConnectionView view_;
    NullTimerService timers_;
    OneAdapter adapters_;
    NoVolume volume_;
    std::unique_ptr<TerminalState> state_;

public:
    std::unique_ptr<Terminal> terminal;
};

} // namespace vaz::bench
