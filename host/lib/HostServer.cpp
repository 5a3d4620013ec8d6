// The demo host: listens on 127.0.0.1 and runs one session per connection, each on its thread.
#include "HostServer.h"

#include <stdexcept>

#include "FrameConnection.h"
#include "HostSession.h"
#include "TlsServer.h"

namespace vaz::host {

HostServer::HostServer(HostConfig config)
    : config_(std::move(config)), registry_(config_.firstPrinterNumber) {
    // A zero interval would send keep-alives back to back.
    if (config_.keepAliveInterval <= std::chrono::milliseconds(0))
        throw std::invalid_argument("keep-alive interval must be positive");
    if (config_.missedKeepAliveLimit < 1)
        throw std::invalid_argument("missed keep-alive limit must be at least 1");
}

HostServer::~HostServer() {
    Stop();
}

uint16_t HostServer::Start(uint16_t port) {
    if (listener_ || stop_.Raised()) throw std::logic_error("a host is started once");
    listener_.emplace(port);
    port_ = listener_->Port();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return port_;
}

void HostServer::Stop() {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stop_.Raise();
    if (acceptThread_.joinable()) acceptThread_.join();
    listener_.reset(); // new connections are refused from here on
    // The accept thread is gone, so the session list is ours now. Every session polls the stop
    // signal beside its socket, so each one ends promptly and closes its connection.
    for (RunningSession& session : sessions_)
        session.thread.join();
    sessions_.clear();
}

void HostServer::AcceptLoop() {
    try {
        for (;;) {
            FileDescriptor socket = listener_->Accept(stop_);
            if (!socket.Valid()) return; // stopping
            JoinFinished();
            StartSession(std::move(socket));
        }
    } catch (const std::exception& e) {
        // Out of descriptors or threads: stop taking connections rather than spin on the error;
        // the sessions already running go on.
        if (config_.onEvent)
            config_.onEvent({SessionEvent::Kind::Ended, "", std::string("accepting ended: ") + e.what()});
    }
}

void HostServer::StartSession(FileDescriptor socket) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, done, socket = std::move(socket)]() mutable {
        std::unique_ptr<TlsServerSession> tls;
        std::string error;
        if (config_.tls)
            tls = TlsServerSession::Accept(socket.Get(), *config_.tls, stop_, config_.identificationWait, error);
        if (config_.tls && !tls) {
            if (config_.onEvent) config_.onEvent({SessionEvent::Kind::Ended, "", "TLS handshake failed: " + error});
        } else {
            FrameConnection connection(std::move(socket), stop_, FrameSource::Client, std::move(tls));
            HostSession(connection, config_, registry_).Run();
        } // the connection closes here
        done->store(true, std::memory_order_release);
    });
    sessions_.push_back({std::move(thread), std::move(done)});
}

// Sessions that ended on their own are joined as new ones arrive, so a long-running host does
// not collect finished threads.
void HostServer::JoinFinished() {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->done->load(std::memory_order_acquire)) {
            it->thread.join();
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vaz::host
