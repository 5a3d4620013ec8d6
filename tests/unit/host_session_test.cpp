// Tests of the demo host's sessions over real loopback sockets, from identification to stopping.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FrameConnection.h"
#include "HostServer.h"
#include "LoopbackListener.h"
#include "TerminalRegistry.h"
#include "support/CaseName.h"

namespace vaz::host {
namespace {

using ::vaz::test::PrintTo;

using namespace std::chrono_literals;
using Kind = SessionEvent::Kind;

// Every wait in these tests is bounded by this; none of them sleeps.
constexpr std::chrono::milliseconds kWait = 5s;

// Collects the sessions' events from their threads and lets the test wait for one.
class EventLog {
public:
    void Add(const SessionEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }

    // The first event of that kind not yet taken, waiting for it if need be.
    std::optional<SessionEvent> Take(Kind kind) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<SessionEvent> found;
        changed_.wait_for(lock, kWait, [&] {
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if (it->kind != kind) continue;
                found = *it;
                events_.erase(it);
                return true;
            }
            return false;
        });
        return found;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SessionEvent> events_;
};

// A bare terminal: a loopback socket that writes client frames and reads host frames.
class TestTerminal {
public:
    explicit TestTerminal(uint16_t port) : connection_(ConnectLoopback(port), stop_, FrameSource::Host) {}

    void Identify(const std::string& terminalId) {
        std::string padded = terminalId;
        padded.resize(15, ' ');
        Send(1, "   9.0" + padded);
    }
    void Send(uint8_t kind, const std::string& payload) {
        connection_.Send(EncodeClientFrame(kind, payload));
    }
    void SendRaw(const std::vector<uint8_t>& bytes) { connection_.Send(bytes); }

    Received Next() { return connection_.Receive(kWait); }
    // The next frame's payload as text, or a description of why there was none.
    std::string NextPayload() {
        const Received received = Next();
        if (received.status != ReceiveStatus::Frame)
            return "<no frame: " + std::to_string(int(received.status)) + ">";
        return received.frame.PayloadText();
    }
    // Skips frames until the host closes the connection; false if it did not in time.
    bool HostCloses() {
        for (;;) {
            const ReceiveStatus status = Next().status;
            if (status == ReceiveStatus::Closed) return true;
            if (status != ReceiveStatus::Frame) return false;
        }
    }
    std::vector<uint8_t> ReceivedBytes() const { return connection_.ReceivedBytes(); }
    void Close() { connection_.Shutdown(); }

private:
    StopSignal stop_;
    FrameConnection connection_;
};

class HostSessionTest : public testing::Test {
protected:
    HostConfig Config() {
        HostConfig config;
        config.keepAliveInterval = 1h; // no keep-alive unless a test asks for one
        config.refusalLinger = 20ms;
        config.onEvent = [this](const SessionEvent& e) { events.Add(e); };
        return config;
    }
    uint16_t Start(HostConfig config) {
        server.emplace(std::move(config));
        return server->Start(0);
    }

