// Keystroke to wire: ESC (a transmit key) pressed in the focused field of a twenty-field form, until
// the scripted host has read the whole reply frame over loopback. Between runs the host answers
// with the form again, as the next screen, and the focus returns to field 0 (not timed).
//
// Run: build/bench/bench_keystroke. Counters median_us and p99_us are per keystroke.
#include "WindowBench.h"

namespace vaz::bench {
namespace {

constexpr int kWarmUpRuns = 20;

void BM_KeystrokeToWire(benchmark::State& state) {
    WindowClient client;
    const std::string nextScreen = ClearAndRun("007");

    // Shows the form, presses ESC in field 0 and returns the time until the host had the reply.
    auto transmit = [&]() -> std::optional<Clock::duration> {
        const FieldMark before = MarkFocusedField();
        client.host.SendRecord(1, nextScreen);
        if (!ServeUntil([&] { return FormReady(before); })) return std::nullopt;
        const auto t0 = Clock::now();
        QTest::keyClick(FocusedField(), Qt::Key_Escape);
        const auto frame = client.host.NextClientFrame(5s);
        if (!frame || frame->kind != 1 || frame->payload.size() != 3 + kFormReplyLength ||
            frame->PayloadText().compare(0, 3, "007") != 0)
            return std::nullopt;
        return frame->at - t0;
    };

    for (int i = 0; i < kWarmUpRuns; ++i)
        transmit();
    std::vector<double> us;
    for (auto _ : state) {
        const auto took = transmit();
        if (!took) {
            state.SkipWithError("no reply of the form's size reached the host");
            break;
        }
        Record(state, us, *took);
    }
    ReportPercentiles(state, us);
}

} // namespace
} // namespace vaz::bench

BENCHMARK(vaz::bench::BM_KeystrokeToWire)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vaz::bench::RunWindowBenchmarks(argc, argv);
}
