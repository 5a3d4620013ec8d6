// TLS around the host connection: a GnuTLS client session over a connected socket.
#include "link/TlsSession.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "base/LateLibrary.h"

namespace vaz {

namespace {

// GnuTLS is opened with the first TLS connection (see LateLibrary.h); gnutls_free is a variable
// holding the library's own free function.
#define VAZ_GNUTLS_FUNCTIONS(F) \
    F(gnutls_certificate_allocate_credentials) F(gnutls_certificate_free_credentials) \
    F(gnutls_certificate_set_x509_system_trust) F(gnutls_certificate_set_x509_trust_file) \
    F(gnutls_certificate_verification_status_print) F(gnutls_credentials_set) F(gnutls_deinit) \
    F(gnutls_error_is_fatal) F(gnutls_handshake) F(gnutls_handshake_set_timeout) F(gnutls_init) \
    F(gnutls_protocol_get_name) F(gnutls_protocol_get_version) F(gnutls_record_get_direction) \
    F(gnutls_record_recv) F(gnutls_record_send) F(gnutls_server_name_set) \
    F(gnutls_session_get_verify_cert_status) F(gnutls_session_set_verify_cert) \
    F(gnutls_set_default_priority_append) F(gnutls_strerror) F(gnutls_transport_set_errno_function) \
    F(gnutls_transport_set_ptr) F(gnutls_transport_set_pull_function) \
    F(gnutls_transport_set_pull_timeout_function) F(gnutls_transport_set_vec_push_function) \
    F(gnutls_free)
VAZ_LATE_TABLE(GnuTlsFunctions, GnuTls, VAZ_GNUTLS_FUNCTIONS, VAZ_GNUTLS_SONAME)

// The table, where a session shows that GnuTLS is open.
const GnuTlsFunctions& Tls() {
    return *GnuTls();
}

// TLS 1.2 and 1.3 only, on top of the system's default choices (which a system policy may
// narrow further, never widen).
constexpr const char* kVersions = "-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

// Content types a TLS record may start with: change cipher spec, alert, handshake, data.
bool LooksLikeTlsRecord(uint8_t first) { return first >= 20 && first <= 23; }

bool IsAddress(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

} // namespace

struct TlsSession::Impl {
    int fd = -1;
    std::string host;
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    TlsFailure setupFailure = TlsFailure::None;
    std::string setupDetail;
    // Written only while the handshake runs, on the thread that runs it; the receive thread
    // starts after the handshake, so it never sees them change.
    bool handshaking = true;
    bool answered = false;
    uint8_t firstByte = 0;

    ~Impl() {
        if (session != nullptr) Tls().gnutls_deinit(session);
        if (credentials != nullptr) Tls().gnutls_certificate_free_credentials(credentials);
    }

    static ssize_t Pull(gnutls_transport_ptr_t self, void* data, size_t size) {
        Impl& impl = *static_cast<Impl*>(self);
        ssize_t got;
        do {
            got = ::recv(impl.fd, data, size, 0);
        } while (got < 0 && errno == EINTR);
        if (got > 0 && impl.handshaking && !impl.answered) {
            impl.answered = true;
            impl.firstByte = *static_cast<const uint8_t*>(data);
        }
        // A host without TLS may send a frame shorter than a record header (a keep-alive is
        // four bytes) and then wait: the negotiation would hang until the connect wait ends.
        if (impl.answered && impl.handshaking && !LooksLikeTlsRecord(impl.firstByte)) {
            errno = EPROTO;
            return -1;
        }
        return got;
    }

