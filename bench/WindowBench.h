// What the window benchmarks share: per-run samples reported as median and p99, a form of twenty
// fields, and a real main window offscreen connected over loopback to the scripted host.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoScreens.h"
#include "DisplayStream.h"
#include "ScriptedHost.h"
#include "station/MacAddress.h"
#include "station/TerminalIdentity.h"
#include "windows/KrnApplication.h"
#include "windows/TFrmKrn.h"
#include "windows/TKrnEdit.h"

namespace vaz::bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// One timed run: its time goes to the benchmark (manual time) and to the samples.
inline void Record(benchmark::State& state, std::vector<double>& us, Clock::duration d) {
    state.SetIterationTime(std::chrono::duration<double>(d).count());
    us.push_back(Micros(d));
}

// The samples' median and 99th percentile, in microseconds, as counters of the benchmark.
inline void ReportPercentiles(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

inline constexpr int kFormFields = 20;

// Twenty labelled fields, one per row from row 2, cycling through numeric with two decimals,
// digits, text and whole numbers, as an order entry screen has them.
inline std::string TwentyFieldForm() {
    host::DisplayStream screen;
    screen.Box(0, 0, 0, 79, '7', '1').TextAt(0, 2, "CADASTRO DE ITENS");
    std::string descriptors;
    const char types[] = {'2', 'N', 'X', '0'};
    for (int i = 0; i < kFormFields; ++i) {
        screen.TextAt(2 + i, 2, "Item " + std::to_string(i + 1) + " ..........:");
        descriptors += host::FieldDescriptor(2 + i, 22, 12, types[i % 4]);
    }
    // Descriptors go after the display bytes, so the fields are created once the form is drawn.
    return screen.Bytes() + descriptors;
}

// The total length of the form's fields: the size of its reply after the terminal number.
inline constexpr size_t kFormReplyLength = kFormFields * 12;

// The record that shows the form again: clear the screen (which removes the fields), run program 1.
inline std::string ClearAndRun(const std::string& tag) {
    return tag + "\f" + host::RunProgram(1);
}

class OneAdapter : public AdapterSource {
public:
    std::vector<Adapter> List() const override {
        return {Adapter{"eth0", 2, false, 0, true, {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}};
    }
};

class NoVolume : public VolumeSerialSource {
public:
    std::optional<uint32_t> Serial() const override { return std::nullopt; }
};

// Boxes would wait for a click nobody gives: they are printed instead.
class BoxesToStderr : public NullFrontEnd {
public:
    void ShowBox(BoxKind, const std::string& text) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
    }
};

// Serves the window's events until pred holds; false when the time is up.
inline bool ServeUntil(const std::function<bool()>& pred, Clock::duration limit = 5s) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// The field control that has the focus, if any.
inline TKrnEdit* FocusedField() {
    return qobject_cast<TKrnEdit*>(QApplication::focusWidget());
}

// The focused field control as it stood before a new form: the control, and its life (a control
// released is reused for a field of a later screen).
struct FieldMark {
    const TKrnEdit* control = nullptr;
    uint64_t generation = 0;
};

inline FieldMark MarkFocusedField() {
    const TKrnEdit* f = FocusedField();
    return {f, f != nullptr ? f->Generation() : 0};
}

// The form is ready for input once a field 0 other than `before` (the control of the screen it
// replaces, in the life it had then) has the focus.
inline bool FormReady(const FieldMark& before) {
    const TKrnEdit* f = FocusedField();
    return f != nullptr && (f != before.control || f->Generation() != before.generation) &&
           f->Params().number == 0 && f->isVisible();
}

// A client window, shown and active offscreen, connected to a scripted host that numbered it 007
// and stored the twenty-field form as program 1. The form is not yet on the screen.
class WindowClient {
public:
    WindowClient() {
        const std::string dir = dir_.path().toStdString();
        std::ofstream(dir + "/vazavovu.ini") << "[Parametros]\r\nHost=127.0.0.1\r\nPorta=" << host.Port()
                                             << "\r\nTeclaEsc=1\r\nCopia=B\r\nLogoBmp=" << VAZ_LOGO << "\r\n";
        TerminalOptions options;
        options.timing.DisconnectReset = 1ms;
        options.lockDir = dir;
        options.adapters = &adapters_;
        options.volume = &volume_;
        window = std::make_unique<TFrmKrn>(dir, &boxes_, options);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            throw std::runtime_error("the window never became active");
        if (!window->Conecta() || !host.WaitForClient(5s) || !host.NextClientFrame(5s))
            throw std::runtime_error("the client did not connect to the scripted host");
        host.SendRecord(1, "***007507");
        host.SendRecord(1, "007" + host::StoreProgram(1, TwentyFieldForm()));
        if (!ServeUntil([this] { return window->State().programs.ScreenProgram[0][0] != 0; }))
            throw std::runtime_error("the host's records did not arrive");
    }
    ~WindowClient() {
        window->Desconecta();
        window->State().startup.CloseAllowed = 1;
    }

private:
    // Before the window, which uses them until it is gone.
    QTemporaryDir dir_;
    OneAdapter adapters_;
    NoVolume volume_;
    BoxesToStderr boxes_;

public:
    host::ScriptedHost host;
    std::unique_ptr<TFrmKrn> window;
};

// main() for the window benchmarks: the program's own application object on the offscreen
// platform, created after Google Benchmark has taken its own arguments.
inline int RunWindowBenchmarks(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    KrnApplication app(argc, argv);
    BoxesToStderr boxes;
    app.SetFrontEnd(&boxes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.SetFrontEnd(nullptr);
    return 0;
}

} // namespace vaz::bench
