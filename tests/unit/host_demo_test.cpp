// Tests of the demo host's demonstration: its control codes, played through the client's own
// dispatcher, and the session that sends it, over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DemoScreens.h"
#include "FrameConnection.h"
#include "HostFrames.h"
#include "HostServer.h"
#include "LoopbackListener.h"
#include "screen/BufferOps.h"
#include "support/CoreHarness.h"
#include "support/ScreenTraceChecks.h"

namespace vaz::host {
namespace {

using namespace std::chrono_literals;

TEST(DemoControlCodes, AreWrittenAsTheClientReadsThem) {
    EXPECT_EQ(StoreProgram(7, "ab"), "\x1a"
                                     "07ab\x1f");
    EXPECT_EQ(StoreProgram(50, ""), "\x1a"
                                    "50\x1f");
    EXPECT_EQ(RunProgram(1), "\x10"
                             "01");
    EXPECT_EQ(SaveScreen(), "\x19S");
    EXPECT_EQ(RestoreScreen(), "\x19R");
    EXPECT_EQ(HelpText({"um", "", "dois"}), "\x1a"
                                            "00um\r\rdois\r\x1f");
    EXPECT_EQ(FieldDescriptor(11, 16, 30, 'X'), "\x1d+0=X00 ");
    EXPECT_EQ(FieldDescriptor(0, 79, 1, 'N', true, true), "\x1d o N11 ");
}

TEST(DemoControlCodes, RefuseWhatTheClientWouldMisread) {
    const struct {
        const char* name;
        void (*build)();
    } cases[] = {
        {"program 0", [] { StoreProgram(0, "x"); }},
        {"program 51", [] { RunProgram(51); }},
        {"zero byte in a program", [] { StoreProgram(1, std::string("a\0b", 3)); }},
        {"31 in a program", [] { StoreProgram(1, "a\x1f"); }},
        {"program too long", [] { StoreProgram(1, std::string(1951, 'a')); }},
        {"control byte in help", [] { HelpText({"a\rb"}); }},
        {"field past the row", [] { FieldDescriptor(0, 75, 6, 'X'); }},
        {"field on row 24", [] { FieldDescriptor(24, 0, 1, 'X'); }},
        {"empty field", [] { FieldDescriptor(0, 0, 0, 'X'); }},
    };
    for (const auto& c : cases)
        EXPECT_ANY_THROW(c.build()) << c.name;
}

// The whole demonstration through the client's dispatcher, screen programs and screen stack.
class DemoThroughTheClient : public ::testing::Test {
protected:
    void SetUp() override {
        h.state.link.SetNumbers("001", "501");
        const ScreenContext context{{"001", "501"}, "ABCDEF012345G", 20s, std::nullopt};
        h.Feed("\x01"
               "001" +
               FirstScreen(context) + DemoSetup());
        h.fields.Take();
    }
    std::string Program(int n) const {
        const auto& p = h.state.programs.ScreenProgram[n - 1];
        return std::string(p.begin(), p.begin() + ContentLength(p));
    }
    char Back(int row, int column) const { return char(h.state.screen.BackPlane[CellIndex(row, column)]); }

