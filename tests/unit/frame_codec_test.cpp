// Tests of the base-255 length arithmetic and of Compres / DeCompres.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "frame_test_bytes.h"
#include "link/FrameCodec.h"

namespace vaz::test {
namespace {

TEST(FrameLength, EncodesAndDecodesInBase255) {
    struct Case {
        size_t n;
        uint8_t high, low;
    };
    const Case cases[] = {
        {0, 0, 0},         {21, 0x00, 0x15},  {254, 0x00, 0xFE},   {255, 0x01, 0x00},
        {256, 0x01, 0x01}, {510, 0x02, 0x00}, {20002, 0x4E, 0x70}, {kMaxEncodableLength, 254, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const WireLength w = EncodeLength(c.n);
        EXPECT_EQ(w.high, c.high);
        EXPECT_EQ(w.low, c.low);
        EXPECT_EQ(DecodeLength(c.high, c.low), c.n);
    }
}

TEST(FrameLength, ReaderAcceptsLowByte255AndWriterRefusesWhatTwoBytesCannotHold) {
    EXPECT_EQ(DecodeLength(0x00, 0xFF), 255u);
    EXPECT_EQ(DecodeLength(0x01, 0xFF), 510u);
    EXPECT_EQ(DecodeLength(0xFF, 0xFF), 65280u);
    EXPECT_THROW(EncodeLength(kMaxEncodableLength + 1), std::out_of_range);
}

// Runs Compres on a copy of the input followed by guard bytes that must survive.
struct Compressed {
    size_t length;
    Bytes bytes;
};

Compressed RunCompres(const Bytes& input) {
    Bytes buf = input;
    buf.resize(input.size() + 16, 0xA5);
    const size_t c = Compres(buf.data(), input.size());
    for (size_t i = input.size(); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 0xA5) << "written past n at " << i;
    buf.resize(c);
    return {c, buf};
}

Bytes Inflated(Bytes bytes) {
    bytes.resize(kReceiveBufferSize);
    const size_t m = DeCompres(bytes.data(), bytes.size(), bytes.size());
    bytes.resize(m);
    return bytes;
}

TEST(Compres, CompressesOnlyWhenNotLonger) {
    struct Case {
        const char* name;
        Bytes input;
        bool compressed;
    };
    const Case cases[] = {
        {"600 blanks", Bytes(600, ' '), true},
        {"screen record", Cat({Text("007"), Bytes(1917, 'x')}), true},
        {"21-byte identification", Text("   ABCDEF123456A9.0  "), false},
        {"keep-alive answer", Text("***"), false},
        {"one byte", Text("A"), false},
        {"incompressible file chunk", Noise(20000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Compressed out = RunCompres(c.input);
        if (c.compressed) {
            EXPECT_LT(out.length, c.input.size());
            EXPECT_EQ(Inflated(out.bytes), c.input);
        } else {
            EXPECT_EQ(out.length, c.input.size());
            EXPECT_EQ(out.bytes, c.input);
        }
    }
    EXPECT_EQ(Compres(nullptr, 0), 0u);
}

TEST(Compres, SixHundredBlanksBecomeAboutFifteenBytes) {
    const Compressed out = RunCompres(Bytes(600, ' '));
    EXPECT_LE(out.length, 20u);
}

// A payload whose zlib form is exactly as long as itself still goes compressed.
TEST(Compres, EqualLengthSendsTheCompressedForm) {
    const Bytes tail = Noise(60, 11);
    Bytes input;
    for (size_t run = 1; run < 64 && input.empty(); ++run) {
        Bytes candidate = Cat({Bytes(run, 'A'), tail});
        if (Zlib(candidate).size() == candidate.size()) input = candidate;
    }
    ASSERT_FALSE(input.empty()) << "no payload with an equal-length zlib form found";
    const Compressed out = RunCompres(input);
    EXPECT_EQ(out.length, input.size());
    EXPECT_NE(out.bytes, input);
    EXPECT_EQ(Inflated(out.bytes), input);
}

// Bytes 0, 1, 2 ... 250, 0, 1 ...: long, yet compressible enough to fit a frame.
Bytes Counting(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i % 251);
    return out;
}

// Runs DeCompres on a buffer of the given capacity followed by guard bytes; expectOverLimit: the
// payload is reported as inflating past the limit.
Bytes RunDeCompres(const Bytes& payload, size_t capacity, bool expectOverLimit = false) {
    EXPECT_LE(payload.size(), capacity);
    Bytes buf = payload;
    buf.resize(std::max(capacity, payload.size()) + 32, 0x5A);
    std::fill(buf.begin() + payload.size(), buf.begin() + capacity, 0);
    bool overLimit = !expectOverLimit;
    const size_t m = DeCompres(buf.data(), payload.size(), capacity, &overLimit);
    EXPECT_EQ(overLimit, expectOverLimit) << "over the limit";
    for (size_t i = capacity; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 0x5A) << "written past capacity at " << i;
    EXPECT_LE(m, capacity);
    buf.resize(m);
    return buf;
}

TEST(DeCompres, InflatesCompleteStreamsAndKeepsEverythingElseRaw) {
    const Bytes screen = Cat({Text("007"), Bytes(600, ' '), Text("Valor:")});
    const Bytes stream = Zlib(screen);
    Bytes badChecksum = stream;
    badChecksum.back() ^= 0x01;
    Bytes badData = stream;
    badData[2] = 0xFF; // block type 3 does not exist
    const Bytes withDictionary = Hex({0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00});
    const Bytes exactLimit = Counting(kMaxRecordPayload);
    const Bytes overLimit = Counting(kMaxRecordPayload + 1);
    const Bytes headerOnly = Hex({0x78, 0x9C});

    struct Case {
        const char* name;
        Bytes payload;
        size_t capacity;
        Bytes expected;
        bool overLimit = false;
    };
    const Case cases[] = {
        {"zlib stream", stream, kReceiveBufferSize, screen},
        {"trailing bytes after the stream", Cat({stream, Text("garbage")}), kReceiveBufferSize, screen},
        {"empty stream", Zlib({}), kReceiveBufferSize, {}},
        {"raw text", Text("001Bom dia"), kReceiveBufferSize, Text("001Bom dia")},
        {"bad checksum", badChecksum, kReceiveBufferSize, badChecksum},
        {"bad block type", badData, kReceiveBufferSize, badData},
        {"preset dictionary", withDictionary, kReceiveBufferSize, withDictionary},
        {"header and nothing else", headerOnly, kReceiveBufferSize, headerOnly},
        {"inflates to exactly the record limit", Zlib(exactLimit), kReceiveBufferSize, exactLimit},
        {"inflates past the record limit", Zlib(overLimit), kReceiveBufferSize, Zlib(overLimit), true},
        {"inflates past a small buffer", stream, 100, stream, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunDeCompres(c.payload, c.capacity, c.overLimit), c.expected);
    }
}

// Input that ends inside the stream, without a zlib error so far, yields what was inflated.
TEST(DeCompres, TruncatedStreamYieldsTheBytesInflatedSoFar) {
    const Bytes original = Noise(3000, 5);
    const Bytes stream = Zlib(original);
    struct Case {
        const char* name;
        size_t keep;
        bool whole;
    };
    const Case cases[] = {{"checksum missing", stream.size() - 4, true},
                          {"cut in the middle", stream.size() / 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = RunDeCompres(Bytes(stream.begin(), stream.begin() + c.keep), kReceiveBufferSize);
        ASSERT_FALSE(out.empty());
        if (c.whole)
            EXPECT_EQ(out, original);
        else
            EXPECT_LT(out.size(), original.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), original.begin())) << "not a prefix of the original";
    }
}

// Five megabytes of zeros deflate to about five kilobytes: inflating them stops at the limit and
// the payload stays as received, inside its buffer.
TEST(DeCompres, DecompressionBombIsTakenRawWithinTheBuffer) {
    const Bytes bomb = Zlib(Bytes(5 * 1024 * 1024, 0));
    ASSERT_LT(bomb.size(), kReceiveBufferSize);
    EXPECT_EQ(RunDeCompres(bomb, kReceiveBufferSize, true), bomb);
}

} // namespace
} // namespace vaz::test
