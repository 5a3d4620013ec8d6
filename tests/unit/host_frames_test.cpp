// Tests of the host's frames: host frames as the client reads them, client frames as the host reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "HostFrames.h"
#include "link/FrameCodec.h"
#include "link/FrameReader.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"
#include "support/RecordingFrontEnd.h"
#include "support/CaseName.h"

namespace vaz::host {
namespace {

using ::vaz::test::PrintTo;

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// Bytes that deflate never shortens, so their frames stay raw and their lengths are exact.
Bytes Noise(size_t n, unsigned seed = 7) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(gen());
    return out;
}

// The client's own reader and sender, over memory.
struct ClientSide {
    test::RecordingFrontEnd frontEnd;
    std::atomic<bool> linkUp{true};
    MemoryStream stream;
    Transmitter transmitter{frontEnd, linkUp, [] {}};

    explicit ClientSide(Bytes input = {}) : stream(std::move(input)) { transmitter.SetStream(&stream); }
};

struct LengthCase {
    const char* name;
    size_t size;
    uint8_t high, low;
};

class HostFrameLength : public testing::TestWithParam<LengthCase> {};

// Raw payloads of these sizes show the base-255 arithmetic: n = H * 255 + L, L <= 254.
TEST_P(HostFrameLength, WritesBothLengthBytesInBase255) {
    const LengthCase& c = GetParam();
    const Bytes payload = Noise(c.size);
    const Bytes frame = EncodeHostFrame(1, payload);
    ASSERT_EQ(frame.size(), 3 + c.size);
    EXPECT_EQ(frame[0], 1);
    EXPECT_EQ(frame[1], c.high);
    EXPECT_EQ(frame[2], c.low);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 3));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HostFrameLength,
    testing::Values(LengthCase{"empty", 0, 0x00, 0x00}, LengthCase{"n21", 21, 0x00, 0x15},
                    LengthCase{"n254", 254, 0x00, 0xFE}, LengthCase{"n255", 255, 0x01, 0x00},
                    LengthCase{"n256", 256, 0x01, 0x01}, LengthCase{"n510", 510, 0x02, 0x00},
                    LengthCase{"n20002", 20002, 0x4E, 0x70},
                    LengthCase{"largest", kMaxEncodableLength, 0xFE, 0xFE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostFrames, RefusesWhatTheWireCannotCarry) {
    EXPECT_THROW(EncodeHostFrame(255, Text("abc")), std::invalid_argument);
    EXPECT_THROW(EncodeHostFrame(1, Noise(kMaxEncodableLength + 1)), std::out_of_range);
}

TEST(HostFrames, KeepAliveIsFourBytesWithoutLength) {
    EXPECT_EQ(EncodeKeepAlive(0x12, 0x34, 1), (Bytes{0xFF, 0x12, 0x34, 0x01}));
}

struct RoundTripCase {
    const char* name;
    uint8_t kind;
    Bytes payload;
};

std::vector<RoundTripCase> HostPayloads() {
    return {
        {"empty", 1, {}},
        {"numbers", 1, Text("***001501")},
        {"blanks_compress", 1, Bytes(600, ' ')},
        {"base255_boundary", 2, Noise(255)},
        {"largest_record", 1, Noise(kMaxRecordPayload)},
        {"zlib_header_raw", 7, Bytes{0x78, 0x9C, 'x', 'y'}},
    };
}

class HostToClient : public testing::TestWithParam<RoundTripCase> {};

// The client's real frame reader takes every host frame back to its kind and payload.
TEST_P(HostToClient, ClientReaderGetsThePayloadBack) {
    const RoundTripCase& c = GetParam();
    const Bytes wire = EncodeHostFrame(c.kind, c.payload);
    ClientSide client(wire);
    FrameReader reader(client.stream, client.transmitter, [] { return std::string("501"); });
    const InboundFrame frame = reader.ReadFrame();
    ASSERT_EQ(frame.outcome, FrameOutcome::Record);
    EXPECT_EQ(frame.kind, c.kind);
    EXPECT_EQ(Bytes(frame.payload.begin(), frame.payload.end()), c.payload);
    EXPECT_EQ(client.stream.Remaining(), 0u);
    if (c.payload.size() == 600) {
        EXPECT_LT(wire.size(), 100u);
    }
}

INSTANTIATE_TEST_SUITE_P(Payloads, HostToClient, testing::ValuesIn(HostPayloads()),
                         [](const auto& info) { return std::string(info.param.name); });

// Several host frames and keep-alives, fed one byte at a time, come out whole and in order, each
// stamped with the time of its last byte.
TEST(HostFrameParser, ReassemblesFramesCutAnywhere) {
    std::vector<RoundTripCase> cases = HostPayloads();
    Bytes stream;
    for (const auto& c : cases) {
        const Bytes frame = EncodeHostFrame(c.kind, c.payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
        const Bytes keepAlive = EncodeKeepAlive(0x78, 0x9C, 1); // looks like zlib, is not inflated
        stream.insert(stream.end(), keepAlive.begin(), keepAlive.end());
    }
    FrameParser parser(FrameSource::Host);
    std::vector<Frame> frames;
    std::vector<Clock::time_point> lastByteTimes;
    const Clock::time_point start{};
    for (size_t i = 0; i < stream.size(); ++i) {
        const Clock::time_point at = start + std::chrono::microseconds(i);
        parser.Feed(std::span<const uint8_t>(&stream[i], 1), at);
        while (auto frame = parser.Next()) {
            frames.push_back(std::move(*frame));
            lastByteTimes.push_back(at);
        }
    }
    ASSERT_FALSE(parser.Failed()) << parser.Error();
    ASSERT_EQ(frames.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(frames[2 * i].kind, cases[i].kind);
        EXPECT_EQ(frames[2 * i].payload, cases[i].payload);
        EXPECT_EQ(frames[2 * i].wire, EncodeHostFrame(cases[i].kind, cases[i].payload));
        EXPECT_TRUE(frames[2 * i + 1].IsKeepAlive());
        EXPECT_EQ(frames[2 * i + 1].payload, (Bytes{0x78, 0x9C, 0x01}));
    }
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].at, lastByteTimes[i]);
}

