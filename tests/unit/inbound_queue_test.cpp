// The inbound queues: order across the index wrap, the 500-record bound, routing and selectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/InboundQueue.h"
#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "support/RecordingFrontEnd.h"
#include "support/CaseName.h"

namespace vaz {
namespace {

using ::vaz::test::PrintTo;

// A payload that tells record i apart by content and by length.
std::vector<uint8_t> PayloadOf(int i) {
    std::vector<uint8_t> p(static_cast<size_t>(i % 37));
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = static_cast<uint8_t>('A' + (i + k) % 26);
    return p;
}

std::vector<uint8_t> RecordOf(uint8_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> r(payload.size() + 1, kind);
    std::copy(payload.begin(), payload.end(), r.begin() + 1);
    return r;
}

std::vector<uint8_t> Take(RecordQueues& queues, char selector) {
    auto buffer = std::make_unique<RecordBuffer>();
    const size_t n = queues.Recebe(selector, *buffer);
    return {buffer->begin(), buffer->begin() + static_cast<long>(n)};
}

struct QueueCase {
    const char* name;
    uint8_t kind;
    char selector;
};

class EachQueue : public ::testing::TestWithParam<QueueCase> {};

// Records keep their arrival order while both indexes wrap from 500 to 0 more than once.
TEST_P(EachQueue, ThousandRecordsLeaveInArrivalOrderAcrossTheWrap) {
    const QueueCase c = GetParam();
    RecordQueues queues;
    int next = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(queues.Push(c.kind, PayloadOf(i)).status, PushResult::Status::Stored) << i;
        // Keep about 300 queued, so the write index runs ahead and both wrap at different times.
        if (i >= 300) {
            ASSERT_EQ(Take(queues, c.selector), RecordOf(c.kind, PayloadOf(next++))) << next;
        }
    }
    while (next < 1000)
        ASSERT_EQ(Take(queues, c.selector), RecordOf(c.kind, PayloadOf(next++))) << next;
    EXPECT_TRUE(Take(queues, c.selector).empty());
}

// 500 records fill a queue; the next is refused and leaves it unchanged; once one is taken out
// the queue accepts again, and the order still holds.
TEST_P(EachQueue, HoldsFiveHundredThenAcceptsAgainAfterDraining) {
    const QueueCase c = GetParam();
    RecordQueues queues;
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(queues.Push(c.kind, PayloadOf(i)).status, PushResult::Status::Stored);
    EXPECT_EQ(queues.Push(c.kind, PayloadOf(500)).status, PushResult::Status::Full);
    EXPECT_EQ(queues.Push(c.kind, PayloadOf(501)).status, PushResult::Status::Full);

    EXPECT_EQ(Take(queues, c.selector), RecordOf(c.kind, PayloadOf(0)));
    EXPECT_EQ(queues.Push(c.kind, PayloadOf(502)).status, PushResult::Status::Stored);
    EXPECT_EQ(queues.Push(c.kind, PayloadOf(503)).status, PushResult::Status::Full);
    for (int i = 1; i < 500; ++i)
        ASSERT_EQ(Take(queues, c.selector), RecordOf(c.kind, PayloadOf(i)));
    EXPECT_EQ(Take(queues, c.selector), RecordOf(c.kind, PayloadOf(502)));
    EXPECT_TRUE(Take(queues, c.selector).empty());
}

INSTANTIATE_TEST_SUITE_P(Queues, EachQueue,
                         ::testing::Values(QueueCase{"Screen", 1, 'D'}, QueueCase{"File", 6, 'F'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordQueues, RoutesTransferKindsToTheFileQueue) {
    const struct {
        uint8_t kind;
        QueueId queue;
    } cases[] = {{4, QueueId::File},    {6, QueueId::File},    {7, QueueId::File},    {21, QueueId::File},
                 {0, QueueId::Screen},  {1, QueueId::Screen},  {2, QueueId::Screen},  {5, QueueId::Screen},
                 {20, QueueId::Screen}, {22, QueueId::Screen}, {254, QueueId::Screen}};
    for (const auto& c : cases)
        EXPECT_EQ(RecordQueues::Route(c.kind), c.queue) << int(c.kind);
}

// 'F' in either case reads the file queue; every other selector reads the screen queue.
TEST(RecordQueues, SelectorChoosesTheQueue) {
    const struct {
        char selector;
        bool file;
    } cases[] = {{'F', true}, {'f', true}, {'D', false}, {'d', false}, {'X', false}, {'\0', false}};
    for (const auto& c : cases) {
        RecordQueues queues;
        queues.Push(6, PayloadOf(3));
        queues.Push(1, PayloadOf(4));
        const std::vector<uint8_t> expected = c.file ? RecordOf(6, PayloadOf(3)) : RecordOf(1, PayloadOf(4));
        EXPECT_EQ(Take(queues, c.selector), expected) << c.selector;
        EXPECT_EQ(queues.ScreenCount(), c.file ? 1 : 0) << c.selector;
        EXPECT_EQ(queues.FileCount(), c.file ? 0 : 1) << c.selector;
    }
}

TEST(RecordQueues, RecebeOnAnEmptyQueueLeavesTheBufferAlone) {
    RecordQueues queues;
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->fill(0x5A);
    EXPECT_EQ(queues.Recebe('D', *buffer), 0u);
    EXPECT_EQ(queues.Recebe('F', *buffer), 0u);
    for (uint8_t b : *buffer)
        ASSERT_EQ(b, 0x5A);
}

// A transfer record waits in the file queue while the screen queue overflows around it.
TEST(RecordQueues, FileRecordsAreUnaffectedByScreenOverflow) {
    RecordQueues queues;
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(queues.Push(1, PayloadOf(i)).status, PushResult::Status::Stored);
    EXPECT_EQ(queues.Push(6, PayloadOf(7)).status, PushResult::Status::Stored);
    EXPECT_EQ(queues.Push(2, PayloadOf(8)).status, PushResult::Status::Full);
    EXPECT_EQ(queues.Push(7, PayloadOf(9)).status, PushResult::Status::Stored);
    EXPECT_EQ(queues.ScreenCount(), 500);
    EXPECT_EQ(queues.FileCount(), 2);
    EXPECT_EQ(Take(queues, 'F'), RecordOf(6, PayloadOf(7)));
    EXPECT_EQ(Take(queues, 'f'), RecordOf(7, PayloadOf(9)));
}

// The largest record fits exactly; one byte more cannot be stored and changes nothing.
TEST(RecordQueues, RecordLengthLimit) {
    RecordQueues queues;
    std::vector<uint8_t> largest(kMaxRecordSize - 1, 0xC7);
    largest.back() = 0x01;
    ASSERT_EQ(queues.Push(1, largest).status, PushResult::Status::Stored);

    const PushResult tooLong = queues.Push(1, std::vector<uint8_t>(kMaxRecordSize, 0xC7));
    EXPECT_EQ(tooLong.status, PushResult::Status::Failed);
    EXPECT_FALSE(tooLong.message.empty());
    EXPECT_EQ(queues.ScreenCount(), 1);

    EXPECT_EQ(Take(queues, 'D'), RecordOf(1, largest));
    EXPECT_TRUE(Take(queues, 'D').empty());
}

// The main thread is woken once per queued screen record, never for transfer records, and not
// for a record that was refused.
TEST(RecordQueues, WakeHookFiresPerQueuedScreenRecord) {
    RecordQueues queues;
    int wakes = 0;
    int countSeen = -1;
    queues.SetWakeHook([&] {
        ++wakes;
        countSeen = queues.ScreenCount(); // called outside the lock: this must not deadlock
    });
    queues.Push(1, PayloadOf(1));
    queues.Push(6, PayloadOf(2));
    queues.Push(2, {});
    queues.Push(21, {});
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(countSeen, 2);

    for (int i = 2; i < 500; ++i)
        queues.Push(1, PayloadOf(i));
    EXPECT_EQ(wakes, 500);
    EXPECT_EQ(queues.Push(1, PayloadOf(0)).status, PushResult::Status::Full);
    EXPECT_EQ(wakes, 500);
}

// A zero-length frame of kind 2 is a one-byte record, and the dispatcher sees it followed by
// zeros even when a longer record filled the buffer before it.
TEST(RecordDrain, ShortRecordIsFollowedByZeros) {
    auto queues = std::make_shared<RecordQueues>();
    test::RecordingFrontEnd frontEnd;
    RecordDrain drain(queues, frontEnd);
    queues->Push(1, std::vector<uint8_t>(300, 'Z'));
    queues->Push(2, {});

    std::vector<std::vector<uint8_t>> seen;
    std::vector<size_t> lengths;
    drain.Drain([&](const RecordBuffer& record, size_t length) {
        seen.emplace_back(record.begin(), record.begin() + 400);
        lengths.push_back(length);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(lengths, (std::vector<size_t>{301, 1}));
    EXPECT_EQ(seen[1][0], 2);
    for (size_t k = 1; k < seen[1].size(); ++k)
        ASSERT_EQ(seen[1][k], 0) << k;
}

} // namespace
} // namespace vaz
