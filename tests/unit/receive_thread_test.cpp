// The receive thread against a scripted host on a socket pair, and the main thread's drain.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_test_bytes.h"
#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "link/TLeitura.h"
#include "link/TcpSocket.h"
#include "link/Transmitter.h"
#include "support/RecordingFrontEnd.h"
#include "support/StateNames.h"

namespace vaz::test {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s; // bounds every wait; a correct run never comes near it

// An inbound frame as the host sends it: kind, length in base 255, payload as given.
Bytes Frame(uint8_t kind, const Bytes& payload) {
    Bytes f{kind, static_cast<uint8_t>(payload.size() / 255), static_cast<uint8_t>(payload.size() % 255)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A front end whose main-thread work runs one item at a time when the test says so, and that
// lets the test wait until work has been posted.
class WaitingFrontEnd : public RecordingFrontEnd {
public:
    void PostToMain(std::function<void()> work) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(work));
            ++posted_;
        }
        changed_.notify_all();
    }
    bool WaitPosted(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return posted_ >= n; });
    }
    // Runs the oldest posted work, if any, as one turn of the event loop would.
    bool RunOne() {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        return true;
    }
    int RunAll() {
        int n = 0;
        while (RunOne())
            ++n;
        return n;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    int posted_ = 0;
};

// The client end of a socket pair in a TcpSocket, the host end a bare descriptor the test
// writes frames to. The wake hook lets the test wait for screen records without polling.
class ReceiveThreadTest : public ::testing::Test {
protected:
    ReceiveThreadTest() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair");
        socket = std::make_shared<TcpSocket>(fds[0]);
        host = fds[1];
        transmitter.SetStream(socket.get());
        queues->SetWakeHook([this] {
            {
                std::lock_guard<std::mutex> lock(wakeMutex);
                ++wakes;
            }
            wakeChanged.notify_all();
        });
    }

    ~ReceiveThreadTest() override {
        if (reader) {
            reader->RequestStop();
            fe.RunAll(); // a reader that ignored the stop would otherwise hang the join
        }
        reader.reset();
        transmitter.SetStream(nullptr);
        if (host >= 0) ::close(host);
    }

    void Start() {
        reader = std::make_unique<TLeitura>(TLeitura::Links{socket, queues, transmitter, linkUp, fe,
                                                            [this] { return printerNumber; },
                                                            [this] { ++hostClosed; }});
        reader->Start();
    }

    void HostSend(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(host, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }

    void HostClose() {
        ::close(host);
        host = -1;
    }

    bool WaitScreenRecords(int n) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        return wakeChanged.wait_for(lock, kPatience, [&] { return queues->ScreenCount() >= n; });
    }

    // The wake of a record comes just after the record is in its queue: a test that counts
    // wakes waits for them too.
    bool WaitWakes(int n) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        return wakeChanged.wait_for(lock, kPatience, [&] { return wakes >= n; });
    }

    int WakeCount() {
        std::lock_guard<std::mutex> lock(wakeMutex);
        return wakes;
    }

    static int Pending(int fd) {
        int n = -1;
        ::ioctl(fd, FIONREAD, &n);
        return n;
    }

    Bytes HostReceive() {
        Bytes out(static_cast<size_t>(Pending(host)));
        if (!out.empty()) {
            EXPECT_EQ(::recv(host, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
        }
        return out;
    }

    Bytes Take(char selector) {
        auto buffer = std::make_unique<RecordBuffer>();
        const size_t n = queues->Recebe(selector, *buffer);
        return Bytes(buffer->begin(), buffer->begin() + static_cast<long>(n));
    }

    void FillScreenQueue() {
        for (int i = 0; i < InboundQueue::kCapacity; ++i)
            queues->Push(1, Text("old"));
    }

    WaitingFrontEnd fe;
    std::atomic<bool> linkUp{true};
    std::atomic<int> hostClosed{0};
    std::string printerNumber = "002";
    std::shared_ptr<RecordQueues> queues = std::make_shared<RecordQueues>();
    std::shared_ptr<TcpSocket> socket;
    int host = -1;
    int disconnects = 0;
    Transmitter transmitter{fe, linkUp, [this] { ++disconnects; }};
    std::mutex wakeMutex;
    std::condition_variable wakeChanged;
    int wakes = 0;
    std::unique_ptr<TLeitura> reader; // last, so it is stopped before anything it uses goes
};

TEST_F(ReceiveThreadTest, QueuesRecordsInArrivalOrderByKind) {
    const Bytes blanks(600, ' ');
    Start();
    HostSend(Cat({Frame(1, Text("001abc")), Frame(6, Text("chunk-1")), Frame(2, {}), Frame(7, Zlib(blanks)),
                  Frame(21, {}), Frame(1, Zlib(Text("002compressed screen"))), Frame(3, Text("end"))}));
    ASSERT_TRUE(WaitScreenRecords(4));

    EXPECT_EQ(Take('D'), Cat({Hex({1}), Text("001abc")}));
    EXPECT_EQ(Take('D'), Hex({2}));
    EXPECT_EQ(Take('D'), Cat({Hex({1}), Text("002compressed screen")}));
    EXPECT_EQ(Take('D'), Cat({Hex({3}), Text("end")}));
    EXPECT_EQ(Take('F'), Cat({Hex({6}), Text("chunk-1")}));
    EXPECT_EQ(Take('F'), Cat({Hex({7}), blanks}));
    EXPECT_EQ(Take('F'), Hex({21}));
    EXPECT_TRUE(Take('F').empty());
    ASSERT_TRUE(WaitWakes(4));
    EXPECT_EQ(WakeCount(), 4) << "one wake per screen record, none for the file records";
}

// The reader must assemble a frame from as many pieces as the network delivers.
TEST_F(ReceiveThreadTest, FrameSplitIntoOneByteWrites) {
    Bytes raw(300);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>('a' + i % 26);
    const struct {
        const char* name;
        Bytes payload;
    } cases[] = {{"raw", raw}, {"compressed", Zlib(raw)}};
    Start();
    for (const auto& c : cases) {
        for (uint8_t b : Frame(9, c.payload))
            HostSend(Bytes{b});
        ASSERT_TRUE(WaitScreenRecords(1)) << c.name;
        EXPECT_EQ(Take('D'), Cat({Hex({9}), raw})) << c.name;
    }
}

// A keep-alive is answered on the spot when its third byte is 1, and never queued. The screen
// frame behind it shows the reader has finished with it: any answer is on the wire by then.
TEST_F(ReceiveThreadTest, KeepAliveAnsweredAndNotQueued) {
    const struct {
        const char* name;
        std::string printer;
        Bytes keepAlive;
        Bytes answer;
    } cases[] = {
        {"printer number", "002", Hex({0xFF, 0x00, 0x01, 0x01}), Cat({Hex({0x01, 0x00, 0x03}), Text("002")})},
        {"no printer number", "   ", Hex({0xFF, 0x00, 0x01, 0x01}),
         Cat({Hex({0x01, 0x00, 0x03}), Text("***")})},
        {"no answer asked", "002", Hex({0xFF, 0x12, 0x34, 0x00}), {}},
    };
    for (const auto& c : cases) {
        printerNumber = c.printer;
        Start();
        HostSend(Cat({c.keepAlive, Frame(1, Text("after"))}));
        ASSERT_TRUE(WaitScreenRecords(1)) << c.name;
        EXPECT_EQ(HostReceive(), c.answer) << c.name;
        EXPECT_EQ(Take('D'), Cat({Hex({1}), Text("after")})) << c.name;
        EXPECT_EQ(queues->ScreenCount(), 0) << c.name;
        reader.reset(); // the next case reads the printer number afresh
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        transmitter.SetStream(nullptr);
        ::close(host);
        socket = std::make_shared<TcpSocket>(fds[0]);
        host = fds[1];
        transmitter.SetStream(socket.get());
    }
}

// However the host closes, the thread ends without a box, raises the disconnected notification
// once, and the records it had queued stay for the dispatcher.
TEST_F(ReceiveThreadTest, HostClosingEndsTheThreadQuietly) {
    const struct {
        const char* name;
        Bytes tail;
    } cases[] = {
        {"between frames", {}},
        {"inside a frame", Hex({0x01, 0x00, 0x05, 'a', 'b'})},
        {"inside a frame's length", Hex({0x01, 0x00})},
        {"inside a keep-alive", Hex({0xFF, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        reader.reset();
        transmitter.SetStream(nullptr);
        if (host >= 0) ::close(host);
        socket = std::make_shared<TcpSocket>(fds[0]);
        host = fds[1];
        transmitter.SetStream(socket.get());
        hostClosed = 0;

        Start();
        HostSend(Cat({Frame(1, Text("one")), Frame(1, Text("two")), c.tail}));
        HostClose();
        ASSERT_TRUE(reader->WaitFinished(kPatience));
        EXPECT_EQ(reader->Reason(), TLeitura::EndReason::HostClosed);
        EXPECT_EQ(hostClosed.load(), 1);
        fe.RunAll();
        EXPECT_TRUE(fe.boxes.empty());

        RecordDrain drain(queues, fe);
        std::vector<Bytes> handled;
        drain.Drain([&](const RecordBuffer& r, size_t n) { handled.emplace_back(r.begin(), r.begin() + n); });
        EXPECT_EQ(handled, (std::vector<Bytes>{Cat({Hex({1}), Text("one")}), Cat({Hex({1}), Text("two")})}));
    }
}

// With the screen queue full, each dropped record gets its own box, shown on the main thread,
// and the reader reads nothing more until the user has closed it.
TEST_F(ReceiveThreadTest, OverflowShowsOneBoxPerDroppedRecordAndWaitsForIt) {
    FillScreenQueue();
    const Bytes a = Frame(1, Text("A")), b = Frame(1, Text("BB")), c = Frame(1, Text("CCC"));
    HostSend(Cat({a, b, c}));
    Start();

    for (int box = 1; box <= 3; ++box) {
        ASSERT_TRUE(fe.WaitPosted(box));
        ASSERT_TRUE(reader->WaitAwaitingAcknowledgement(kPatience)) << "box " << box;
        EXPECT_EQ(fe.boxes.size(), static_cast<size_t>(box - 1)) << "box shown on the reader's thread";
        const size_t unread[] = {b.size() + c.size(), c.size(), 0};
        EXPECT_EQ(Pending(socket->Descriptor()), static_cast<int>(unread[box - 1]))
            << "read on before box " << box;
        EXPECT_TRUE(fe.RunOne());
    }
    ASSERT_EQ(fe.boxes.size(), 3u);
    for (const auto& box : fe.boxes) {
        EXPECT_EQ(box.kind, BoxKind::Error);
        EXPECT_EQ(box.text, "Estouro do BUFFER !!!");
    }

    // Receiving goes on once there is room again.
    EXPECT_EQ(Take('D'), Cat({Hex({1}), Text("old")}));
    const int wakesBefore = WakeCount();
    HostSend(Frame(1, Text("D")));
    {
        std::unique_lock<std::mutex> lock(wakeMutex);
        ASSERT_TRUE(wakeChanged.wait_for(lock, kPatience, [&] { return wakes > wakesBefore; }));
    }
    EXPECT_EQ(queues->ScreenCount(), 500);
    EXPECT_EQ(fe.RunAll(), 0);
    EXPECT_TRUE(reader->Running());
}

TEST_F(ReceiveThreadTest, StopWhileBlockedInARead) {
    Start();
    HostSend(Frame(1, Text("x")));
    ASSERT_TRUE(WaitScreenRecords(1)); // the reader is past the first frame, waiting for the next

    reader->RequestStop();
    ASSERT_TRUE(reader->WaitFinished(kPatience));
    EXPECT_EQ(reader->Reason(), TLeitura::EndReason::Stopped);
    EXPECT_EQ(hostClosed.load(), 0);
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_EQ(fe.RunAll(), 0);
    EXPECT_EQ(queues->ScreenCount(), 1);
}

// Desconecta may run while the overflow box waits (from the box's own event loop, even): the
// stop must end the reader's wait, and the box may still be shown after the reader is gone.
TEST_F(ReceiveThreadTest, StopWhileWaitingForTheOverflowBox) {
    FillScreenQueue();
    HostSend(Frame(1, Text("dropped")));
    Start();
    ASSERT_TRUE(fe.WaitPosted(1));

    reader->RequestStop();
    ASSERT_TRUE(reader->WaitFinished(kPatience));
    EXPECT_EQ(reader->Reason(), TLeitura::EndReason::Stopped);
    reader.reset();

    EXPECT_EQ(fe.RunAll(), 1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "Estouro do BUFFER !!!");
    EXPECT_EQ(hostClosed.load(), 0);
}

TEST_F(ReceiveThreadTest, EndsAtOnceWhenTheLinkIsDown) {
    linkUp = false;
    HostSend(Frame(1, Text("never read")));
    Start();
    ASSERT_TRUE(reader->WaitFinished(kPatience));
    EXPECT_EQ(reader->Reason(), TLeitura::EndReason::LinkDown);
    EXPECT_EQ(hostClosed.load(), 0);
    EXPECT_EQ(queues->ScreenCount(), 0);
}

// The main thread drains while the reader is still queueing: every record arrives once, in order.
TEST_F(ReceiveThreadTest, DrainKeepsUpWithTheReader) {
    constexpr int kRecords = 300;
    Bytes all;
    for (int i = 0; i < kRecords; ++i)
        all = Cat({all, Frame(1, Text(std::to_string(i)))});
    Start();
    HostSend(all);

    RecordDrain drain(queues, fe);
    std::vector<std::string> handled;
    while (handled.size() < kRecords) {
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            ASSERT_TRUE(wakeChanged.wait_for(lock, kPatience, [&] { return queues->ScreenCount() > 0; }));
        }
        drain.Drain([&](const RecordBuffer& r, size_t n) {
            handled.emplace_back(reinterpret_cast<const char*>(r.data()) + 1, n - 1);
        });
    }
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(handled[i], std::to_string(i));
}

// ---- The drain on its own -------------------------------------------------------------------

class DrainTest : public ::testing::Test {
protected:
    void Push(const std::string& text) { queues->Push(1, Text(text)); }
    static std::string TextOf(const RecordBuffer& r, size_t n) {
        return std::string(reinterpret_cast<const char*>(r.data()) + 1, n - 1);
    }

    RecordingFrontEnd fe;
    std::shared_ptr<RecordQueues> queues = std::make_shared<RecordQueues>();
    RecordDrain drain{queues, fe};
};

// A handler that waits in a modal box lets the timer tick again: that nested drain must do
// nothing, and the outer one goes on with the next record, including records queued meanwhile.
TEST_F(DrainTest, IsNotReentrantAndTakesRecordsQueuedWhileDraining) {
    Push("a");
    Push("b");
    std::vector<std::string> handled;
    int depth = 0, deepest = 0;
    drain.Drain([&](const RecordBuffer& r, size_t n) {
        deepest = std::max(deepest, ++depth);
        handled.push_back(TextOf(r, n));
        drain.Drain(
            [&](const RecordBuffer& r2, size_t n2) { handled.push_back("nested " + TextOf(r2, n2)); });
        if (handled.size() == 1) Push("c");
        --depth;
    });
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(drain.Draining());
    EXPECT_EQ(fe.Panel(StatusPanel::Activity), "Rx");
}

// An exception ends the handling of its record only: it is shown by the general error handler,
// the drain goes on, and the next drain still runs.
TEST_F(DrainTest, HandlerExceptionIsShownAndTheDrainGoesOn) {
    for (const char* t : {"ok1", "bad", "ok2"})
        Push(t);
    std::vector<std::string> handled;
    const auto handler = [&](const RecordBuffer& r, size_t n) {
        const std::string text = TextOf(r, n);
        if (text == "bad") throw std::runtime_error("Arquivo inexistente");
        handled.push_back(text);
    };
    drain.Drain(handler);
    EXPECT_EQ(handled, (std::vector<std::string>{"ok1", "ok2"}));
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(fe.boxes[0].text, "Arquivo inexistente");

    Push("later");
    drain.Drain(handler);
    EXPECT_EQ(handled.back(), "later");
}

// "Rx" goes to the activity panel on every Recebe, also when the queue turns out to be empty.
TEST_F(DrainTest, RecebeShowsRxEachTime) {
    Push("x");
    auto buffer = std::make_unique<RecordBuffer>();
    EXPECT_EQ(drain.Recebe('D', *buffer), 2u);
    EXPECT_EQ(drain.Recebe('F', *buffer), 0u);
    const std::vector<std::pair<StatusPanel, std::string>> expected{{StatusPanel::Activity, "Rx"},
                                                                    {StatusPanel::Activity, "Rx"}};
    EXPECT_EQ(fe.panelWrites, expected);
}

} // namespace
} // namespace vaz::test