    const std::string formField = "CriaCampos " + FieldDescriptor(11, 16, 30, 'X').substr(1);
    test::CoreHarness h;
};

TEST_F(DemoThroughTheClient, FirstScreenStoresTheProgramsAndTheHelp) {
    EXPECT_NE(test::RowText(h.state.screen, 2).find("Servidor de demonstracao"), std::string::npos);
    EXPECT_EQ(Program(kFormProgram), DemoForm());
    EXPECT_EQ(Program(kPopUpProgram), DemoPopUp());
    EXPECT_EQ(Program(kStartProgram), DemoStart());
    EXPECT_EQ(h.state.fields.FieldCount, 1);
    EXPECT_NE(test::RowText(h.state.screen, 19).find("Transmita"), std::string::npos);
    EXPECT_EQ(h.help.lines, DemoHelpLines());
    EXPECT_EQ(h.frontEnd.panels[2], "Para HELP tecle ALT+H");
    EXPECT_EQ(h.state.dispatch.RecordState, 0);
}

TEST_F(DemoThroughTheClient, StepsRunTheFormTwiceAndRestoreTheSavedScreen) {
    h.Feed("\x01"
           "001" +
           DemoStep(0, "HELLO"));
    EXPECT_EQ(h.fields.Take(), (std::vector<std::string>{"ExcluiCampos", "ExcluiCampos", "ExcluiCampos",
                                                         formField, "ReloadFromScreen", "FocusField 0"}));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(Back(3, 1 + c * 10), '0' + c) << "colour " << c;
    EXPECT_EQ(Back(7, 4), '3');
    EXPECT_NE(test::RowText(h.state.screen, 15).find("HELLO"), std::string::npos);

    h.Feed("\x01"
           "001" +
           DemoStep(1, "again"));
    EXPECT_EQ(h.state.programs.StackDepth, 1);
    EXPECT_EQ(h.state.fields.FieldCount, 1); // the pop-up's own field
    EXPECT_EQ(Back(9, 20), '6');
    const SavedScreen saved = h.state.programs.ScreenStack[0];
    EXPECT_EQ(saved.BackPlane[CellIndex(9, 20)], '3') << "saved before the pop-up was drawn";

    h.fields.Take();
    h.Feed("\x01"
           "001" +
           DemoStep(2, ""));
    EXPECT_EQ(h.state.programs.StackDepth, 0);
    EXPECT_EQ(h.state.screen.BackPlane, saved.BackPlane);
    EXPECT_EQ(h.state.screen.ForePlane, saved.ForePlane);
    for (int row = 0; row < kRows; ++row) {
        if (row == 16) continue; // the step's own line
        EXPECT_EQ(std::string(h.state.screen.TextPlane.begin() + CellIndex(row, 0),
                              h.state.screen.TextPlane.begin() + CellIndex(row, 80)),
                  std::string(saved.TextPlane.begin() + CellIndex(row, 0),
                              saved.TextPlane.begin() + CellIndex(row, 80)))
            << "row " << row;
    }
    const std::vector<std::string> calls = h.fields.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), formField), calls.end());
    EXPECT_EQ(h.state.fields.FieldCount, 1);
    EXPECT_TRUE(h.frontEnd.boxes.empty());
}

// The events of the sessions, collected from their threads.
class Events {
public:
    void Add(const SessionEvent& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(e);
    }
    int Count(SessionEvent::Kind kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(
            std::count_if(events_.begin(), events_.end(), [&](const auto& e) { return e.kind == kind; }));
    }

private:
    std::mutex mutex_;
    std::vector<SessionEvent> events_;
};

// The first transmitted screen is answered with the form, then a print record tagged with the
// PrinterNumber; its acknowledgement is expected and not taken for a stray keep-alive answer.
TEST(DemoSession, SendsAPrintJobAfterTheFirstReplyAndTakesItsAcknowledgement) {
    Events events;
    HostConfig config;
    config.keepAliveInterval = 1h;
    config.onEvent = [&](const SessionEvent& e) { events.Add(e); };
    HostServer server(config);
    StopSignal stop;
    FrameConnection terminal(ConnectLoopback(server.Start(0)), stop, FrameSource::Host);
    auto next = [&] {
        const Received r = terminal.Receive(5s);
        return r.status == ReceiveStatus::Frame ? r.frame.PayloadText() : std::string("<none>");
    };
    terminal.Send(EncodeClientFrame(1, "   9.0DEMO0001A      "));
    ASSERT_EQ(next(), "***001501");
    const std::string first = next();
    EXPECT_NE(first.find(DemoSetup()), std::string::npos);

    terminal.Send(EncodeClientFrame(1, "001ola"));
    EXPECT_EQ(next(), "001" + DemoStep(0, "ola"));
    const std::string print = next();
    EXPECT_EQ(print.substr(0, 3), "501");
    EXPECT_NE(print.find("krn-host - pagina de demonstracao"), std::string::npos);

    terminal.Send(EncodeClientFrame(1, "501"));
    terminal.Send(EncodeClientFrame(1, "001de novo"));
    EXPECT_EQ(next(), "001" + DemoStep(1, "de novo"));
    EXPECT_EQ(events.Count(SessionEvent::Kind::UnexpectedFrame), 0);
    EXPECT_EQ(events.Count(SessionEvent::Kind::ScreenReply), 2);
}

} // namespace
} // namespace vaz::host
