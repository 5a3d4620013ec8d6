// Tests of Transmite: frame layout, tags, limits, failures and the two sending threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "frame_test_bytes.h"
#include "link/FrameCodec.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"
#include "support/RecordingFrontEnd.h"
#include "support/StateNames.h"

namespace vaz::test {
namespace {

// A connected transmitter over a memory stream. Desconecta, as the connection does, drops the
// stream from the transmitter, so calling it while the write lock is held would hang the test.
class TransmitterTest : public ::testing::Test {
protected:
    TransmitterTest() { tx.SetStream(&stream); }

    void Send(uint8_t kind, std::string_view tag, const Bytes& data) {
        tx.Transmite(kind, tag, data.empty() ? nullptr : data.data(), data.size());
    }

    RecordingFrontEnd fe;
    std::atomic<bool> linkUp{true};
    MemoryStream stream;
    int disconnects = 0;
    size_t boxesAtDisconnect = 0;
    Transmitter tx{fe, linkUp, [this] {
                       ++disconnects;
                       boxesAtDisconnect = fe.boxes.size();
                       tx.SetStream(nullptr);
                   }};
};

TEST_F(TransmitterTest, WritesEachFrameInOneWrite) {
    struct Case {
        const char* name;
        uint8_t kind;
        std::string tag;
        Bytes data;
        Bytes frame;
    };
    const Case cases[] = {
        {"empty payload is the kind byte alone", 4, "", {}, Hex({0x04})},
        {"keep-alive answer", 1, "***", {}, Hex({0x01, 0x00, 0x03, '*', '*', '*'})},
        {"tag and data", 1, "007", Text("abc"), Cat({Hex({0x01, 0x00, 0x06}), Text("007abc")})},
        {"no tag", 5, "", Text("C:\\x"), Cat({Hex({0x05, 0x00, 0x04}), Text("C:\\x")})},
        {"identification goes raw", 1, "   ", Text("ABCDEF123456A9.0  "),
         Cat({Hex({0x01, 0x00, 0x15}), Text("   ABCDEF123456A9.0  ")})},
        {"short tag padded with blanks", 1, "7", Text("ab"), Cat({Hex({0x01, 0x00, 0x05}), Text("7  ab")})},
        {"tag shortened by a zero byte", 1, std::string("12\0", 3), Text("x"),
         Cat({Hex({0x01, 0x00, 0x04}), Text("12 x")})},
        {"tag of zero bytes is no tag", 1, std::string("\0\0\0", 3), Text("xy"),
         Cat({Hex({0x01, 0x00, 0x02}), Text("xy")})},
        {"long tag keeps three characters", 1, "ABCD", Text("x"),
         Cat({Hex({0x01, 0x00, 0x04}), Text("ABCx")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream.ClearWrites();
        Send(c.kind, c.tag, c.data);
        ASSERT_EQ(stream.Writes().size(), 1u);
        EXPECT_EQ(stream.Writes()[0], c.frame);
    }
    EXPECT_EQ(fe.Panel(StatusPanel::Activity), "Tx");
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(disconnects, 0);
}

TEST_F(TransmitterTest, CompressesWhenShorterAndCarriesTheCompressedLength) {
    Send(1, "007", Bytes(600, ' '));
    ASSERT_EQ(stream.Writes().size(), 1u);
    Bytes frame = stream.Writes()[0];
    ASSERT_GE(frame.size(), 3u);
    const size_t n = DecodeLength(frame[1], frame[2]);
    EXPECT_EQ(frame[0], 1);
    EXPECT_EQ(frame[2], n % 255);
    ASSERT_EQ(frame.size(), 3 + n);
    EXPECT_LT(n, 100u);
    Bytes payload(frame.begin() + 3, frame.end());
    payload.resize(kReceiveBufferSize);
    payload.resize(DeCompres(payload.data(), n, payload.size()));
    EXPECT_EQ(payload, Cat({Text("007"), Bytes(600, ' ')}));
}

// Tag plus data may fill the 20002 payload bytes; one byte more is refused whole.
TEST_F(TransmitterTest, PayloadLimitIsEnforcedWithoutClipping) {
    struct Case {
        std::string tag;
        size_t len;
        bool sent;
    };
    const Case cases[] = {{"", kMaxSendPayload, true},
                          {"007", kMaxSendPayload - 3, true},
                          {"007", kMaxSendPayload - 2, false},
                          {"", kMaxSendPayload + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " + " + std::to_string(c.len));
        stream.ClearWrites();
        fe.boxes.clear();
        disconnects = 0;
        tx.SetStream(&stream);
        const Bytes data = Noise(c.len);
        Send(7, c.tag, data);
        if (c.sent) {
            ASSERT_EQ(stream.Writes().size(), 1u);
            const Bytes frame = stream.Writes()[0];
            const WireLength len = EncodeLength(c.tag.size() + c.len);
            EXPECT_EQ(frame, Cat({Hex({7, len.high, len.low}), Text(c.tag), data}));
            EXPECT_TRUE(fe.boxes.empty());
        } else {
            EXPECT_TRUE(stream.Writes().empty());
            ASSERT_EQ(fe.boxes.size(), 1u);
            EXPECT_EQ(fe.boxes[0].kind, BoxKind::Error);
            EXPECT_EQ(fe.boxes[0].text.rfind("Erro de transmissão !!!\r", 0), 0u) << fe.boxes[0].text;
            EXPECT_EQ(disconnects, 1);
        }
    }
}

TEST_F(TransmitterTest, WithoutAConnectionOnlyDisconnects) {
    struct Case {
        const char* name;
        std::function<void()> breakLink;
    };
    const Case cases[] = {
        {"no stream", [this] { tx.SetStream(nullptr); }},
        {"stream closed", [this] { stream.SetOpen(false); }},
        {"link not up", [this] { linkUp = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tx.SetStream(&stream);
        stream.SetOpen(true);
        linkUp = true;
        disconnects = 0;
        c.breakLink();
        Send(1, "007", Text("abc"));
        EXPECT_TRUE(stream.Writes().empty());
        EXPECT_EQ(disconnects, 1);
        EXPECT_TRUE(fe.panelWrites.empty());
        EXPECT_TRUE(fe.boxes.empty());
    }
}

TEST_F(TransmitterTest, WriteFailureShowsTheErrorThenDisconnects) {
    stream.FailWrites("Broken pipe");
    Send(1, "007", Text("abc"));
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(fe.boxes[0].text, "Erro de transmissão !!!\rBroken pipe");
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(boxesAtDisconnect, 1u) << "Desconecta ran before the box";
}

// From the receive thread the frame goes out at once; what touches the window waits for the main
// thread's event loop.
TEST_F(TransmitterTest, FromAnotherThreadWindowEffectsArePosted) {
    struct Case {
        const char* name;
        std::function<void(MemoryStream&)> prepare;
        Bytes written;
        const char* panel;
        size_t boxes;
        int disconnects;
    };
    const Case cases[] = {
        {"sent", [](MemoryStream&) {}, Hex({0x01, 0x00, 0x03, '0', '0', '2'}), "Tx", 0, 0},
        {"write fails", [](MemoryStream& s) { s.FailWrites("Broken pipe"); }, {}, "Tx", 1, 1},
        {"not connected", [this](MemoryStream&) { linkUp = false; }, {}, "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream fresh;
        tx.SetStream(&fresh);
        fe.panels[static_cast<int>(StatusPanel::Activity)].clear();
        fe.panelWrites.clear();
        fe.boxes.clear();
        disconnects = 0;
        linkUp = true;
        c.prepare(fresh);
        std::thread receiver([this] { tx.Transmite(1, "002", nullptr, 0); });
        receiver.join();
        EXPECT_EQ(fresh.Written(), c.written);
        EXPECT_TRUE(fe.panelWrites.empty());
        EXPECT_TRUE(fe.boxes.empty());
        EXPECT_EQ(disconnects, 0);
        fe.RunPosted();
        EXPECT_EQ(fe.Panel(StatusPanel::Activity), c.panel);
        EXPECT_EQ(fe.boxes.size(), c.boxes);
        EXPECT_EQ(disconnects, c.disconnects);
        tx.SetStream(nullptr);
    }
}

// Writes byte by byte, yielding between bytes, and notes any write that starts while another is
// under way: unserialized writers would interleave here.
class InterleaveCheckingStream : public ByteStream {
public:
    void ReadExact(uint8_t*, size_t) override { throw StreamError("write only"); }
    void WriteAll(const uint8_t* src, size_t n) override {
        if (writers_.fetch_add(1) != 0) overlapped_ = true;
        for (size_t i = 0; i < n; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes_.push_back(src[i]);
            }
            if (i % 64 == 0) std::this_thread::yield();
        }
        writers_.fetch_sub(1);
    }
    bool IsOpen() const override { return true; }

    bool Overlapped() const { return overlapped_; }
    Bytes Written() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    std::atomic<int> writers_{0};
    std::atomic<bool> overlapped_{false};
    std::mutex mutex_;
    Bytes bytes_;
};

// Data of frame i of a sender: its length and content depend on both, so a frame that is cut or
// mixed with another cannot parse back as a valid one.
Bytes SenderData(uint8_t sender, int i) {
    return Bytes(50 + (i * 37) % 900, static_cast<uint8_t>('a' + sender));
}

TEST(TransmitterThreads, ConcurrentFramesNeverInterleave) {
    RecordingFrontEnd fe;
    std::atomic<bool> linkUp{true};
    InterleaveCheckingStream stream;
    Transmitter tx(fe, linkUp, [] {});
    tx.SetStream(&stream);
    constexpr int kFrames = 150;
    auto sender = [&](uint8_t who) {
        for (int i = 0; i < kFrames; ++i) {
            const Bytes data = Cat({Noise(8, who * 1000 + i), SenderData(who, i)});
            tx.Transmite(who == 0 ? 1 : 7, "", data.data(), data.size());
        }
    };
    std::thread a(sender, 0), b(sender, 1);
    a.join();
    b.join();
    EXPECT_FALSE(stream.Overlapped());

    const Bytes wire = stream.Written();
    int next[2] = {0, 0};
    size_t pos = 0;
    while (pos + 3 <= wire.size()) {
        const uint8_t kind = wire[pos];
        ASSERT_TRUE(kind == 1 || kind == 7) << "kind " << int(kind) << " at " << pos;
        const uint8_t who = kind == 1 ? 0 : 1;
        const size_t n = DecodeLength(wire[pos + 1], wire[pos + 2]);
        ASSERT_LE(pos + 3 + n, wire.size());
        Bytes payload(wire.begin() + pos + 3, wire.begin() + pos + 3 + n);
        payload.resize(kReceiveBufferSize);
        payload.resize(DeCompres(payload.data(), n, payload.size()));
        const int i = next[who]++;
        ASSERT_EQ(payload, Cat({Noise(8, who * 1000 + i), SenderData(who, i)})) << "sender " << int(who);
        pos += 3 + n;
    }
    EXPECT_EQ(pos, wire.size());
    EXPECT_EQ(next[0], kFrames);
    EXPECT_EQ(next[1], kFrames);
}

} // namespace
} // namespace vaz::test