    // MSG_NOSIGNAL: a host that went away must give an error, not kill the program.
    static ssize_t Push(gnutls_transport_ptr_t self, const giovec_t* pieces, int count) {
        msghdr message{};
        message.msg_iov = const_cast<giovec_t*>(pieces);
        message.msg_iovlen = static_cast<size_t>(count);
        ssize_t sent;
        do {
            sent = ::sendmsg(static_cast<Impl*>(self)->fd, &message, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    static int PullTimeout(gnutls_transport_ptr_t self, unsigned int ms) {
        pollfd p{static_cast<Impl*>(self)->fd, POLLIN, 0};
        const int wait = ms == GNUTLS_INDEFINITE_TIMEOUT ? -1 : static_cast<int>(ms);
        int ready;
        do {
            ready = ::poll(&p, 1, wait);
        } while (ready < 0 && errno == EINTR);
        return ready;
    }

    // errno is per thread, so the reader's and the writer's errors never mix.
    static int Errno(gnutls_transport_ptr_t) { return errno; }
};

TlsSession::TlsSession(int fd, const std::string& host, const TlsSettings& settings)
    : impl_(std::make_unique<Impl>()) {
    Impl& i = *impl_;
    i.fd = fd;
    i.host = host;
    std::string why;
    if (GnuTls(&why) == nullptr) {
        i.setupFailure = TlsFailure::Handshake;
        i.setupDetail = why;
        return;
    }
    int rc = Tls().gnutls_certificate_allocate_credentials(&i.credentials);
    if (rc >= 0) {
        // A machine without a system store can still trust the profile's CA file.
        Tls().gnutls_certificate_set_x509_system_trust(i.credentials);
        if (!settings.caFile.empty()) {
            const int loaded =
                Tls().gnutls_certificate_set_x509_trust_file(i.credentials, settings.caFile.c_str(),
                                                             GNUTLS_X509_FMT_PEM);
            if (loaded <= 0) {
                i.setupFailure = TlsFailure::CaFile;
                const bool opens = std::ifstream(settings.caFile).is_open();
                i.setupDetail = settings.caFile + (opens ? " (nenhum certificado PEM válido)" : " (não foi possível abri-lo)");
                return;
            }
        }
        rc = Tls().gnutls_init(&i.session, GNUTLS_CLIENT);
    }
    const char* bad = nullptr;
    if (rc >= 0) rc = Tls().gnutls_set_default_priority_append(i.session, kVersions, &bad, 0);
    if (rc >= 0) rc = Tls().gnutls_credentials_set(i.session, GNUTLS_CRD_CERTIFICATE, i.credentials);
    if (rc >= 0 && !IsAddress(host))
        rc = Tls().gnutls_server_name_set(i.session, GNUTLS_NAME_DNS, host.data(), host.size());
    if (rc < 0) {
        i.setupFailure = TlsFailure::Handshake;
        i.setupDetail = Tls().gnutls_strerror(rc);
        return;
    }
    // The handshake fails unless the chain is trusted, in date, and made out to this host.
    Tls().gnutls_session_set_verify_cert(i.session, i.host.c_str(), 0);
    Tls().gnutls_handshake_set_timeout(i.session, GNUTLS_INDEFINITE_TIMEOUT); // the connect wait bounds it
    Tls().gnutls_transport_set_ptr(i.session, &i);
    Tls().gnutls_transport_set_pull_function(i.session, &Impl::Pull);
    Tls().gnutls_transport_set_vec_push_function(i.session, &Impl::Push);
    Tls().gnutls_transport_set_pull_timeout_function(i.session, &Impl::PullTimeout);
    Tls().gnutls_transport_set_errno_function(i.session, &Impl::Errno);
}

TlsSession::~TlsSession() = default;

TlsSession::Step TlsSession::Fail(TlsFailure failure, const std::string& detail) {
    failure_ = failure;
    detail_ = detail;
    impl_->handshaking = false;
    return Step::Failed;
}

TlsSession::Step TlsSession::HandshakeStep() {
    Impl& i = *impl_;
    if (failure_ != TlsFailure::None) return Step::Failed;
    if (i.setupFailure != TlsFailure::None) return Fail(i.setupFailure, i.setupDetail);
    for (;;) {
        const int rc = Tls().gnutls_handshake(i.session);
        if (rc == GNUTLS_E_SUCCESS) {
            i.handshaking = false;
            return Step::Done;
        }
        if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) return Step::Pending;
        if (Tls().gnutls_error_is_fatal(rc) == 0) continue; // a warning alert: the handshake goes on
        ClassifyHandshakeError(rc);
        return Step::Failed;
    }
}

void TlsSession::ClassifyHandshakeError(int code) {
    Impl& i = *impl_;
    if (code == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR || code == GNUTLS_E_CERTIFICATE_ERROR) {
        const unsigned status = Tls().gnutls_session_get_verify_cert_status(i.session);
        gnutls_datum_t text{};
        std::string detail;
        if (Tls().gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) >= 0) {
            detail.assign(reinterpret_cast<const char*>(text.data), text.size);
            (*Tls().gnutls_free)(text.data);
        }
        // The most basic reason first: an untrusted certificate's dates and names prove nothing.
        constexpr unsigned kUntrusted = GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA |
                                        GNUTLS_CERT_SIGNATURE_FAILURE | GNUTLS_CERT_INSECURE_ALGORITHM |
                                        GNUTLS_CERT_REVOKED | GNUTLS_CERT_SIGNER_CONSTRAINTS_FAILURE;
        if (status & kUntrusted)
            Fail(TlsFailure::NotTrusted, detail);
        else if (status & GNUTLS_CERT_EXPIRED)
            Fail(TlsFailure::Expired, detail);
        else if (status & GNUTLS_CERT_NOT_ACTIVATED)
            Fail(TlsFailure::NotYetValid, detail);
        else if (status & GNUTLS_CERT_UNEXPECTED_OWNER)
            Fail(TlsFailure::NameMismatch, detail);
        else
            Fail(TlsFailure::NotTrusted, detail);
        return;
    }
    const bool hungUp = code == GNUTLS_E_PREMATURE_TERMINATION || code == GNUTLS_E_PULL_ERROR ||
                        code == GNUTLS_E_PUSH_ERROR;
    if ((i.answered && !LooksLikeTlsRecord(i.firstByte)) || (!i.answered && hungUp)) {
        Fail(TlsFailure::NotTls, Tls().gnutls_strerror(code));
        return;
    }
    Fail(TlsFailure::Handshake, Tls().gnutls_strerror(code));
}

TlsSession::Wait TlsSession::WaitsFor() const {
    return Tls().gnutls_record_get_direction(impl_->session) == 1 ? Wait::Write : Wait::Read;
}

bool TlsSession::InHandshake() const { return impl_->handshaking; }

std::string TlsSession::Protocol() const {
    const char* name = Tls().gnutls_protocol_get_name(Tls().gnutls_protocol_get_version(impl_->session));
    return name != nullptr ? name : "";
}

size_t TlsSession::Read(uint8_t* dst, size_t n) {
    for (;;) {
        const ssize_t got = Tls().gnutls_record_recv(impl_->session, dst, n);
        if (got >= 0) return static_cast<size_t>(got);
        // A renegotiation request from a TLS 1.2 host is declined by ignoring it; warning alerts
        // and interrupted calls change nothing either.
        if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED ||
            Tls().gnutls_error_is_fatal(static_cast<int>(got)) == 0)
            continue;
        throw std::runtime_error(Tls().gnutls_strerror(static_cast<int>(got)));
    }
}

void TlsSession::Write(const uint8_t* src, size_t n) {
    while (n > 0) {
        const ssize_t sent = Tls().gnutls_record_send(impl_->session, src, n);
        if (sent > 0) {
            src += sent;
            n -= static_cast<size_t>(sent);
        } else if (sent != GNUTLS_E_AGAIN && sent != GNUTLS_E_INTERRUPTED) {
            throw std::runtime_error(Tls().gnutls_strerror(static_cast<int>(sent)));
        }
    }
}

std::string TlsFailureText(TlsFailure failure, const std::string& host, const std::string& detail) {
    switch (failure) {
    case TlsFailure::None:
        return "";
    case TlsFailure::CaFile:
        return "O arquivo de certificados TLSArquivoCA não pôde ser lido: " + detail;
    case TlsFailure::NotTrusted:
        return "O certificado do host não é confiável.";
    case TlsFailure::NameMismatch:
        return "O certificado não pertence ao host \"" + host + "\".";
    case TlsFailure::Expired:
        return "O certificado do host expirou.";
    case TlsFailure::NotYetValid:
        return "O certificado do host ainda não é válido.";
    case TlsFailure::NotTls:
        return "O host não respondeu em TLS (ele usa TLS?).";
    case TlsFailure::Handshake:
        return "Falha na negociação TLS: " + detail;
    }
    return "";
}

} // namespace vaz
