// One terminal's session with the demo host: identification, numbers, the application, keep-alives.
#include "HostSession.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vaz::host {

namespace {

constexpr std::string_view kBlankTag = "   ";
constexpr std::string_view kRefusedTag = "###";
constexpr std::string_view kNumbersTag = "***";
constexpr size_t kVersionSize = 3;
constexpr size_t kTerminalIdSize = 15;

std::string TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The frames of a file exchange the terminal sends: end, request, ready/written, block, cannot.
bool IsTransferKind(uint8_t kind) {
    return kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 21;
}

std::string Describe(const Frame& frame) {
    return "kind " + std::to_string(frame.kind) + ": " + Printable(frame.PayloadText(), 80);
}

} // namespace

HostSession::HostSession(FrameConnection& connection, const HostConfig& config, TerminalRegistry& registry)
    : connection_(connection), config_(config), registry_(registry) {}

void HostSession::Run() {
    try {
        const std::optional<std::string> id = Identify();
        if (!id) return;
        terminalId_ = *id;
        if (!Allowed(terminalId_)) return Refuse("not on the allow list");
        const std::optional<TerminalNumbers> numbers = registry_.Assign(terminalId_);
        if (!numbers) return Refuse("no terminal numbers left");
        numbers_ = *numbers;
        connection_.SendRecord(1, std::string(kNumbersTag) + numbers_.terminal + numbers_.printer);
        Report(SessionEvent::Kind::Identified, numbers_.terminal + " " + numbers_.printer);
        app_.emplace(
            ScreenContext{numbers_, terminalId_, config_.demoUser, config_.demoPassword, config_.clientProgram});
        Send(app_->Start());
        Serve();
    } catch (const std::exception& e) {
        End(e.what()); // a send failed: the terminal is gone
    }
}

// The identification is a kind-1 frame: three blanks, the version (3 bytes) and the TerminalId
// padded with blanks to 15 bytes.
std::optional<std::string> HostSession::Identify() {
    const Received received = connection_.Receive(config_.identificationWait);
    switch (received.status) {
    case ReceiveStatus::Frame:
        break;
    case ReceiveStatus::Timeout:
        End("no identification in time");
        return std::nullopt;
    case ReceiveStatus::Closed:
        End("closed before identifying");
        return std::nullopt;
    case ReceiveStatus::Stopped:
        End("host stopping");
        return std::nullopt;
    case ReceiveStatus::Broken:
        Report(SessionEvent::Kind::ProtocolError, connection_.ParseError());
        End("protocol error");
        return std::nullopt;
    }
    const std::string payload = received.frame.PayloadText();
    if (received.frame.kind != 1 || payload.size() < kBlankTag.size() + kVersionSize ||
        payload.compare(0, kBlankTag.size(), kBlankTag) != 0) {
        Report(SessionEvent::Kind::ProtocolError,
               "expected an identification, got " + Describe(received.frame));
        End("protocol error");
        return std::nullopt;
    }
    return TrimBlanks(std::string_view(payload).substr(kBlankTag.size() + kVersionSize, kTerminalIdSize));
}

bool HostSession::Allowed(const std::string& terminalId) const {
    if (!config_.allowList) return true;
    const auto& list = *config_.allowList;
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& allowed) { return TrimBlanks(allowed) == terminalId; });
}

// "###", then the client disconnects by itself; the host hangs up after a moment if it does not.
void HostSession::Refuse(const std::string& why) {
    connection_.SendRecord(1, kRefusedTag);
    Report(SessionEvent::Kind::Refused, why);
    const auto deadline = Clock::now() + config_.refusalLinger;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || connection_.Receive(left).status != ReceiveStatus::Frame) break;
    }
    End("refused");
}

void HostSession::Serve() {
    auto next = Clock::now() + config_.keepAliveInterval;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        const Received received = connection_.Receive(std::max(left, std::chrono::milliseconds(0)));
        switch (received.status) {
        case ReceiveStatus::Frame:
            if (!Handle(received.frame)) return;
            break;
        case ReceiveStatus::Timeout:
            if (unanswered_ >= config_.missedKeepAliveLimit) {
                return End("no answer to " + std::to_string(unanswered_) + " keep-alives");
            }
            SendKeepAlive();
            // Count from now, so a late wake-up does not bring a burst of keep-alives.
            next = std::max(next + config_.keepAliveInterval, Clock::now());
            break;
        case ReceiveStatus::Closed:
            return End("terminal closed the connection");
        case ReceiveStatus::Stopped:
            return End("host stopping");
        case ReceiveStatus::Broken:
            Report(SessionEvent::Kind::ProtocolError, connection_.ParseError());
            return End("protocol error");
        }
    }
}

bool HostSession::Handle(const Frame& frame) {
    const std::string payload = frame.PayloadText();
    if (IsKeepAliveAnswer(frame)) {
        if (unanswered_ == 0) {
            // A print record is acknowledged with the same payload as a keep-alive.
            if (printAcks_ > 0) {
                --printAcks_;
                return true;
            }
            Report(SessionEvent::Kind::UnexpectedFrame, "keep-alive answer with none outstanding");
            return true;
        }
        --unanswered_;
        Report(SessionEvent::Kind::KeepAliveAnswered, payload);
        return true;
    }
    if (frame.kind == 1 && payload.size() >= 3 && payload.compare(0, 3, numbers_.terminal) == 0) {
        const std::string reply = payload.substr(3);
        Report(SessionEvent::Kind::ScreenReply, Printable(reply, 200));
        Send(app_->Answer(reply));
        return true;
    }
    if (IsTransferKind(frame.kind)) {
        Send(app_->TransferFrame(frame.kind, payload));
        return true;
    }
    Report(SessionEvent::Kind::UnexpectedFrame, Describe(frame));
    return true;
}

// The client answers with its PrinterNumber, or with "***" if it has not yet taken in the
// number record (its receive thread answers keep-alives before the screen side sees records).
bool HostSession::IsKeepAliveAnswer(const Frame& frame) const {
    const std::string payload = frame.PayloadText();
    return frame.kind == 1 && (payload == numbers_.printer || payload == kNumbersTag);
}

void HostSession::SendKeepAlive() {
    ++keepAlives_;
    const auto b0 = static_cast<uint8_t>(keepAlives_ >> 8);
    const auto b1 = static_cast<uint8_t>(keepAlives_ & 0xFF);
    connection_.SendKeepAlive(b0, b1, 1);
    ++unanswered_;
    char detail[8];
    std::snprintf(detail, sizeof detail, "%02X %02X", b0, b1);
    Report(SessionEvent::Kind::KeepAliveSent, detail);
}

void HostSession::Send(const std::vector<OutgoingRecord>& records) {
    for (const OutgoingRecord& record : records) {
        if (record.to == OutgoingRecord::To::Transfer) {
            connection_.SendRecord(record.kind, record.data);
            continue;
        }
        if (record.to == OutgoingRecord::To::Screen) {
            connection_.SendRecord(1, numbers_.terminal + record.data);
            continue;
        }
        connection_.SendRecord(1, numbers_.printer + record.data);
        ++printAcks_;
    }
}

void HostSession::Report(SessionEvent::Kind kind, std::string detail) const {
    if (config_.onEvent) config_.onEvent({kind, Printable(terminalId_, kTerminalIdSize), std::move(detail)});
}

} // namespace vaz::host