    EventLog events;
    std::optional<HostServer> server;
};

// Numbers go per distinct TerminalId, in order of first appearance, and stay with it.
TEST_F(HostSessionTest, AssignsNumbersPerTerminalIdThenSendsTheFirstScreen) {
    const uint16_t port = Start(Config());
    const struct {
        std::string id;
        std::string numbers;
    } arrivals[] = {{"AAAA00001111A", "***001501"},
                    {"BBBB00002222A", "***002502"},
                    {"AAAA00001111A", "***001501"},
                    {"AAAA00001111B", "***003503"}};
    std::vector<std::unique_ptr<TestTerminal>> terminals;
    for (const auto& arrival : arrivals) {
        SCOPED_TRACE(arrival.id);
        terminals.push_back(std::make_unique<TestTerminal>(port));
        TestTerminal& terminal = *terminals.back();
        terminal.Identify(arrival.id);
        EXPECT_EQ(terminal.NextPayload(), arrival.numbers);
        // The first screen: the login, a record tagged with the terminal number.
        const Received screen = terminal.Next();
        ASSERT_EQ(screen.status, ReceiveStatus::Frame);
        EXPECT_EQ(screen.frame.kind, 1);
        const std::string payload = screen.frame.PayloadText();
        EXPECT_EQ(payload.substr(0, 3), arrival.numbers.substr(3, 3));
        EXPECT_NE(payload.find("Usuario:"), std::string::npos);
        EXPECT_EQ(payload.find('\0'), std::string::npos); // the client ends a record at a zero byte
    }
}

struct AllowCase {
    const char* name;
    std::vector<std::string> allowList;
    std::string id;
    bool allowed;
};

class HostAllowList : public HostSessionTest, public testing::WithParamInterface<AllowCase> {};

TEST_P(HostAllowList, AdmitsListedTerminalsAndRefusesOthers) {
    const AllowCase& c = GetParam();
    HostConfig config = Config();
    config.allowList = c.allowList;
    TestTerminal terminal(Start(config));
    terminal.Identify(c.id);
    if (c.allowed) {
        EXPECT_EQ(terminal.NextPayload(), "***001501");
        EXPECT_TRUE(events.Take(Kind::Identified).has_value());
        return;
    }
    EXPECT_EQ(terminal.NextPayload(), "###");
    const auto refused = events.Take(Kind::Refused);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->terminalId, c.id);
    // The terminal does not hang up here, so the host does, after its short linger.
    EXPECT_TRUE(terminal.HostCloses());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostAllowList,
                         testing::Values(AllowCase{"listed", {"ABC", "DEF"}, "DEF", true},
                                         AllowCase{"listed_with_blanks", {" ABC "}, "ABC", true},
                                         AllowCase{"not_listed", {"ABC"}, "ABD", false},
                                         AllowCase{"prefix_is_not_enough", {"ABC"}, "ABCD", false},
                                         AllowCase{"empty_list_refuses_all", {}, "ABC", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadStartCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

class HostBadIdentification : public HostSessionTest, public testing::WithParamInterface<BadStartCase> {};

// Anything but an identification first ends the session without a word to the peer.
TEST_P(HostBadIdentification, ClosesWithoutAnswering) {
    TestTerminal terminal(Start(Config()));
    terminal.SendRaw(GetParam().bytes);
    EXPECT_TRUE(terminal.HostCloses());
    EXPECT_TRUE(terminal.ReceivedBytes().empty());
    EXPECT_TRUE(events.Take(Kind::ProtocolError).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostBadIdentification,
    testing::Values(BadStartCase{"other_kind", EncodeClientFrame(5, std::string("   9.0ABC"))},
                    BadStartCase{"tag_not_blank", EncodeClientFrame(1, std::string("0019.0ABC"))},
                    BadStartCase{"too_short", EncodeClientFrame(1, std::string("   9."))},
                    BadStartCase{"one_byte_kind", EncodeClientFrame(4, std::string())},
                    BadStartCase{"longer_than_any_client_frame", {1, 0xFE, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keep-alives ask for an answer (B2 = 1); the host checks the answers it gets.
TEST_F(HostSessionTest, SendsKeepAlivesAndChecksTheAnswers) {
    HostConfig config = Config();
    config.keepAliveInterval = 20ms;
    config.missedKeepAliveLimit = 1000; // this test is about the answers, not about giving up
    TestTerminal terminal(Start(config));
    terminal.Identify("KEEPALIVE01");
    ASSERT_EQ(terminal.NextPayload(), "***001501");
    ASSERT_EQ(terminal.Next().status, ReceiveStatus::Frame); // the first screen

    const auto nextKeepAlive = [&] {
        const Received received = terminal.Next();
        EXPECT_EQ(received.status, ReceiveStatus::Frame);
        EXPECT_TRUE(received.frame.IsKeepAlive());
        return received.frame;
    };
    const Frame first = nextKeepAlive();
    EXPECT_EQ(first.payload.at(2), 1);
    terminal.Send(1, "501");
    const auto answered = events.Take(Kind::KeepAliveAnswered);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->detail, "501");

    const Frame second = nextKeepAlive();
    EXPECT_NE(first.payload, second.payload); // B0 B1 tell the keep-alives apart
    terminal.Send(1, "999");                  // not this terminal's printer number
    const auto wrong = events.Take(Kind::UnexpectedFrame);
    ASSERT_TRUE(wrong.has_value());
    EXPECT_NE(wrong->detail.find("999"), std::string::npos);
}

TEST_F(HostSessionTest, HangsUpOnATerminalThatStopsAnswering) {
    HostConfig config = Config();
    config.keepAliveInterval = 10ms;
    config.missedKeepAliveLimit = 2;
    TestTerminal terminal(Start(config));
    terminal.Identify("SILENT01");
    EXPECT_TRUE(terminal.HostCloses());
    const auto ended = events.Take(Kind::Ended);
    ASSERT_TRUE(ended.has_value());
    EXPECT_NE(ended->detail.find("keep-alive"), std::string::npos);
}

// The reply goes to the application behind the session, and its answer comes back; the log
// shows the reply with its control bytes made harmless.
TEST_F(HostSessionTest, AnswersAScreenReplyWithTheApplicationsNextScreen) {
    TestTerminal terminal(Start(Config()));
    terminal.Identify("REPLY01");
    ASSERT_EQ(terminal.NextPayload(), "***001501");
    ASSERT_EQ(terminal.Next().status, ReceiveStatus::Frame);
    terminal.Send(1, "001\x1b=!!    demo    ");
    const auto reply = events.Take(Kind::ScreenReply);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->detail, "?=!!    demo    ");
    const std::string screen = terminal.NextPayload();
    EXPECT_EQ(screen.substr(0, 3), "001");
    EXPECT_NE(screen.find("... Usuario invalido ..."), std::string::npos);
    EXPECT_EQ(screen.find("=!!"), std::string::npos); // the user's text is not echoed as a sequence
}

TEST_F(HostSessionTest, StopEndsOpenSessionsAndTheListener) {
    const uint16_t port = Start(Config());
    TestTerminal terminal(port);
    terminal.Identify("STOP01");
    ASSERT_EQ(terminal.NextPayload(), "***001501");
    TestTerminal unidentified(port); // a session still waiting for its identification

    auto stopped = std::async(std::launch::async, [this] { server->Stop(); });
    ASSERT_EQ(stopped.wait_for(kWait), std::future_status::ready);
    EXPECT_TRUE(terminal.HostCloses());
    EXPECT_TRUE(unidentified.HostCloses());
    EXPECT_THROW(TestTerminal{port}, std::system_error);
    server->Stop(); // a second stop is harmless
}

TEST_F(HostSessionTest, ASessionEndsWhenTheTerminalLeaves) {
    TestTerminal terminal(Start(Config()));
    terminal.Identify("LEAVE01");
    ASSERT_EQ(terminal.NextPayload(), "***001501");
    terminal.Close();
    const auto ended = events.Take(Kind::Ended);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->terminalId, "LEAVE01");
}

TEST(TerminalRegistry, NumbersRunOutAtThreeDigits) {
    TerminalRegistry registry(998);
    const struct {
        const char* id;
        std::optional<std::pair<std::string, std::string>> numbers;
    } steps[] = {{"A", std::pair{"001", "998"}},
                 {"B", std::pair{"002", "999"}},
                 {"C", std::nullopt},
                 {"A", std::pair{"001", "998"}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        const auto numbers = registry.Assign(step.id);
        ASSERT_EQ(numbers.has_value(), step.numbers.has_value());
        if (!numbers) continue;
        EXPECT_EQ(numbers->terminal, step.numbers->first);
        EXPECT_EQ(numbers->printer, step.numbers->second);
    }
}

// Printer 001 for terminal 001 would make the client print every screen sent to it; a zero
// interval would send keep-alives back to back.
TEST(HostServer, RefusesSettingsThatCannotWork) {
    const struct {
        const char* name;
        void (*change)(HostConfig&);
        bool valid;
    } cases[] = {
        {"printer base 1", [](HostConfig& c) { c.firstPrinterNumber = 1; }, false},
        {"printer base 0", [](HostConfig& c) { c.firstPrinterNumber = 0; }, false},
        {"printer base 1000", [](HostConfig& c) { c.firstPrinterNumber = 1000; }, false},
        {"printer base 2", [](HostConfig& c) { c.firstPrinterNumber = 2; }, true},
        {"printer base 999", [](HostConfig& c) { c.firstPrinterNumber = 999; }, true},
        {"zero interval", [](HostConfig& c) { c.keepAliveInterval = 0ms; }, false},
        {"no missed keep-alive allowed", [](HostConfig& c) { c.missedKeepAliveLimit = 0; }, false},
    };
    for (const auto& c : cases) {
        HostConfig config;
        c.change(config);
        if (c.valid) {
            EXPECT_NO_THROW(HostServer{config}) << c.name;
        } else {
            EXPECT_THROW(HostServer{config}, std::invalid_argument) << c.name;
        }
    }
}

TEST_F(HostSessionTest, RefusesATerminalWhenNumbersHaveRunOut) {
    HostConfig config = Config();
    config.firstPrinterNumber = 999;
    const uint16_t port = Start(config);
    TestTerminal first(port);
    first.Identify("FIRST");
    EXPECT_EQ(first.NextPayload(), "***001999");
    TestTerminal second(port);
    second.Identify("SECOND");
    EXPECT_EQ(second.NextPayload(), "###");
}

} // namespace
} // namespace vaz::host
