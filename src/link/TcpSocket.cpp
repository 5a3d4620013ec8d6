// The TCP connection to the host: a POSIX stream socket behind the ByteStream interface.
#include "link/TcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vaz {

namespace {

std::string ErrorText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Finds the first IPv4 address of host; false when it does not resolve.
bool Resolve(const std::string& host, uint16_t port, sockaddr_in& out, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        error = "Host desconhecido: " + std::string(rc != 0 ? gai_strerror(rc) : host);
        return false;
    }
    std::memcpy(&out, found->ai_addr, sizeof out);
    freeaddrinfo(found);
    out.sin_port = htons(port);
    return true;
}

void SetBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void SetOptions(int fd) {
    const int size = TcpSocket::kBufferSize;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // Every frame leaves in one send; holding a small reply back for coalescing only adds delay.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

TcpSocket::TcpSocket(int connectedFd) : fd_(connectedFd), open_(connectedFd >= 0) {}

TcpSocket::~TcpSocket() {
    Close();
}

ConnectResult TcpSocket::StartConnect(const std::string& host, uint16_t port, const TlsSettings& tls,
                                      std::optional<uint32_t> resolved) {
    Close();
    session_.reset();
    lastError_.clear();
    tlsFailure_ = TlsFailure::None;
    host_ = host;
    tls_ = tls;
    sockaddr_in address{};
    if (resolved) {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = *resolved;
        address.sin_port = htons(port);
    } else if (!Resolve(host, port, address, lastError_)) {
        return ConnectResult::Failed;
    }

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail("socket", errno);
    fd_.store(fd, std::memory_order_release);
    SetOptions(fd);

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return TcpConnected();
    if (errno == EINPROGRESS || errno == EINTR) return ConnectResult::Pending;
    return Fail("connect", errno);
}

ConnectResult TcpSocket::PollConnect(std::chrono::milliseconds timeout) {
    const int fd = Descriptor();
    if (fd < 0) return ConnectResult::Failed;
    if (IsOpen()) return ConnectResult::Connected;
    if (session_) return PollHandshake(timeout);

    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return ConnectResult::Pending;
    if (ready < 0) return Fail("poll", errno);

    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return Fail("getsockopt", errno);
    if (error != 0) return Fail("connect", error);
    return TcpConnected();
}

// The TCP part is done; with TLS the handshake starts at once, on the still non-blocking socket.
ConnectResult TcpSocket::TcpConnected() {
    if (!tls_.enabled) return Connected();
    session_ = std::make_unique<TlsSession>(Descriptor(), host_, tls_);
    return HandshakeStep();
}

ConnectResult TcpSocket::PollHandshake(std::chrono::milliseconds timeout) {
    const short events = session_->WaitsFor() == TlsSession::Wait::Write ? POLLOUT : POLLIN;
    pollfd p{Descriptor(), events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return ConnectResult::Pending;
    if (ready < 0) return Fail("poll", errno);
    return HandshakeStep();
}

ConnectResult TcpSocket::HandshakeStep() {
    switch (session_->HandshakeStep()) {
    case TlsSession::Step::Pending:
        return ConnectResult::Pending;
    case TlsSession::Step::Done:
        return Connected();
    case TlsSession::Step::Failed:
        break;
    }
    tlsFailure_ = session_->Failure();
    lastError_ = TlsFailureText(tlsFailure_, host_, session_->FailureDetail());
    Close();
    return ConnectResult::Failed;
}

std::string TcpSocket::TlsProtocol() const {
    return session_ && IsOpen() ? session_->Protocol() : std::string();
}

ConnectResult TcpSocket::Connected() {
    SetBlocking(Descriptor());
    open_.store(true, std::memory_order_release);
    return ConnectResult::Connected;
}

ConnectResult TcpSocket::Fail(const std::string& what, int error) {
    lastError_ = ErrorText(what, error);
    Close();
    return ConnectResult::Failed;
}

void TcpSocket::ReadExact(uint8_t* dst, size_t n) {
    if (session_) {
        ReadTls(dst, n);
        return;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::recv(Descriptor(), dst + done, n - done, 0);
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got == 0) {
            MarkClosed();
            throw StreamError("Conexão encerrada");
        } else if (errno != EINTR) {
            const int error = errno;
            MarkClosed();
            throw StreamError(ErrorText("recv", error));
        }
    }
}

void TcpSocket::ReadTls(uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        size_t got = 0;
        try {
            got = session_->Read(dst + done, n - done);
        } catch (const std::exception& e) {
            MarkClosed();
            throw StreamError(std::string("TLS: ") + e.what());
        }
        if (got == 0) {
            MarkClosed();
            throw StreamError("Conexão encerrada");
        }
        done += got;
    }
}

void TcpSocket::WriteAll(const uint8_t* src, size_t n) {
    if (session_) {
        try {
            session_->Write(src, n);
        } catch (const std::exception& e) {
            MarkClosed();
            throw StreamError(std::string("TLS: ") + e.what());
        }
        return;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t sent = ::send(Descriptor(), src + done, n - done, MSG_NOSIGNAL);
        if (sent >= 0) {
            done += static_cast<size_t>(sent);
        } else if (errno != EINTR) {
            const int error = errno;
            MarkClosed();
            throw StreamError(ErrorText("send", error));
        }
    }
}

void TcpSocket::Shutdown() {
    MarkClosed();
    const int fd = Descriptor();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void TcpSocket::Close() {
    Shutdown();
    const int fd = fd_.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0) ::close(fd);
}

} // namespace vaz