struct ClientCase {
    const char* name;
    uint8_t kind;
    std::string tag;
    Bytes data;
};

// The frames of the client's real Transmitter, read back by the host.
TEST(ClientFrameParser, ReadsWhatTheClientTransmits) {
    const std::vector<ClientCase> cases = {
        {"transfer_ready", 4, "", {}},
        {"transfer_next", 6, "", {}},
        {"transfer_end", 21, "", {}},
        {"keepalive_answer", 1, "501", {}},
        {"identification", 1, "   ", Text("9.0ABCDEF012345G   ")},
        {"screen_reply_compressed", 1, "001", Bytes(600, ' ')},
        {"file_request", 5, "", Text("/tmp/relato.txt")},
        {"file_chunk", 7, "", Noise(20000)},
    };
    ClientSide client;
    Bytes stream;
    for (const auto& c : cases) {
        client.stream.ClearWrites();
        client.transmitter.Transmite(c.kind, c.tag, c.data.data(), c.data.size());
        const Bytes written = client.stream.Written();
        Bytes payload = Text(c.tag);
        payload.insert(payload.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(EncodeClientFrame(c.kind, payload), written) << c.name;
        if (IsOneByteClientKind(c.kind)) {
            EXPECT_EQ(written, Bytes{c.kind}) << c.name;
        }
        stream.insert(stream.end(), written.begin(), written.end());
    }
    FrameParser parser(FrameSource::Client);
    for (const uint8_t& byte : stream)
        parser.Feed(std::span<const uint8_t>(&byte, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Frame> frame = parser.Next();
        ASSERT_TRUE(frame.has_value());
        Bytes payload = Text(c.tag);
        payload.insert(payload.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(frame->payload, payload);
    }
    EXPECT_FALSE(parser.Next().has_value());
    EXPECT_FALSE(parser.Failed());
}

struct ParseCase {
    const char* name;
    FrameSource source;
    Bytes bytes;
    std::vector<Bytes> payloads; // of the frames expected, in order
    bool failed;
};

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FrameParserEdges : public testing::TestWithParam<ParseCase> {};

TEST_P(FrameParserEdges, SplitsOrStops) {
    const ParseCase& c = GetParam();
    FrameParser parser(c.source);
    parser.Feed(c.bytes);
    std::vector<Bytes> payloads;
    while (auto frame = parser.Next())
        payloads.push_back(frame->payload);
    EXPECT_EQ(payloads, c.payloads);
    EXPECT_EQ(parser.Failed(), c.failed);
    if (c.failed) {
        // Once stopped, later bytes make no frames.
        parser.Feed(EncodeClientFrame(4, Bytes{}));
        EXPECT_FALSE(parser.Next().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameParserEdges,
    testing::Values(
        // The reader takes a low byte of 255 as it stands: 0 * 255 + 255.
        ParseCase{"low_byte_255",
                  FrameSource::Host,
                  Concat({1, 0x00, 0xFF}, Bytes(255, 'a')),
                  {Bytes(255, 'a')},
                  false},
        // A host frame with length 0 is kind 1, empty, and the next frame follows at once.
        ParseCase{"host_empty_then_next", FrameSource::Host, {1, 0, 0, 2, 0, 1, 'x'}, {{}, {'x'}}, false},
        // The client never frames 4, 6 or 21 with a length: the byte after them is a new frame.
        ParseCase{"client_one_byte_kinds",
                  FrameSource::Client,
                  {4, 6, 21, 1, 0, 3, '5', '0', '1'},
                  {{}, {}, {}, Text("501")},
                  false},
        // The host does frame kind 4 with a length.
        ParseCase{"host_kind4_has_length", FrameSource::Host, {4, 0, 2, 'o', 'k'}, {Text("ok")}, false},
        ParseCase{"partial_waits", FrameSource::Client, {1, 0, 5, 'a', 'b'}, {}, false},
        // Beyond the client's send buffer (20002 payload bytes): no client writes this.
        ParseCase{"client_too_long", FrameSource::Client, {1, 0x4E, 0x71}, {}, true},
        // Beyond the client's receive buffer (20010 bytes): no host may write this.
        ParseCase{"host_too_long", FrameSource::Host, {1, 0x4E, 0x79}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vaz::host
