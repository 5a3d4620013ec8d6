// Tests of reading inbound frames: records, inflation, limits, keep-alive answers, read errors.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "frame_test_bytes.h"
#include "link/FrameReader.h"
#include "base/MemoryStream.h"
#include "link/Transmitter.h"
#include "support/RecordingFrontEnd.h"

namespace vaz::test {
namespace {

// Every case is followed on the stream by this frame, which must come out next: a reader that
// takes one byte too many or too few for the case falls out of step here.
const Bytes kSentinel = Cat({Hex({0x09, 0x00, 0x02}), Text("ZZ")});

// A reader over the given input whose keep-alive answers go to the same memory stream.
class ReaderRig {
public:
    explicit ReaderRig(Bytes input, std::string printerNumber = "")
        : stream_(std::move(input)), printerNumber_(std::move(printerNumber)), reader_(stream_, tx_, [this] {
              std::lock_guard<std::mutex> lock(mutex_);
              return printerNumber_;
          }) {
        tx_.SetStream(&stream_);
    }

    InboundFrame Read() { return reader_.ReadFrame(); }
    MemoryStream& Stream() { return stream_; }

private:
    RecordingFrontEnd fe_;
    std::atomic<bool> linkUp_{true};
    MemoryStream stream_;
    Transmitter tx_{fe_, linkUp_, [] {}};
    std::mutex mutex_;
    std::string printerNumber_;
    FrameReader reader_;
};

Bytes PayloadOf(const InboundFrame& f) {
    return Bytes(f.payload.begin(), f.payload.end());
}

void ExpectSentinelNext(ReaderRig& rig) {
    const InboundFrame next = rig.Read();
    EXPECT_EQ(next.outcome, FrameOutcome::Record);
    EXPECT_EQ(next.kind, 0x09);
    EXPECT_EQ(PayloadOf(next), Text("ZZ"));
    EXPECT_EQ(rig.Stream().Remaining(), 0u);
}

TEST(FrameReader, ReadsRecordsAndDropsWhatExceedsTheLimits) {
    const Bytes screen = Cat({Text("007"), Bytes(600, ' '), Text("Fim")});
    const Bytes text255 = Bytes(255, 'T');
    const Bytes raw20004 = Bytes(kMaxRecordPayload, 'R');
    const Bytes bomb = Zlib(Bytes(5 * 1024 * 1024, 0));
    const Bytes blanksAtLimit = Bytes(kMaxRecordPayload, ' ');
    const Bytes blanksOverLimit = Bytes(kMaxRecordPayload + 1, ' ');
    Bytes oversized = Hex({0x03, 0xFF, 0xFF});
    oversized.resize(oversized.size() + DecodeLength(0xFF, 0xFF), 0x78);
    Bytes justOver = Hex({0x03, 0x4E, 0x79}); // 20010 + 1
    ASSERT_EQ(DecodeLength(0x4E, 0x79), kReceiveBufferSize + 1);
    justOver.resize(justOver.size() + kReceiveBufferSize + 1, 'J');

    struct Case {
        const char* name;
        Bytes frame;
        FrameOutcome outcome;
        uint8_t kind;
        Bytes payload;
    };
    const Case cases[] = {
        {"empty frame is a one-byte record", Hex({0x01, 0x00, 0x00}), FrameOutcome::Record, 1, {}},
        {"raw text unchanged", HostFrame(2, Text("001Bom dia")), FrameOutcome::Record, 2, Text("001Bom dia")},
        {"low length byte 255", Cat({Hex({0x01, 0x00, 0xFF}), text255}), FrameOutcome::Record, 1, text255},
        {"compressed payload inflated", HostFrame(1, Zlib(screen)), FrameOutcome::Record, 1, screen},
        {"bytes after the stream dropped", HostFrame(7, Cat({Zlib(screen), Text("xyz")})),
         FrameOutcome::Record, 7, screen},
        {"raw payload of the record limit", HostFrame(1, raw20004), FrameOutcome::Record, 1, raw20004},
        {"raw payload over the record limit",
         HostFrame(1, Bytes(kMaxRecordPayload + 1, 'R')),
         FrameOutcome::Discarded,
         1,
         {}},
        {"raw payload filling the receive buffer",
         HostFrame(1, Bytes(kReceiveBufferSize, 'R')),
         FrameOutcome::Discarded,
         1,
         {}},
        {"length one over the receive buffer", justOver, FrameOutcome::Discarded, 3, {}},
        {"largest length the host can send", oversized, FrameOutcome::Discarded, 3, {}},
        {"inflates to exactly the record limit", HostFrame(1, Zlib(blanksAtLimit)), FrameOutcome::Record, 1,
         blanksAtLimit},
        // Its compressed bytes are no record: queued, they would reach the screen as control codes.
        {"inflates one byte past the record limit", HostFrame(1, Zlib(blanksOverLimit)), FrameOutcome::Discarded, 1,
         {}},
        {"decompression bomb", HostFrame(1, bomb), FrameOutcome::Discarded, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRig rig(Cat({c.frame, kSentinel}));
        const InboundFrame f = rig.Read();
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(PayloadOf(f), c.payload);
        ExpectSentinelNext(rig);
        EXPECT_TRUE(rig.Stream().Writes().empty());
    }
}

TEST(FrameReader, AnswersKeepAliveOnlyWhenAsked) {
    struct Case {
        const char* name;
        std::string printerNumber;
        Bytes frame;
        Bytes answer;
    };
    const Bytes asked = Hex({0xFF, 0x00, 0x01, 0x01});
    const Case cases[] = {
        {"printer number", "002", asked, Cat({Hex({0x01, 0x00, 0x03}), Text("002")})},
        {"blank printer number", "   ", asked, Cat({Hex({0x01, 0x00, 0x03}), Text("***")})},
        {"no printer number", "", asked, Cat({Hex({0x01, 0x00, 0x03}), Text("***")})},
        {"number of zero bytes", std::string("\0\0\0", 3), asked,
         Cat({Hex({0x01, 0x00, 0x03}), Text("***")})},
        {"short number", "7", asked, Cat({Hex({0x01, 0x00, 0x03}), Text("7  ")})},
        {"B0 and B1 not examined", "002", Hex({0xFF, 0xFF, 0xFF, 0x01}),
         Cat({Hex({0x01, 0x00, 0x03}), Text("002")})},
        {"B2 = 0", "002", Hex({0xFF, 0x12, 0x34, 0x00}), {}},
        {"B2 = 2", "002", Hex({0xFF, 0x00, 0x01, 0x02}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRig rig(Cat({c.frame, kSentinel}), c.printerNumber);
        const InboundFrame f = rig.Read();
        EXPECT_EQ(f.outcome, FrameOutcome::KeepAlive);
        EXPECT_TRUE(f.payload.empty());
        EXPECT_EQ(rig.Stream().Written(), c.answer);
        EXPECT_LE(rig.Stream().Writes().size(), 1u);
        ExpectSentinelNext(rig);
    }
}

// A stream that ends inside a frame fails the read; inside a keep-alive frame the error says so.
TEST(FrameReader, ReadErrorsPropagate) {
    struct Case {
        const char* name;
        Bytes input;
        bool keepAlive;
    };
    Bytes cutOversized = Hex({0x03, 254, 254});
    cutOversized.resize(30000, 0);
    const Case cases[] = {
        {"nothing", {}, false},
        {"kind only", Hex({0x01}), false},
        {"one length byte", Hex({0x01, 0x00}), false},
        {"payload cut short", Cat({Hex({0x01, 0x00, 0x05}), Text("AB")}), false},
        {"oversized frame cut short", cutOversized, false},
        {"keep-alive cut short", Hex({0xFF, 0x00, 0x01}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRig rig(c.input);
        if (c.keepAlive) {
            EXPECT_THROW(rig.Read(), KeepAliveReadError);
        } else {
            try {
                rig.Read();
                ADD_FAILURE() << "no error";
            } catch (const KeepAliveReadError&) {
                ADD_FAILURE() << "reported as a keep-alive failure";
            } catch (const StreamError&) {
            }
        }
        EXPECT_TRUE(rig.Stream().Writes().empty());
    }
}

} // namespace
} // namespace vaz::test
