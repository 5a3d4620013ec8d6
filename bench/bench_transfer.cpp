// File transfer over loopback through the whole core: host -> terminal throughput for incompressible
// blocks, terminal -> host time per block beside Compres alone on the same blocks, CPU per MB.
//
// The transfers run in rounds; after each terminal -> host transfer, Compres alone runs on the
// same blocks as many times, so that both see the same load on a shared machine. Each round's
// ratios are printed, then their medians.
//
// Run: build-rel/bench/bench_transfer [megabytes per round] [rounds]. The host's frames are built
// before timing starts.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostFrames.h"
#include "LoopbackBench.h"
#include "link/FrameCodec.h"

namespace {

using namespace vaz::bench;
constexpr size_t kBlock = 20000;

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

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double ProcessCpuSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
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
    size_t blocks = 0;
};

// Compres alone on the very same blocks, as many times as they were sent: wall and CPU time per
// block. On a busy machine the CPU time is the fairer comparison.
struct Alone {
    double wall = 0;
    double cpu = 0;
};
Alone CompresAlone(const std::vector<std::vector<uint8_t>>& source, size_t count) {
    std::vector<uint8_t> buf(vaz::kSendBufferSize);
    auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(buf.data(), source[i % 16].data(), kBlock);
        vaz::Compres(buf.data(), kBlock);
    }
    return Alone{std::chrono::duration<double>(Clock::now() - t0).count() / double(count),
                 (ThreadCpuSeconds() - c0) / double(count)};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One direction's rounds: time and CPU per block in the transfer and in Compres alone.
struct Rounds {
    std::vector<double> wallRatio, cpuRatio, wallUs, cpuUs, aloneWallUs, aloneCpuUs, cpuMsPerMb, mbPerSecond;
    void Add(const char* what, int round, const Measured& m, Alone alone) {
        const double us = m.seconds / double(m.blocks) * 1e6;
        const double cpu = m.clientCpu / double(m.blocks) * 1e6;
        const double moved = double(m.blocks * kBlock) / 1e6;
        wallUs.push_back(us);
        cpuUs.push_back(cpu);
        aloneWallUs.push_back(alone.wall * 1e6);
        aloneCpuUs.push_back(alone.cpu * 1e6);
        wallRatio.push_back(us / (alone.wall * 1e6));
        cpuRatio.push_back(cpu / (alone.cpu * 1e6));
        cpuMsPerMb.push_back(m.clientCpu * 1e3 / moved);
        mbPerSecond.push_back(moved / m.seconds);
        std::printf("  round %d %-16s wall %7.1f us/block vs Compres alone %7.1f: %.3f;"
                    " CPU %7.1f us/block vs %7.1f: %.3f\n",
                    round, what, us, alone.wall * 1e6, wallRatio.back(), cpu, alone.cpu * 1e6,
                    cpuRatio.back());
    }
    void Summary(const char* what) const {
        std::printf(
            "terminal -> host, %-16s median of %zu rounds: wall %7.1f us/block vs Compres alone %7.1f:"
            " ratio %.3f; client CPU %7.1f us/block vs Compres alone %7.1f: ratio %.3f  (%.1f MB/s;"
            " %.2f ms CPU per MB)\n",
            what, cpuRatio.size(), Median(wallUs), Median(aloneWallUs), Median(wallRatio), Median(cpuUs),
            Median(aloneCpuUs), Median(cpuRatio), Median(mbPerSecond), Median(cpuMsPerMb));
    }
};

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const size_t blocks = size_t(megabytes) * 1000 * 1000 / kBlock;

    LoopbackTerminal bench("vaz-bench-transfer", 'C', 0x43);
    LoopFrontEnd& fe = bench.frontEnd;
    const std::string received = (bench.dir / "recebido.bin").string();
    const std::string textFile = (bench.dir / "texto.txt").string();
    const std::string randomFile = (bench.dir / "aleatorio.bin").string();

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

    // The host thread runs one phase each time the main thread asks for it (0 reception, 1 text
    // sent, 2 incompressible sent, 3 the end) and counts the phases it is through with.
    std::atomic<int> request{-1}, completed{0};
    Measured measured[3];
    bool ok = true;
    std::thread host([&] {
        int fd = bench.AcceptClient();
        WriteAll(fd, vaz::host::EncodeHostFrame(1, "***007003"));
        auto receive = [&](Measured& m) {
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
            m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            m.clientCpu = (ProcessCpuSeconds() - p0) - (ThreadCpuSeconds() - c0);
            m.blocks = blocks;
        };
        auto send = [&](const std::vector<uint8_t>& command, Measured& m) {
            WriteAll(fd, command);
            ReadClientFrame(fd); // the request
            auto s0 = Clock::now();
            double h0 = ThreadCpuSeconds();
            double q0 = ProcessCpuSeconds();
            m.blocks = 0;
            for (;;) {
                WriteAll(fd, ready);
                auto frame = ReadClientFrame(fd);
                if (frame.empty() || frame[0] != 7) break;
                ++m.blocks;
            }
            ok = ok && ReadClientFrame(fd).size() == 10 && m.blocks == blocks;
            m.seconds = std::chrono::duration<double>(Clock::now() - s0).count();
            m.clientCpu = (ProcessCpuSeconds() - q0) - (ThreadCpuSeconds() - h0);
        };
        for (;;) {
            int phase;
            while ((phase = request.load()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (phase == 0) receive(measured[0]);
            if (phase == 1) send(txText, measured[1]);
            if (phase == 2) send(txRandom, measured[2]);
            request = -1;
            ++completed;
            if (phase == 3) break;
        }
        uint8_t sink[64];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        close(fd);
    });

    vaz::Terminal& terminal = *bench.terminal;
    if (!terminal.Conecta()) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    auto run = [&](int phase) {
        const int before = completed.load();
        request = phase;
        while (completed.load() == before)
            fe.RunFor(std::chrono::milliseconds(10));
    };
    const double mb = double(blocks * kBlock) / 1e6;
    std::printf("transfer of %zu blocks of %zu bytes (%.0f MB) each way, loopback, %d rounds\n", blocks,
                kBlock, mb, rounds);
    std::vector<double> rxMbPerSecond, rxCpuMsPerMb;
    Rounds text, random;
    bool fileOk = true;
    for (int round = 1; round <= rounds && ok; ++round) {
        run(0);
        fileOk = fileOk && std::filesystem::file_size(received) == blocks * kBlock;
        rxMbPerSecond.push_back(mb / measured[0].seconds);
        rxCpuMsPerMb.push_back(measured[0].clientCpu * 1e3 / mb);
        std::printf("  round %d host -> terminal, incompressible: %8.1f MB/s; client CPU %.2f ms per MB\n",
                    round, rxMbPerSecond.back(), rxCpuMsPerMb.back());
        run(1);
        text.Add("text:", round, measured[1], CompresAlone(textBlocks, measured[1].blocks));
        run(2);
        random.Add("incompressible:", round, measured[2], CompresAlone(randomBlocks, measured[2].blocks));
    }
    run(3);
    terminal.Desconecta();
    host.join();

    std::printf(
        "host -> terminal, incompressible: median of %zu rounds %8.1f MB/s; client CPU %.2f ms per MB\n",
        rxMbPerSecond.size(), Median(rxMbPerSecond), Median(rxCpuMsPerMb));
    text.Summary("text:");
    random.Summary("incompressible:");
    if (!ok || !fileOk) {
        std::fprintf(stderr, "the exchange went wrong (frames or file size)\n");
        return 1;
    }
    return 0;
}
