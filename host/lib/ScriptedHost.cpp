// A host that a test drives by hand: it sends what it is told and records what the client sent.
#include "ScriptedHost.h"

#include <stdexcept>

namespace vaz::host {

ScriptedHost::ScriptedHost(uint16_t port, std::shared_ptr<const TlsCredentials> tls)
    : tls_(std::move(tls)), listener_(port), reader_([this] { ReaderLoop(); }) {}

ScriptedHost::~ScriptedHost() {
    stop_.Raise();
    reader_.join();
}

void ScriptedHost::ReaderLoop() {
    FileDescriptor socket = listener_.Accept(stop_);
    if (!socket.Valid()) return;
    std::unique_ptr<TlsServerSession> session;
    if (tls_) {
        std::string error;
        session = TlsServerSession::Accept(socket.Get(), *tls_, stop_, std::chrono::seconds(10), error);
        if (!session) {
            std::lock_guard<std::mutex> lock(mutex_);
            handshakeError_ = error.empty() ? "handshake failed" : error;
            clientGone_ = true;
            changed_.notify_all();
            return;
        }
    }
    FrameConnection* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = std::make_unique<FrameConnection>(std::move(socket), stop_, FrameSource::Client, std::move(session));
        client = client_.get();
    }
    changed_.notify_all();
    for (;;) {
        Received received;
        try {
            received = client->Receive();
        } catch (const std::exception&) {
            received.status = ReceiveStatus::Closed;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (received.status == ReceiveStatus::Frame) {
            frames_.push_back(std::move(received.frame));
            changed_.notify_all();
            continue;
        }
        clientGone_ = true;
        changed_.notify_all();
        return;
    }
}

bool ScriptedHost::WaitForClient(Milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return client_ != nullptr; });
}

FrameConnection& ScriptedHost::Client() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!client_) throw std::logic_error("no client has connected to the scripted host");
    return *client_;
}

void ScriptedHost::Send(std::span<const uint8_t> bytes) {
    Client().Send(bytes);
}

void ScriptedHost::Send(std::string_view bytes) {
    Client().Send(bytes);
}

void ScriptedHost::SendRecord(uint8_t kind, std::string_view payload) {
    Client().SendRecord(kind, payload);
}

void ScriptedHost::SendKeepAlive(uint8_t b0, uint8_t b1, uint8_t b2) {
    Client().SendKeepAlive(b0, b1, b2);
}

void ScriptedHost::SetByteAtATime(bool on) {
    Client().SetByteAtATime(on);
}

std::optional<Frame> ScriptedHost::NextClientFrame(Milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !frames_.empty(); })) return std::nullopt;
    Frame frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

bool ScriptedHost::WaitForClientClose(Milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return clientGone_; });
}

void ScriptedHost::CloseClient() {
    Client().Shutdown();
}

std::vector<uint8_t> ScriptedHost::ReceivedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return client_ ? client_->ReceivedBytes() : std::vector<uint8_t>{};
}

std::string ScriptedHost::HandshakeError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handshakeError_;
}

std::string ScriptedHost::ParseError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return client_ ? client_->ParseError() : std::string{};
}

} // namespace vaz::host
