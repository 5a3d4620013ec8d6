// A real client (main window offscreen, the whole core) with its own profile, identity and locks.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "station/MacAddress.h"
#include "station/TerminalIdentity.h"
#include "support/RecordingFrontEnd.h"
#include "windows/TFrmKrn.h"

namespace vaz::test {

// The workstation's identity as the tests want it: adapter 00-1A-2B-3C-4D-5E.
class OneAdapter : public AdapterSource {
public:
    std::vector<Adapter> List() const override {
        return {Adapter{"eth0", 2, false, 0, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}};
    }
};

class NoVolume : public VolumeSerialSource {
public:
    std::optional<uint32_t> Serial() const override { return std::nullopt; }
};

// Processes the window's events until pred holds or the time is up; the waits are for threads
// and sockets, never for a timer of the client (those are shortened by the fixture).
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// One client copy: its own directory with a profile, the injected identity, a lock directory that
// copies may share, and boxes recorded instead of shown.
class Client {
public:
    // extraProfile: more lines for the profile, each ending in "\r\n", with keys not written here.
    Client(uint16_t port, const std::string& lockDir, const std::string& letter = "1",
           std::chrono::milliseconds connectWait = std::chrono::seconds(10), const std::string& extraProfile = "",
           const std::string& host = "127.0.0.1") {
        EXPECT_TRUE(dir_.isValid());
        std::ofstream(dir_.path().toStdString() + "/vazavovu.ini")
            << "[Parametros]\r\nHost=" << host << "\r\nPorta=" << port << "\r\nTeclaEsc=1\r\nCopia=" << letter
            << "\r\nLogoBmp=" << dir_.path().toStdString() << "/no-logo.bmp\r\n"
            << extraProfile;
        TerminalOptions options;
        options.timing.ConnectWait = connectWait;
        options.timing.DisconnectReset = std::chrono::milliseconds(1);
        options.lockDir = lockDir;
        options.adapters = &adapters_;
        options.volume = &volume_;
        window = std::make_unique<TFrmKrn>(dir_.path().toStdString(), &boxes, options);
        boxes.boxes.clear(); // the missing logo of the test profile
    }
    ~Client() {
        if (window) {
            window->Desconecta();
            window->State().startup.CloseAllowed = 1;
        }
    }

    // The program's directory, where the profile is.
    std::string Dir() const { return dir_.path().toStdString(); }
    Terminal& Core() { return window->Core(); }
    TerminalState& State() { return window->State(); }
    bool Connected() { return State().link.LinkUp; }
    std::string Panel(int i) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        return label ? label->text().toStdString() : std::string("<no panel>");
    }
    // The characters of one screen row, empty cells as blanks.
    std::string Row(int r) {
        std::string s;
        for (int c = 0; c < kColumns; ++c) {
            uint8_t ch = State().screen.TextPlane[r * kColumns + c];
            s += ch ? static_cast<char>(ch) : ' ';
        }
        return s;
    }
    bool HasBox(const std::string& text) const {
        for (const auto& b : boxes.boxes)
            if (b.text == text) return true;
        return false;
    }

    RecordingFrontEnd boxes;
    std::unique_ptr<TFrmKrn> window;

private:
    QTemporaryDir dir_;
    OneAdapter adapters_;
    NoVolume volume_;
};

} // namespace vaz::test
