// File transfer over loopback through the whole core: host -> terminal throughput for incompressible
// blocks, terminal -> host time per block beside Compres alone on the same blocks, CPU per MB.
//
// Run: build-rel/bench/bench_transfer [megabytes]. The host's frames are built before timing starts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostFrames.h"
#include "base/FrontEnd.h"
#include "base/TimerService.h"
#include "link/ConnectionView.h"
#include "link/FrameCodec.h"
#include "station/MacAddress.h"
#include "station/TerminalIdentity.h"
#include "terminal/Terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = 20000;

// The main thread's event loop, reduced to what the core posts.
class LoopFrontEnd : public vaz::FrontEnd {
public:
    void ShowBox(vaz::BoxKind, const std::string& text) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
    }
    void SetStatusPanel(vaz::StatusPanel, const std::string&) override {}
    void RequestRepaint() override {}
    void ProcessEvents() override { RunFor(std::chrono::milliseconds(1)); }
    void PostToMain(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        cv_.notify_one();
    }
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
            work();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

class BenchAdapter : public vaz::AdapterSource {
public:
    std::vector<vaz::Adapter> List() const override {
        return {vaz::Adapter{"eth0", 2, false, 0, true, {0x02, 0, 0, 0, 0, 0x43}}};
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

bool ReadAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

// One client frame: the kind byte alone (4, 6, 21), otherwise kind, length and payload.
std::vector<uint8_t> ReadClientFrame(int fd) {
    uint8_t kind = 0;
    if (!ReadAll(fd, &kind, 1)) return {};
    std::vector<uint8_t> frame{kind};
    if (kind == 4 || kind == 6 || kind == 21) return frame;
    uint8_t len[2];
    if (!ReadAll(fd, len, 2)) return {};
    frame.resize(3 + vaz::DecodeLength(len[0], len[1]));
    frame[1] = len[0];
    frame[2] = len[1];
    if (!ReadAll(fd, frame.data() + 3, frame.size() - 3)) return {};
    return frame;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto s = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

std::vector<uint8_t> RandomBlock(uint32_t seed) {
    std::vector<uint8_t> b(kBlock);
    uint32_t x = seed * 2654435761u + 7;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = uint8_t(x >> 24);
    }
    return b;
}

// Text of the kind a host application exchanges: words, numbers, line ends.
std::vector<uint8_t> TextBlock(uint32_t seed) {
    static const char* words[] = {"CLIENTE", "PEDIDO", "VALOR", "TOTAL", "PRODUTO", "QUANTIDADE",
                                  "ENTREGA", "SALDO",  "DATA",  "NOTA",  "FISCAL",  "ITEM"};
    std::vector<uint8_t> b;
    uint32_t x = seed * 2654435761u + 11;
    while (b.size() < kBlock) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::string piece = std::string(words[x % 12]) + " " + std::to_string(x % 100000) +
                            ((x >> 8) % 7 == 0 ? "\r\n" : ";");
        b.insert(b.end(), piece.begin(), piece.end());
    }
    b.resize(kBlock);
    return b;
}

struct Measured {
    double seconds = 0;
    double clientCpu = 0; // the process's CPU time in the phase, less the host thread's own
};

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    const size_t blocks = size_t(megabytes) * 1000 * 1000 / kBlock;

