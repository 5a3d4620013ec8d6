// Text reports, with the real main window offscreen:
//   BM_ReportFirstPage: a 100 000-line report (about 8 MB) in the capture file; from command 5
//     handed to the dispatcher to the viewer's first page painted. Budget: 300 ms.
//   BM_ReportBlockAck: command 4 from the host's side over loopback, stop-and-wait: the largest
//     block a record carries is sent (frames prepared before timing) and the time runs until the
//     client's acknowledgement has arrived back at the host. Counters: median and p99 per block,
//     and MB/s of report text at the median, for report text and for bytes that do not
//     compress. Budget: at least 50 MB/s.
//
// Run (Release build): build-rel/bench/bench_text_report
#include <QPlainTextEdit>
#include <QPushButton>
#include <unistd.h>

#include "HostFrames.h"
#include "WindowBench.h"
#include "link/InboundQueue.h"
#include "screen/RecordDispatcher.h"
#include "services/ReportCapture.h"
#include "windows/QtReportSeat.h"
#include "windows/TFrmRelato.h"

namespace vaz::bench {
namespace {

constexpr int kReportLines = 100000;
constexpr size_t kMaxBlock = 20004 - 3 - 2; // a record's payload less the tag and the command word

// 78 characters and CR LF per line, a form feed every 60 lines, printer control bytes and
// accents here and there, as a listing has them.
std::string ListingText(int lines) {
    std::string text = "\x1b@";
    char line[128];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(line, sizeof line,
                      "%s%06d  Jos\xe9 da Concei\xe7\xe3o      S\xe3o Paulo       %8d,%02d  %10d,%02d%s\r\n",
                      i % 60 == 1 ? "\x0f" : "", i, i % 997, i % 100, i * 3 % 99991, i % 7,
                      i % 60 == 1 ? "\x12" : "");
        text += line;
        if (i % 60 == 0) text += '\f';
    }
    return text;
}

// Counts the paints of one widget.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

void Dispatch(Terminal& core, const std::string& data) {
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->fill(0);
    const std::string record = "\x01"
                               "007" +
                               data;
    std::copy(record.begin(), record.end(), buffer->begin());
    core.Dispatcher().TrataRegistro(buffer->data());
}

void BM_ReportFirstPage(benchmark::State& state) {
    WindowClient client;
    Terminal& core = client.window->Core();
    QtReportSeat& seat = client.window->Reports();
    const std::string capture = client.window->State().startup.ExeDir + kCaptureName;
    const std::string master = capture + ".master";
    const std::string text = ListingText(kReportLines);
    std::ofstream(master, std::ios::binary) << text;

    PaintWatch watch;
    seat.onViewerCreated = [&](TFrmRelato& viewer) {
        viewer.re_relato()->viewport()->installEventFilter(&watch);
    };
    std::vector<double> us;
    for (auto _ : state) {
        if (::link(master.c_str(), capture.c_str()) != 0) {
            state.SkipWithError("could not put the capture in place");
            break;
        }
        watch.paints = 0;
        const auto t0 = Clock::now();
        Dispatch(core, "\x1b\x1a");
        const bool painted = ServeUntil([&] { return watch.paints > 0; });
        const auto t1 = Clock::now();
        TFrmRelato* viewer = seat.CurrentViewer();
        if (!painted || viewer == nullptr || viewer->bt_pagina()->text() != QStringLiteral("1/1667")) {
            state.SkipWithError("the viewer did not paint the first of 1667 pages");
            break;
        }
        Record(state, us, t1 - t0);
        viewer->FecharClick(); // deletes the capture's name; the master stays
        ServeUntil([&] { return seat.CurrentViewer() == nullptr; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ::unlink(master.c_str());
    state.counters["report_MB"] = text.size() / 1e6;
    ReportPercentiles(state, us);
}

// Arg 0: blocks of the listing (report text, which the host's deflate shrinks about eightfold);
// arg 1: bytes that do not compress (no zero byte), the frame as long as the block.
void BM_ReportBlockAck(benchmark::State& state) {
    WindowClient client;
    host::ScriptedHost& host = client.host;
    std::string text = ListingText(400);
    if (state.range(0) == 1) {
        uint32_t x = 2463534242u;
        for (char& c : text) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(1 + x % 255);
        }
    }
    // Frames of full blocks, each from its own place in the text, encoded before timing.
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + kMaxBlock <= text.size() && frames.size() < 16; at += kMaxBlock / 3)
        frames.push_back(host::EncodeHostFrame(1, "007\x1b\x19" + text.substr(at, kMaxBlock)));
    const std::vector<uint8_t> start = host::EncodeHostFrame(1, std::string("007\x1b\x18"));

    auto ack = [&]() -> bool {
        std::optional<host::Frame> frame;
        const bool got = ServeUntil(
            [&] { return (frame = host.NextClientFrame(std::chrono::milliseconds(0))).has_value(); });
        return got && frame->kind == 1 && frame->PayloadText() == "007\x06";
    };
    host.Send(std::span<const uint8_t>(start));
    std::vector<double> us;
    size_t i = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& frame = frames[i++ % frames.size()];
        const auto t0 = Clock::now();
        host.Send(std::span<const uint8_t>(frame));
        const bool acked = ack();
        const auto t1 = Clock::now();
        if (!acked) {
            state.SkipWithError("no acknowledgement for the block");
            break;
        }
        Record(state, us, t1 - t0);
    }
    ReportPercentiles(state, us);
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        state.counters["MB_per_s"] = kMaxBlock / us[us.size() / 2]; // bytes per microsecond = MB/s
        state.counters["block_bytes"] = kMaxBlock;
        state.counters["frame_bytes"] = frames[0].size();
    }
}

BENCHMARK(BM_ReportFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReportBlockAck)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

} // namespace
} // namespace vaz::bench

int main(int argc, char** argv) {
    return vaz::bench::RunWindowBenchmarks(argc, argv);
}
