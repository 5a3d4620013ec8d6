// The TCP socket on loopback: connecting without blocking, the data path and the failure modes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

#include "link/TcpSocket.h"

namespace vaz {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

// A listening socket on 127.0.0.1 at a port the system picks.
class Listener {
public:
    explicit Listener(int backlog = 8) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(fd_, backlog) != 0)
            throw std::runtime_error("listener");
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }
    int Accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Waits in short slices, as the main thread does between processing events.
ConnectResult Settle(TcpSocket& s, ConnectResult r) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (r == ConnectResult::Pending && std::chrono::steady_clock::now() < end)
        r = s.PollConnect(50ms);
    return r;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

class TcpSocketTest : public ::testing::Test {
protected:
    // Connects a socket to the listener and accepts the server end.
    void Connect() {
        ASSERT_EQ(Settle(client, client.StartConnect("127.0.0.1", listener.Port())), ConnectResult::Connected)
            << client.LastError();
        server = listener.Accept();
        ASSERT_GE(server, 0);
    }
    ~TcpSocketTest() override {
        if (server >= 0) ::close(server);
    }

    Listener listener;
    TcpSocket client;
    int server = -1;
};

TEST_F(TcpSocketTest, ConnectsAndCarriesBytesBothWays) {
    Connect();
    EXPECT_TRUE(client.IsOpen());
    const int fd = client.Descriptor();
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the connection would leak into started programs";
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads must block once connected";
    int size = 0;
    socklen_t len = sizeof size;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len), 0);
    EXPECT_GE(size, TcpSocket::kBufferSize);
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &len), 0);
    EXPECT_GE(size, TcpSocket::kBufferSize);

    const std::vector<uint8_t> out{0x01, 0x00, 0x03, '0', '0', '2'};
    client.WriteAll(out.data(), out.size());
    std::vector<uint8_t> got(out.size());
    ASSERT_EQ(::recv(server, got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
    EXPECT_EQ(got, out);

    // A read gathers its bytes from several pieces.
    SendAll(server, {'a', 'b'});
    SendAll(server, {'c'});
    std::vector<uint8_t> in(3);
    client.ReadExact(in.data(), in.size());
    EXPECT_EQ(in, (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(TcpSocketTest, ConnectToAClosedPortFails) {
    const uint16_t port = listener.Port();
    listener.Close(); // nothing listens there any more
    const ConnectResult r = Settle(client, client.StartConnect("127.0.0.1", port));
    EXPECT_EQ(r, ConnectResult::Failed);
    EXPECT_FALSE(client.LastError().empty());
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.Descriptor(), -1);

    // The same object can try again at once.
    Listener other;
    EXPECT_EQ(Settle(client, client.StartConnect("127.0.0.1", other.Port())), ConnectResult::Connected);
}

// A listener whose accept queue is full drops new connection requests, so the connect stays
// under way: PollConnect must hand control back after its slice instead of blocking.
TEST(TcpSocketPending, PollConnectReturnsWhileTheConnectIsUnderWay) {
    Listener listener(0);
    std::vector<std::unique_ptr<TcpSocket>> sockets;
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_unique<TcpSocket>();
        ConnectResult r = s->StartConnect("127.0.0.1", listener.Port());
        if (r == ConnectResult::Pending) r = s->PollConnect(20ms);
        if (r == ConnectResult::Pending) {
            EXPECT_FALSE(s->IsOpen());
            EXPECT_EQ(s->PollConnect(0ms), ConnectResult::Pending);
            return;
        }
        ASSERT_EQ(r, ConnectResult::Connected) << s->LastError();
        sockets.push_back(std::move(s));
    }
    GTEST_SKIP() << "this system completes connections beyond the listen backlog";
}

// Writing after the host went away raises StreamError; the process must not die of SIGPIPE.
TEST_F(TcpSocketTest, WriteAfterThePeerClosedThrows) {
    struct sigaction previous {};
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &deflt, &previous);

    Connect();
    ::close(server);
    server = -1;
    const std::vector<uint8_t> frame(1000, 'x');
    bool thrown = false;
    for (int i = 0; i < 1000 && !thrown; ++i) {
        try {
            client.WriteAll(frame.data(), frame.size());
        } catch (const StreamError&) {
            thrown = true;
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(client.IsOpen());
}

TEST_F(TcpSocketTest, ReadAfterThePeerClosedThrows) {
    Connect();
    SendAll(server, {'a'});
    ::close(server);
    server = -1;
    uint8_t two[2];
    EXPECT_THROW(client.ReadExact(two, 2), StreamError);
    EXPECT_FALSE(client.IsOpen());
}

// Shutdown is how the receive thread is stopped: it must wake a read blocked in the kernel.
TEST_F(TcpSocketTest, ShutdownWakesABlockedRead) {
    Connect();
    auto reading = std::async(std::launch::async, [this] {
        uint8_t b;
        client.ReadExact(&b, 1);
    });
    client.Shutdown();
    ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
    EXPECT_THROW(reading.get(), StreamError);
    EXPECT_FALSE(client.IsOpen());
}

} // namespace
} // namespace vaz
