// Start-up to the idle window, seen from outside: each sample starts a program and times, from the
// moment it is spawned, until its window on the X server shows exactly its settled picture (menu,
// status bar, logo: whatever the program shows when idle). Three programs in the same run, taken in
// turns so that whatever else the machine does falls on all alike:
//   xterm     an xterm running /bin/sh (found on PATH; scripts/install-deps.sh bench installs it)
//   bare Qt   bare_qt_window: a Qt 6 main window of our size with a menu bar and a status bar
//   vazavovu  the client, idle (not connected), from a directory of its own with the demo logo
// The settled picture is taken once per program (after two seconds) before the samples; a sample
// then polls that rectangle of the screen until it matches. Run it with no window manager, so that
// nothing else draws there (Xvfb :N -screen 0 1280x1024x24 &).
//
// Run: DISPLAY=:N build-rel/bench/bench_startup [samples] [idle-ms] [client-program]
// (another client program, e.g. an earlier build, to compare before and after in one run)
// Prints median and p99 per program in milliseconds, and the client's ratios to the other two.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramBench.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Program {
    std::string name;
    std::vector<std::string> argv;
    std::string dir;
    QRect area;     // where its window shows
    QImage settled; // what it shows there when idle
    std::vector<double> ms;
    int failed = 0;
};

void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (auto end = Clock::now() + 2s; Clock::now() < end; std::this_thread::sleep_for(5ms))
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

QImage Grab(QScreen& screen, const QRect& r) {
    return screen.grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel that differs between the two pictures.
QRect Difference(const QImage& a, const QImage& b) {
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool WaitFor(QScreen& screen, const QRect& r, const QImage& picture, std::chrono::milliseconds limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(200us))
        if (Grab(screen, r) == picture) return true;
    return false;
}

// Runs the program once and keeps where its window shows and what it shows there when settled.
bool Settle(QScreen& screen, Program& p, const QImage& empty) {
    const pid_t pid = vaz::bench::Spawn(p.argv, p.dir);
    if (pid < 0) return false;
    std::this_thread::sleep_for(2s);
    const QImage shown = Grab(screen, screen.geometry());
    End(pid);
    p.area = Difference(empty, shown);
    if (p.area.isEmpty()) return false;
    p.settled = shown.copy(p.area);
    return WaitFor(screen, p.area, empty.copy(p.area), 5s);
}

std::optional<double> Sample(QScreen& screen, const Program& p, const QImage& empty) {
    const auto t0 = Clock::now();
    const pid_t pid = vaz::bench::Spawn(p.argv, p.dir);
    if (pid < 0) return std::nullopt;
    const bool shown = WaitFor(screen, p.area, p.settled, 10s);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    End(pid);
    // The next sample starts from an empty screen again.
    if (!shown || !WaitFor(screen, p.area, empty.copy(p.area), 5s)) return std::nullopt;
    return ms;
}

double At(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * q))];
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 30;
    const auto idle = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 300);
    if (!vaz::bench::UseXServer()) return 2;
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();

    const vaz::bench::ScratchDirectory scratch("vaz-startup");
    if (!scratch.Made()) return 1;
    const std::string& where = scratch.Path();
    // Qt wants a private runtime directory; without one each Qt program complains on stderr.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        fs::create_directory(where + "/runtime");
        fs::permissions(where + "/runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (where + "/runtime").c_str(), 1);
    }
    const std::string client =
        vaz::bench::CopyClient(argc > 3 ? argv[3] : VAZ_CLIENT_PROGRAM, where, "LogoBmp=" VAZ_LOGO "\r\n");

    std::vector<Program> programs;
    if (std::system("command -v xterm >/dev/null") == 0)
        programs.push_back({"xterm (sh)", {"xterm", "-e", "/bin/sh"}, where, {}, {}, {}});
    else
        std::fprintf(stderr, "xterm not found: measured without it (scripts/install-deps.sh bench installs it)\n");
    programs.push_back({"bare Qt 6 window with a menu bar", {VAZ_BARE_QT_WINDOW}, where, {}, {}, {}});
    programs.push_back({"vazavovu, idle", {client}, where, {}, {}, {}});

    const QImage empty = Grab(*screen, screen->geometry());
    for (Program& p : programs)
        if (!Settle(*screen, p, empty)) {
            std::fprintf(stderr, "%s: no settled window seen\n", p.name.c_str());
            return 1;
        }
    for (int i = 0; i < samples; ++i)
        for (Program& p : programs) {
            std::this_thread::sleep_for(idle);
            const auto ms = Sample(*screen, p, empty);
            if (ms)
                p.ms.push_back(*ms);
            else
                ++p.failed; // not shown in time, or not gone after: reported beside the figures
        }
    for (const Program& p : programs)
        if (p.ms.empty()) {
            std::fprintf(stderr, "%s: no sample succeeded\n", p.name.c_str());
            return 1;
        }
    for (const Program& p : programs)
        std::printf("%-34s median %7.1f ms   p99 %7.1f ms   (%zu samples, %d failed)\n", p.name.c_str(),
                    At(p.ms, 0.5), At(p.ms, 0.99), p.ms.size(), p.failed);
    const Program& ours = programs.back();
    for (size_t i = 0; i + 1 < programs.size(); ++i)
        std::printf("client / %s: median %.2f x\n", programs[i].name.c_str(), At(ours.ms, 0.5) / At(programs[i].ms, 0.5));
    return 0;
}
