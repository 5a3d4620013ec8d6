// Tests of the scripted host that integration tests drive: what it sends and what it records.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "FrameConnection.h"
#include "ScriptedHost.h"

namespace vaz::host {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr std::chrono::milliseconds kWait = 5s;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A bare client socket that reads host frames.
struct PeerClient {
    StopSignal stop;
    FrameConnection connection;
    explicit PeerClient(uint16_t port) : connection(ConnectLoopback(port), stop, FrameSource::Host) {}

    // Reads frames until `count` have come; their bytes as they arrived.
    Bytes ReadFrames(size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (connection.Receive(kWait).status != ReceiveStatus::Frame) break;
        return connection.ReceivedBytes();
    }
};

class ScriptedHostTest : public testing::TestWithParam<bool> {};

// Byte-at-a-time or not, the client gets exactly the bytes of the frames the test sent.
TEST_P(ScriptedHostTest, SendsFramesAndRawBytesAsGiven) {
    ScriptedHost host;
    PeerClient client(host.Port());
    ASSERT_TRUE(host.WaitForClient(kWait));
    host.SetByteAtATime(GetParam());
    host.SendRecord(1, "***001501");
    host.SendKeepAlive(0x12, 0x34, 1);
    host.SendRecord(1, std::string(600, ' '));
    host.Send(std::string("\x01\x00\x02ok", 5));
    const Bytes expected = Concat({EncodeHostFrame(1, "***001501"), EncodeKeepAlive(0x12, 0x34, 1),
                                   EncodeHostFrame(1, std::string(600, ' ')), Bytes{1, 0, 2, 'o', 'k'}});
    EXPECT_EQ(client.ReadFrames(4), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptedHostTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByteAtATime" : "Whole"; });

TEST(ScriptedHost, RecordsTheClientsFramesInOrderWithTheirTimes) {
    ScriptedHost host;
    PeerClient client(host.Port());
    const Bytes sent = Concat({EncodeClientFrame(4, ""), EncodeClientFrame(1, "501"),
                               EncodeClientFrame(1, "001" + std::string(600, ' '))});
    const auto before = Clock::now();
    client.connection.Send(sent);

    const struct {
        uint8_t kind;
        std::string payload;
    } expected[] = {{4, ""}, {1, "501"}, {1, "001" + std::string(600, ' ')}};
    Clock::time_point previous = before;
    for (const auto& e : expected) {
        const auto frame = host.NextClientFrame(kWait);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->kind, e.kind);
        EXPECT_EQ(frame->PayloadText(), e.payload);
        EXPECT_GE(frame->at, previous);
        EXPECT_LE(frame->at, Clock::now());
        previous = frame->at;
    }
    EXPECT_EQ(host.ReceivedBytes(), sent);
    EXPECT_FALSE(host.NextClientFrame(1ms).has_value());
}

TEST(ScriptedHost, CloseClientEndsTheConnectionForBothSides) {
    ScriptedHost host;
    PeerClient client(host.Port());
    ASSERT_TRUE(host.WaitForClient(kWait));
    host.CloseClient();
    EXPECT_EQ(client.connection.Receive(kWait).status, ReceiveStatus::Closed);
    EXPECT_TRUE(host.WaitForClientClose(kWait));
}

TEST(ScriptedHost, NoticesTheClientLeaving) {
    ScriptedHost host;
    {
        PeerClient client(host.Port());
        client.connection.Send(EncodeClientFrame(6, ""));
    }
    EXPECT_TRUE(host.WaitForClientClose(kWait));
    const auto frame = host.NextClientFrame(kWait); // what came before the close is kept
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->kind, 6);
}

TEST(ScriptedHost, StopsReadingBytesThatMakeNoFrame) {
    ScriptedHost host;
    PeerClient client(host.Port());
    client.connection.Send(Bytes{1, 0xFE, 0xFE}); // longer than any client frame
    EXPECT_TRUE(host.WaitForClientClose(kWait));
    EXPECT_FALSE(host.ParseError().empty());
}

TEST(ScriptedHost, WithoutAClientSendingIsAnError) {
    ScriptedHost host;
    EXPECT_FALSE(host.WaitForClient(1ms));
    EXPECT_THROW(host.SendRecord(1, "***"), std::logic_error);
    EXPECT_FALSE(host.NextClientFrame(1ms).has_value());
}

} // namespace
} // namespace vaz::host
