// TLS around the host connection: a GnuTLS client session over a connected socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vaz {

// What the profile asks of TLS for one connection.
struct TlsSettings {
    bool enabled = false;
    // A PEM file of CA certificates trusted besides the system's; empty: the system's only.
    std::string caFile;
};

// Why a TLS connection could not be made. Every case ends the connect attempt: there is no
// way to go on with a certificate that failed verification.
enum class TlsFailure {
    None,
    CaFile,       // the CA file named in the profile could not be read or holds no certificate
    NotTrusted,   // no trusted CA signed the certificate (self-signed, unknown CA, bad signature)
    NameMismatch, // the certificate is valid but made out to another name
    Expired,      // the certificate's validity ended
    NotYetValid,  // the certificate's validity has not begun
    NotTls,       // the host answered with something that is not TLS, or hung up on the hello
    Handshake,    // any other failure of the negotiation (no common version, a fatal alert, ...)
};

// The Portuguese text naming the cause, for the line after "Não foi possível conectar !!!".
// host is the name or address that was checked against the certificate.
std::string TlsFailureText(TlsFailure failure, const std::string& host, const std::string& detail);

// One client session, TLS 1.2 or later, on a socket the caller owns. The handshake runs on the
// socket while it is non-blocking, one step at a time, so that the connect wait can process
// the window's events between steps; afterwards the socket is made blocking and Read and Write
// block as plain socket calls do.
//
// The certificate is verified during the handshake against the system's trusted certificates
// and the CA file, and made out to the host name (or address) connected to; a failure of
// either fails the handshake. Names get SNI; addresses are matched against the certificate's
// IP addresses.
//
// Threads: after the handshake one thread may Read while another Writes (GnuTLS allows one
// reader and one writer on a session); writes must be serialized by the caller, and so must
// reads. Sends use MSG_NOSIGNAL: a host that went away gives an error, never SIGPIPE.
class TlsSession {
public:
    enum class Step { Pending, Done, Failed };
    // Which readiness of the socket a pending handshake waits for.
    enum class Wait { Read, Write };

    // Sets the session up for a handshake on fd with host; nothing is sent yet. A failure here
    // (the CA file) is reported by the first HandshakeStep.
    TlsSession(int fd, const std::string& host, const TlsSettings& settings);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Runs the handshake as far as the socket allows. Pending: wait for WaitsFor() and call again.
    Step HandshakeStep();
    Wait WaitsFor() const;
    // True until the handshake has succeeded or failed.
    bool InHandshake() const;

    TlsFailure Failure() const { return failure_; }
    // The library's own words for the failure (English), kept for the box's detail line.
    const std::string& FailureDetail() const { return detail_; }
    // The negotiated protocol, e.g. "TLS1.3", once the handshake is done.
    std::string Protocol() const;

    // Reads at least one byte and at most n; 0 when the host ended the session. Throws
    // std::runtime_error (with the library's text) on an error that ends the session.
    size_t Read(uint8_t* dst, size_t n);
    // Writes all n bytes; throws std::runtime_error on an error that ends the session.
    void Write(const uint8_t* src, size_t n);

private:
    struct Impl;
    Step Fail(TlsFailure failure, const std::string& detail);
    void ClassifyHandshakeError(int code);

    std::unique_ptr<Impl> impl_;
    TlsFailure failure_ = TlsFailure::None;
    std::string detail_;
};

} // namespace vaz
