// TLS for the demo host: the certificate it serves, and one server session per connection.
#pragma once

#include <gnutls/gnutls.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "StopSignal.h"

namespace vaz::host {

// A certificate (a PEM chain, the host's own certificate first) and its PEM private key, loaded
// once and shared read-only by every session.
class TlsCredentials {
public:
    // Throws std::runtime_error naming the files and the reason when they cannot be used.
    TlsCredentials(const std::string& certFile, const std::string& keyFile);
    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;

    gnutls_certificate_credentials_t Get() const { return credentials_; }

private:
    gnutls_certificate_credentials_t credentials_ = nullptr;
};

// The server side of one TLS connection (TLS 1.2 or later) on a socket the caller owns, which
// stays non-blocking so that a reader can always be stopped. One thread may read while another
// writes; writes must be serialized by the caller.
class TlsServerSession {
public:
    // Runs the handshake on fd until it is done, stop is raised or limit passes. On failure:
    // nullptr, with the reason in error.
    static std::unique_ptr<TlsServerSession> Accept(int fd, const TlsCredentials& credentials,
                                                    const StopSignal& stop, std::chrono::milliseconds limit,
                                                    std::string& error);
    ~TlsServerSession();
    TlsServerSession(const TlsServerSession&) = delete;
    TlsServerSession& operator=(const TlsServerSession&) = delete;

    // Bytes already decrypted and waiting, which poll() on the socket cannot see.
    bool Pending() const;
    // Up to n bytes: > 0 read, 0 the peer ended the session, -1 nothing whole has arrived yet.
    // Throws std::runtime_error on an error that ends the session.
    long Read(uint8_t* dst, size_t n);
    // All n bytes, waiting for the socket as needed. Throws std::runtime_error on an error.
    void Write(const uint8_t* src, size_t n);

private:
    TlsServerSession(int fd, gnutls_session_t session) : fd_(fd), session_(session) {}

    int fd_;
    gnutls_session_t session_;
};

} // namespace vaz::host
