// The TCP connection to the host: a POSIX stream socket behind the ByteStream interface.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/ByteStream.h"
#include "link/TlsSession.h"

namespace vaz {

// Where a connect attempt stands.
enum class ConnectResult { Pending, Connected, Failed };

// An IPv4 TCP client socket, optionally carrying TLS. Connecting never blocks for long:
// StartConnect begins a non-blocking connect and PollConnect waits for it in slices as short as
// the caller likes, so the main thread can process events between them. With TLS on, the
// handshake (certificate and host name verified) is part of connecting, run in the same slices,
// so the caller's connect wait bounds it too. Once connected the socket is blocking, and the
// bytes of ReadExact and WriteAll travel inside the TLS session when there is one.
//
// Threads: one reader thread calls ReadExact; writers call WriteAll one at a time (the caller
// serializes them, one frame being one WriteAll); IsOpen and Shutdown may be called from any
// thread at any time. Shutdown wakes a reader blocked in ReadExact at once (close() alone would
// not), with TLS as without: the session's read fails as the socket under it ends. Close and
// the destructor release the descriptor: call them only once no thread can be inside ReadExact
// or WriteAll (the receive thread shares ownership of the socket, so the last owner's
// destructor is that moment).
//
// The descriptor is created with close-on-exec, so programs the client starts do not inherit
// the connection, and sends use MSG_NOSIGNAL, so a write after the host closed raises a
// StreamError instead of SIGPIPE.
class TcpSocket : public ByteStream {
public:
    static constexpr int kBufferSize = 131072; // receive and send buffers

    TcpSocket() = default;
    // Takes over a descriptor that is already connected (a socketpair end in tests, for one).
    explicit TcpSocket(int connectedFd);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (a dotted address or a name, IPv4 only) and starts connecting to port; with
    // tls.enabled the certificate must be made out to host as given. Returns Pending while the
    // connect is under way, Connected if it completed at once, Failed (see LastError) if the
    // name does not resolve or the connect was refused straight away.
    // address: the host's IPv4 address (network byte order) when it has been looked up already;
    // the name is then not resolved again and serves only to check the certificate.
    ConnectResult StartConnect(const std::string& host, uint16_t port, const TlsSettings& tls = {},
                               std::optional<uint32_t> address = std::nullopt);

    // Waits at most timeout for the connect started above. Pending: not yet, ask again.
    ConnectResult PollConnect(std::chrono::milliseconds timeout);

    // The reason of the last failure, for a message box.
    const std::string& LastError() const { return lastError_; }
    // Why the last TLS handshake failed; None when it did not (or there was none).
    TlsFailure LastTlsFailure() const { return tlsFailure_; }
    // True while the TCP connection is up and the TLS handshake on it is not finished: a wait
    // that ends now ended inside the negotiation.
    bool Handshaking() const { return session_ != nullptr && session_->InHandshake() && Descriptor() >= 0; }
    // The negotiated TLS protocol ("TLS1.3"), empty without TLS.
    std::string TlsProtocol() const;

    void ReadExact(uint8_t* dst, size_t n) override;
    void WriteAll(const uint8_t* src, size_t n) override;
    bool IsOpen() const override { return open_.load(std::memory_order_acquire); }

    // Ends both directions: a blocked reader returns at once and later calls fail.
    void Shutdown();
    // Shutdown and release the descriptor.
    void Close();

    // The descriptor, -1 when none (for tests and diagnostics).
    int Descriptor() const { return fd_.load(std::memory_order_acquire); }

private:
    ConnectResult Fail(const std::string& what, int error);
    ConnectResult TcpConnected();
    ConnectResult Connected();
    ConnectResult HandshakeStep();
    ConnectResult PollHandshake(std::chrono::milliseconds timeout);
    void ReadTls(uint8_t* dst, size_t n);
    void MarkClosed() { open_.store(false, std::memory_order_release); }

    std::atomic<int> fd_{-1};
    std::atomic<bool> open_{false};
    std::string lastError_;
    std::string host_;
    TlsSettings tls_;
    // Set up by the connect, used by the reader and the writer, released only with the socket
    // or by the next StartConnect (when no thread can be inside it).
    std::unique_ptr<TlsSession> session_;
    TlsFailure tlsFailure_ = TlsFailure::None;
};

} // namespace vaz
