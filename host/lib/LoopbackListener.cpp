// A TCP listening socket on 127.0.0.1 only, and the matching loopback connect for test clients.
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vaz::host {

namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int PollTimeout(const std::optional<std::chrono::milliseconds>& timeout) {
    return timeout ? static_cast<int>(std::max<long long>(0, timeout->count())) : -1;
}

} // namespace

LoopbackListener::LoopbackListener(uint16_t port)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    if (!fd_.Valid()) Fail("socket");
    const int on = 1;
    // A restarted host may bind its port again while old connections are in TIME_WAIT.
    ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(port);
    if (::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
    if (::listen(fd_.Get(), 16) != 0) Fail("listen");
    socklen_t size = sizeof address;
    if (::getsockname(fd_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) Fail("getsockname");
    port_ = ntohs(address.sin_port);
}

FileDescriptor LoopbackListener::Accept(const StopSignal& stop,
                                        std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline =
        timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
    for (;;) {
        if (stop.Raised()) return {};
        std::optional<std::chrono::milliseconds> left;
        if (timeout) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now());
            if (left->count() < 0) return {};
        }
        pollfd fds[2] = {{fd_.Get(), POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, PollTimeout(left));
        if (ready < 0 && errno != EINTR) Fail("poll");
        if (ready == 0 && timeout) return {};
        if (ready <= 0 || (fds[0].revents & POLLIN) == 0) continue;
        // The listener is non-blocking so that a client that went away between poll and accept
        // does not leave us blocked; the accepted socket itself is blocking.
        FileDescriptor client(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.Valid()) {
            NoDelay(client.Get());
            return client;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            Fail("accept");
    }
}

FileDescriptor ConnectLoopback(uint16_t port) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) Fail("socket");
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("connect");
    NoDelay(fd.Get());
    return fd;
}

} // namespace vaz::host
