// Benchmarks of the frame codec: compressing and inflating payloads, and reading frames.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "link/FrameCodec.h"
#include "link/FrameReader.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 24 x 80 screen record: the tag, then twenty lines of item text among blanks.
Bytes ScreenRecord() {
    Bytes out(1920, ' ');
    std::memcpy(out.data(), "007", 3);
    const char* item = "Codigo: 000123  Descricao: PARAFUSO SEXTAVADO 3/8";
    for (size_t row = 2; row < 22; ++row)
        std::memcpy(out.data() + row * 80 + 8, item, std::strlen(item));
    return out;
}

Bytes Noise(size_t n) {
    std::mt19937 gen(1);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen() >> 24);
    return out;
}

void Compress(benchmark::State& state, const Bytes& input) {
    Bytes buf(input.size());
    for (auto _ : state) {
        std::memcpy(buf.data(), input.data(), input.size());
        benchmark::DoNotOptimize(vaz::Compres(buf.data(), buf.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void Inflate(benchmark::State& state, const Bytes& input) {
    Bytes wire = input;
    wire.resize(vaz::Compres(wire.data(), wire.size()));
    Bytes buf(vaz::kReceiveBufferSize);
    for (auto _ : state) {
        std::memcpy(buf.data(), wire.data(), wire.size());
        benchmark::DoNotOptimize(vaz::DeCompres(buf.data(), wire.size(), buf.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_CompresScreen(benchmark::State& state) {
    Compress(state, ScreenRecord());
}
void BM_CompresIncompressible(benchmark::State& state) {
    Compress(state, Noise(20000));
}
void BM_DeCompresScreen(benchmark::State& state) {
    Inflate(state, ScreenRecord());
}
void BM_DeCompresIncompressible(benchmark::State& state) {
    Inflate(state, Noise(20000));
}

// Reads one frame per iteration from a stream that holds the frame once, rewound each time.
void ReadFrames(benchmark::State& state, const Bytes& payload) {
    Bytes wire = payload;
    wire.resize(vaz::Compres(wire.data(), wire.size()));
    const vaz::WireLength len = vaz::EncodeLength(wire.size());
    wire.insert(wire.begin(), {1, len.high, len.low});
    vaz::NullFrontEnd fe;
    std::atomic<bool> linkUp{true};
    vaz::MemoryStream stream(wire);
    vaz::Transmitter tx(fe, linkUp, [] {});
    vaz::FrameReader reader(stream, tx, [] { return std::string("002"); });
    for (auto _ : state) {
        stream.Rewind();
        benchmark::DoNotOptimize(reader.ReadFrame().payload.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}

void BM_ReadScreenFrame(benchmark::State& state) {
    ReadFrames(state, ScreenRecord());
}
void BM_ReadFileChunkFrame(benchmark::State& state) {
    ReadFrames(state, Noise(20000));
}

} // namespace

BENCHMARK(BM_CompresScreen);
BENCHMARK(BM_CompresIncompressible);
BENCHMARK(BM_DeCompresScreen);
BENCHMARK(BM_DeCompresIncompressible);
BENCHMARK(BM_ReadScreenFrame);
BENCHMARK(BM_ReadFileChunkFrame);

BENCHMARK_MAIN();
