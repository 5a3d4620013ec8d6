// One connected socket carrying frames: serialized sends, and frame-by-frame receiving.
#include "FrameConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vaz::host {

FrameConnection::FrameConnection(FileDescriptor socket, const StopSignal& stop, FrameSource source,
                                 std::unique_ptr<TlsServerSession> tls)
    : socket_(std::move(socket)), tls_(std::move(tls)), stop_(stop), parser_(source) {}

void FrameConnection::Send(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!byteAtATime_) {
        SendPiece(bytes.data(), bytes.size());
        return;
    }
    for (const uint8_t& byte : bytes)
        SendPiece(&byte, 1);
}

void FrameConnection::Send(std::string_view bytes) {
    Send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

void FrameConnection::SendRecord(uint8_t kind, std::string_view payload) {
    Send(EncodeHostFrame(kind, payload));
}

void FrameConnection::SendKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2) {
    Send(EncodeKeepAlive(b0, b1, b2));
}

void FrameConnection::SetByteAtATime(bool on) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    byteAtATime_ = on;
}

void FrameConnection::SendPiece(const uint8_t* data, size_t size) {
    if (tls_) {
        try {
            tls_->Write(data, size);
        } catch (const std::runtime_error& e) {
            throw std::system_error(ECONNRESET, std::generic_category(), std::string("TLS send: ") + e.what());
        }
        return;
    }
    while (size > 0) {
        const ssize_t sent = ::send(socket_.Get(), data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "send");
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

Received FrameConnection::Receive(std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = Clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (stop_.Raised()) return {ReceiveStatus::Stopped, {}};
        if (auto frame = parser_.Next()) return {ReceiveStatus::Frame, std::move(*frame)};
        if (parser_.Failed()) return {ReceiveStatus::Broken, {}};
        if (closed_) return {ReceiveStatus::Closed, {}};
        if (const auto status = ReadSome(deadline, timeout.has_value())) return {*status, {}};
    }
}

std::optional<ReceiveStatus> FrameConnection::ReadSome(Clock::time_point deadline, bool hasDeadline) {
    uint8_t buffer[65536];
    if (tls_ && tls_->Pending()) return Feed(buffer, ReadTls(buffer, sizeof buffer));
    int wait = -1;
    if (hasDeadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd fds[2] = {{socket_.Get(), POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0) {
        if (errno == EINTR) return std::nullopt;
        throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (fds[1].revents != 0) return ReceiveStatus::Stopped;
    if (ready == 0) return ReceiveStatus::Timeout;
    if (tls_) return Feed(buffer, ReadTls(buffer, sizeof buffer));
    ssize_t got = ::recv(socket_.Get(), buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) got = -1;
    else if (got < 0) got = 0;
    return Feed(buffer, got);
}

long FrameConnection::ReadTls(uint8_t* buffer, size_t size) {
    try {
        return tls_->Read(buffer, size);
    } catch (const std::runtime_error&) {
        return 0; // the session failed: nothing more will come
    }
}

// got: bytes read into buffer, 0 for the end of the stream, -1 for nothing this time.
std::optional<ReceiveStatus> FrameConnection::Feed(const uint8_t* buffer, long got) {
    if (got < 0) return std::nullopt;
    if (got == 0) {
        closed_ = true; // end of stream, reset, or shut down here: nothing more will come
        return std::nullopt;
    }
    const std::span<const uint8_t> bytes(buffer, static_cast<size_t>(got));
    parser_.Feed(bytes, Clock::now());
    std::lock_guard<std::mutex> lock(receivedMutex_);
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    if (parser_.Failed()) parseError_ = parser_.Error();
    return std::nullopt;
}

void FrameConnection::Shutdown() {
    ::shutdown(socket_.Get(), SHUT_RDWR);
}

std::vector<uint8_t> FrameConnection::ReceivedBytes() const {
    std::lock_guard<std::mutex> lock(receivedMutex_);
    return received_;
}

std::string FrameConnection::ParseError() const {
    std::lock_guard<std::mutex> lock(receivedMutex_);
    return parseError_;
}

} // namespace vaz::host
