// TLS for the demo host: the certificate it serves, and one server session per connection.
#include "TlsServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>

namespace vaz::host {

namespace {

ssize_t Pull(gnutls_transport_ptr_t fd, void* data, size_t size) {
    ssize_t got;
    do {
        got = ::recv(static_cast<int>(reinterpret_cast<intptr_t>(fd)), data, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

// MSG_NOSIGNAL: a terminal that went away gives an error, not SIGPIPE.
ssize_t Push(gnutls_transport_ptr_t fd, const giovec_t* pieces, int count) {
    msghdr message{};
    message.msg_iov = const_cast<giovec_t*>(pieces);
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t sent;
    do {
        sent = ::sendmsg(static_cast<int>(reinterpret_cast<intptr_t>(fd)), &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

int PullTimeout(gnutls_transport_ptr_t fd, unsigned int ms) {
    pollfd p{static_cast<int>(reinterpret_cast<intptr_t>(fd)), POLLIN, 0};
    return ::poll(&p, 1, ms == GNUTLS_INDEFINITE_TIMEOUT ? -1 : static_cast<int>(ms));
}

int Errno(gnutls_transport_ptr_t) { return errno; }

// Waits for the socket in the direction the session wants, or the stop signal; false when the
// signal was raised or the time is up.
bool WaitFor(int fd, short events, const StopSignal& stop, int waitMs) {
    pollfd fds[2] = {{fd, events, 0}, {stop.Fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, waitMs);
    if (ready < 0) return errno == EINTR;
    return ready > 0 && fds[1].revents == 0;
}

} // namespace

TlsCredentials::TlsCredentials(const std::string& certFile, const std::string& keyFile) {
    int rc = gnutls_certificate_allocate_credentials(&credentials_);
    if (rc >= 0)
        rc = gnutls_certificate_set_x509_key_file(credentials_, certFile.c_str(), keyFile.c_str(), GNUTLS_X509_FMT_PEM);
    if (rc < 0) {
        if (credentials_ != nullptr) gnutls_certificate_free_credentials(credentials_);
        throw std::runtime_error("cannot use certificate " + certFile + " with key " + keyFile + ": " +
                                 gnutls_strerror(rc));
    }
}

TlsCredentials::~TlsCredentials() {
    gnutls_certificate_free_credentials(credentials_);
}

std::unique_ptr<TlsServerSession> TlsServerSession::Accept(int fd, const TlsCredentials& credentials,
                                                           const StopSignal& stop, std::chrono::milliseconds limit,
                                                           std::string& error) {
    gnutls_session_t session = nullptr;
    int rc = gnutls_init(&session, GNUTLS_SERVER);
    const char* bad = nullptr;
    if (rc >= 0) rc = gnutls_set_default_priority_append(session, "-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2", &bad, 0);
    if (rc >= 0) rc = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials.Get());
    if (rc < 0) {
        error = gnutls_strerror(rc);
        if (session != nullptr) gnutls_deinit(session);
        return nullptr;
    }
    std::unique_ptr<TlsServerSession> tls(new TlsServerSession(fd, session));
    gnutls_certificate_server_set_request(session, GNUTLS_CERT_IGNORE);
    gnutls_handshake_set_timeout(session, GNUTLS_INDEFINITE_TIMEOUT);
    gnutls_transport_set_ptr(session, reinterpret_cast<gnutls_transport_ptr_t>(static_cast<intptr_t>(fd)));
    gnutls_transport_set_pull_function(session, Pull);
    gnutls_transport_set_vec_push_function(session, Push);
    gnutls_transport_set_pull_timeout_function(session, PullTimeout);
    gnutls_transport_set_errno_function(session, Errno);
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        rc = gnutls_handshake(session);
        if (rc == GNUTLS_E_SUCCESS) return tls;
        if (rc != GNUTLS_E_AGAIN && rc != GNUTLS_E_INTERRUPTED && gnutls_error_is_fatal(rc) != 0) {
            error = gnutls_strerror(rc);
            return nullptr;
        }
        if (rc != GNUTLS_E_AGAIN) continue;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const short events = gnutls_record_get_direction(session) == 1 ? POLLOUT : POLLIN;
        if (left.count() <= 0 || !WaitFor(fd, events, stop, static_cast<int>(left.count()))) {
            error = stop.Raised() ? "stopped" : "handshake timed out";
            return nullptr;
        }
    }
}

TlsServerSession::~TlsServerSession() {
    gnutls_deinit(session_);
}

bool TlsServerSession::Pending() const {
    return gnutls_record_check_pending(session_) > 0;
}

long TlsServerSession::Read(uint8_t* dst, size_t n) {
    for (;;) {
        const ssize_t got = gnutls_record_recv(session_, dst, n);
        if (got >= 0) return static_cast<long>(got);
        if (got == GNUTLS_E_AGAIN) return -1;
        if (got == GNUTLS_E_INTERRUPTED || gnutls_error_is_fatal(static_cast<int>(got)) == 0) continue;
        throw std::runtime_error(gnutls_strerror(static_cast<int>(got)));
    }
}

void TlsServerSession::Write(const uint8_t* src, size_t n) {
    while (n > 0) {
        const ssize_t sent = gnutls_record_send(session_, src, n);
        if (sent > 0) {
            src += sent;
            n -= static_cast<size_t>(sent);
            continue;
        }
        if (sent == GNUTLS_E_AGAIN) {
            // The same call is repeated once the socket takes more, as the library asks.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        if (sent != GNUTLS_E_INTERRUPTED) throw std::runtime_error(gnutls_strerror(static_cast<int>(sent)));
    }
}

} // namespace vaz::host