    uint16_t port;
    int listener = Listen(port);
    auto dir = std::filesystem::temp_directory_path() / ("vaz-bench-transfer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "locks");
    std::ofstream(dir / "vazavovu.ini")
        << "[Parametros]\r\nHost=127.0.0.1\r\nPorta=" << port << "\r\nTeclaEsc=1\r\nCopia=C\r\n";
    const std::string received = (dir / "recebido.bin").string();
    const std::string textFile = (dir / "texto.txt").string();
    const std::string randomFile = (dir / "aleatorio.bin").string();

    // Everything the host sends and the files the terminal sends, built before any timing.
    std::vector<std::vector<uint8_t>> randomFrames;
    std::vector<std::vector<uint8_t>> textBlocks, randomBlocks;
    for (uint32_t i = 0; i < 16; ++i) {
        randomBlocks.push_back(RandomBlock(i + 1));
        textBlocks.push_back(TextBlock(i + 1));
        randomFrames.push_back(vaz::host::EncodeHostFrame(7, std::span<const uint8_t>(randomBlocks.back())));
    }
    {
        std::ofstream text(textFile, std::ios::binary), random(randomFile, std::ios::binary);
        for (size_t i = 0; i < blocks; ++i) {
            text.write(reinterpret_cast<const char*>(textBlocks[i % 16].data()), kBlock);
            random.write(reinterpret_cast<const char*>(randomBlocks[i % 16].data()), kBlock);
        }
    }
    const auto rxCommand = vaz::host::EncodeHostFrame(1, "007\x1b\x1d  " + received +
                                                             "\x04"
                                                             "BENCH.BIN\x04" +
                                                             std::to_string(blocks * kBlock));
    const auto txText = vaz::host::EncodeHostFrame(1, "007\x1b\x1e  " + textFile +
                                                          "\x04"
                                                          "TEXTO.TXT");
    const auto txRandom = vaz::host::EncodeHostFrame(1, "007\x1b\x1e  " + randomFile +
                                                            "\x04"
                                                            "ALEAT.BIN");
    const auto end = vaz::host::EncodeHostFrame(4, std::string_view());
    const auto ready = vaz::host::EncodeHostFrame(6, std::string_view());

    LoopFrontEnd fe;
    vaz::NullConnectionView view;
    vaz::NullTimerService timers;
    BenchAdapter adapters;
    NoVolume volume;
    auto state = std::make_unique<vaz::TerminalState>();
    state->startup.ExeDir = dir.string() + "/";
    vaz::TerminalOptions options;
    options.lockDir = (dir / "locks").string();
    options.adapters = &adapters;
    options.volume = &volume;
    vaz::Terminal terminal(*state, fe, view, timers, options);

    Measured rx, txTextRun, txRandomRun;
    size_t txTextBlocks = 0, txRandomBlocks = 0;
    std::atomic<bool> hostDone{false};
    bool ok = true;
    std::thread host([&] {
        int fd = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        uint8_t ident[24];
        ReadAll(fd, ident, sizeof ident);
        WriteAll(fd, vaz::host::EncodeHostFrame(1, "***007003"));

        // Host -> terminal.
        WriteAll(fd, rxCommand);
        ReadClientFrame(fd); // the request
        auto t0 = Clock::now();
        double c0 = ThreadCpuSeconds();
        double p0 = ProcessCpuSeconds();
        for (size_t i = 0; i < blocks && ok; ++i) {
            WriteAll(fd, randomFrames[i % 16]);
            ok = ReadClientFrame(fd) == std::vector<uint8_t>{6};
        }
        WriteAll(fd, end);
        ok = ok && ReadClientFrame(fd).size() == 10; // the status
        rx.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        rx.clientCpu = (ProcessCpuSeconds() - p0) - (ThreadCpuSeconds() - c0);

        // Terminal -> host.
        auto send = [&](const std::vector<uint8_t>& command, Measured& m, size_t& count) {
            WriteAll(fd, command);
            ReadClientFrame(fd); // the request
            auto s0 = Clock::now();
            double h0 = ThreadCpuSeconds();
            double q0 = ProcessCpuSeconds();
            for (;;) {
                WriteAll(fd, ready);
                auto frame = ReadClientFrame(fd);
                if (frame.empty() || frame[0] != 7) break;
                ++count;
            }
            ok = ok && ReadClientFrame(fd).size() == 10;
            m.seconds = std::chrono::duration<double>(Clock::now() - s0).count();
            m.clientCpu = (ProcessCpuSeconds() - q0) - (ThreadCpuSeconds() - h0);
        };
        send(txText, txTextRun, txTextBlocks);
        send(txRandom, txRandomRun, txRandomBlocks);
        hostDone = true;
        uint8_t sink[64];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        close(fd);
    });

    if (!terminal.Conecta()) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    while (!hostDone)
        fe.RunFor(std::chrono::milliseconds(10));
    terminal.Desconecta();
    host.join();
    close(listener);

    // Compres alone on the very same blocks, as many times as they were sent.
    // Wall time and CPU time per block: on a busy machine the CPU time is the fairer comparison.
    struct Alone {
        double wall = 0;
        double cpu = 0;
    };
    auto compresAlone = [&](const std::vector<std::vector<uint8_t>>& source, size_t count) {
        std::vector<uint8_t> buf(vaz::kSendBufferSize);
        auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(buf.data(), source[i % 16].data(), kBlock);
            vaz::Compres(buf.data(), kBlock);
        }
        return Alone{std::chrono::duration<double>(Clock::now() - t0).count() / double(count),
                     (ThreadCpuSeconds() - c0) / double(count)};
    };
    const Alone compresText = compresAlone(textBlocks, txTextBlocks);
    const Alone compresRandom = compresAlone(randomBlocks, txRandomBlocks);
    const bool fileOk = std::filesystem::file_size(received) == blocks * kBlock;
    std::filesystem::remove_all(dir);

    const double mb = double(blocks * kBlock) / 1e6;
    std::printf("transfer of %zu blocks of %zu bytes (%.0f MB) each way, loopback\n", blocks, kBlock, mb);
    std::printf("host -> terminal, incompressible: %8.1f MB/s   (%.3f s; client CPU %.2f ms per MB)\n",
                mb / rx.seconds, rx.seconds, rx.clientCpu * 1e3 / mb);
    auto perBlock = [&](const char* what, const Measured& m, size_t count, Alone compres) {
        const double us = m.seconds / double(count) * 1e6;
        const double cpuUs = m.clientCpu / double(count) * 1e6;
        const double moved = double(count * kBlock) / 1e6;
        std::printf("terminal -> host, %-16s wall %7.1f us/block vs Compres alone %7.1f: ratio %.3f;"
                    " client CPU %7.1f us/block vs Compres alone %7.1f: ratio %.3f  (%.1f MB/s; %.2f ms CPU "
                    "per MB)\n",
                    what, us, compres.wall * 1e6, us / (compres.wall * 1e6), cpuUs, compres.cpu * 1e6,
                    cpuUs / (compres.cpu * 1e6), moved / m.seconds, m.clientCpu * 1e3 / moved);
    };
    perBlock("text:", txTextRun, txTextBlocks, compresText);
    perBlock("incompressible:", txRandomRun, txRandomBlocks, compresRandom);
    if (!ok || !fileOk) {
        std::fprintf(stderr, "the exchange went wrong (frames or file size)\n");
        return 1;
    }
    return 0;
}
