// Screen-ready time: from a record that clears the screen and runs a stored program of twenty
// fields, as the drain takes it from the screen queue, to the form ready for input (every field
// created over its cells, field 0 focused). Once through the core alone, once through the real
// main window offscreen with its edit controls. Budget: 2 ms.
//
// Run: build/bench/bench_screen_ready. Counters median_us and p99_us are per run.
#include <QSet>
#include <span>

#include "WindowBench.h"
#include "fields/FieldList.h"
#include "link/ConnectionView.h"
#include "link/RecordQueues.h"
#include "terminal/Terminal.h"
#include "base/TimerService.h"
#include "windows/TScreenView.h"

namespace vaz::bench {
namespace {

constexpr int kWarmUpRuns = 20;

// Queues one screen record as the receive thread does.
bool Queue(Terminal& terminal, const std::string& payload) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    return terminal.Queues().Push(1, bytes).status == PushResult::Status::Stored;
}

// The core with its own edit controls (no window): the drain runs here by hand, as the posted
// wake-up would run it.
void BM_ScreenReadyCore(benchmark::State& state) {
    BoxesToStderr frontEnd;
    NullConnectionView view;
    NullTimerService timers;
    OneAdapter adapters;
    NoVolume volume;
    auto terminalState = std::make_unique<TerminalState>();
    TerminalOptions options;
    options.adapters = &adapters;
    options.volume = &volume;
    Terminal terminal(*terminalState, frontEnd, view, timers, options);
    // Connected as far as the screen is concerned: the repaint and the field reload run.
    terminalState->link.LinkUp = true;

    auto feed = [&](const std::string& payload) {
        if (!Queue(terminal, payload)) return false;
        terminal.DrainRecords();
        return true;
    };
    auto ready = [&] {
        const auto* first = dynamic_cast<const NullFieldControl*>(terminal.Fields().Control(0));
        return terminal.Fields().Count() == kFormFields && terminalState->fields.CurrentField == 0 &&
               first != nullptr && first->Focused();
    };

    const std::string run = ClearAndRun("007");
    feed("007" + host::StoreProgram(1, TwentyFieldForm()));
    for (int i = 0; i < kWarmUpRuns; ++i)
        feed(run);

    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool queued = feed(run);
        const auto t1 = Clock::now();
        if (!queued || !ready()) {
            state.SkipWithError("the form was not ready for input after its record");
            break;
        }
        Record(state, us, t1 - t0);
    }
    ReportPercentiles(state, us);
}

// Watches paint events: which widgets have been painted since it was last cleared.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void Clear() { painted_.clear(); }
    bool Painted(const QWidget* w) const { return painted_.contains(w); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_.insert(watched);
        return false;
    }

private:
    QSet<const QObject*> painted_;
};

// The real window: the record goes into the connected client's screen queue, whose wake-up posts
// the drain to the event loop; timed until field 0 of the new form has the focus and the form
// has been painted: the screen's cells and every field control of the new form. (A paint event
// is seen as it starts: the event loop turn that delivered it has ended, so the paint is done,
// by the time the wait looks.)
void BM_ScreenReadyWindow(benchmark::State& state) {
    WindowClient client;
    Terminal& core = client.window->Core();
    const std::string run = ClearAndRun("007");
    const QWidget* screen = client.window->findChild<TScreenView*>();
    if (screen == nullptr) {
        state.SkipWithError("the window has no screen view");
        return;
    }
    PaintWatch paints;
    auto painted = [&] {
        if (!paints.Painted(screen)) return false;
        for (const TKrnEdit* edit : client.window->findChildren<TKrnEdit*>())
            if (edit->isVisible() && !paints.Painted(edit)) return false;
        return true;
    };

    auto show = [&]() -> std::optional<Clock::duration> {
        const FieldMark before = MarkFocusedField();
        paints.Clear();
        const auto t0 = Clock::now();
        if (!Queue(core, run) || !ServeUntil([&] { return FormReady(before) && painted(); })) return std::nullopt;
        const auto t1 = Clock::now();
        if (client.window->State().fields.FieldCount != kFormFields) return std::nullopt;
        return t1 - t0;
    };

    for (int i = 0; i < kWarmUpRuns; ++i)
        show();
    std::vector<double> us;
    for (auto _ : state) {
        const auto took = show();
        if (!took) {
            state.SkipWithError("the form was not ready for input after its record");
            break;
        }
        Record(state, us, *took);
    }
    ReportPercentiles(state, us);
    state.counters["live_controls"] = double(client.window->findChildren<TKrnEdit*>().size());
    state.counters["pooled_controls"] = double(client.window->findChild<TScreenView*>()->PooledControls());
}

} // namespace
} // namespace vaz::bench

BENCHMARK(vaz::bench::BM_ScreenReadyCore)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(vaz::bench::BM_ScreenReadyWindow)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return vaz::bench::RunWindowBenchmarks(argc, argv);
}
