// The file exchange's state machine: requests, blocks, acknowledgements, cancel and the connection's end.
#include "services/FileExchange.h"

#include <stdexcept>
#include <utility>

#include "link/RecordDrain.h"
#include "link/RecordQueues.h"
#include "link/Transmitter.h"

namespace vaz {
namespace {

constexpr uint8_t kEnd = 4;
constexpr uint8_t kRequest = 5;
constexpr uint8_t kReady = 6;
constexpr uint8_t kBlock = 7;
constexpr uint8_t kCannot = 21;

// Records handled in one turn of the event loop before the window gets its events again: a host
// that sends blocks without waiting for acknowledgements must not freeze the window.
constexpr int kRecordsPerTurn = 16;

} // namespace

FileExchange::FileExchange(ExchangeLinks links)
    : links_(std::move(links)), record_(std::make_unique<RecordBuffer>()), block_(kBlockSize) {}

FileExchange::~FileExchange() = default;

void FileExchange::Receive(Receiving receiving, Done done) {
    if (Running()) throw std::logic_error("Transferência em andamento");
    receiving_ = std::move(receiving);
    const std::string name = receiving_.hostName;
    Start(Mode::Receiving, 'E', name, std::move(done));
}

void FileExchange::Send(Sending sending, Done done) {
    if (Running()) throw std::logic_error("Transferência em andamento");
    sending_ = std::move(sending);
    const std::string name = sending_.hostName;
    Start(Mode::Sending, 'R', name, std::move(done));
}

void FileExchange::Start(Mode mode, char request, const std::string& hostName, Done done) {
    // Whatever is queued now was sent before this request (the tail of a cancelled exchange):
    // none of it belongs to the file asked for.
    links_.queues.DiscardFileRecords();
    links_.cancelRequested = false;
    connectionEnded_ = false;
    count_ = 0;
    done_ = std::move(done);
    mode_ = mode;
    links_.drain.Hold();
    std::string payload(1, request);
    payload += hostName;
    links_.transmitter.Transmite(kRequest, "", reinterpret_cast<const uint8_t*>(payload.data()),
                                 payload.size());
    if (Running() && !links_.linkUp) connectionEnded_ = true; // gone before it could answer
    // A failed send ends the connection, which ended the exchange already; otherwise records may
    // have come in meanwhile.
    Pump();
}

void FileExchange::Pump() {
    if (!Running()) return;
    if (pumping_) {
        pumpAgain_ = true;
        return;
    }
    // A done callback may throw (a report that cannot be imported): the next exchange must
    // still be pumped.
    struct Pumping {
        bool& flag;
        explicit Pumping(bool& f) : flag(f) { flag = true; }
        ~Pumping() { flag = false; }
    } pumping{pumping_};
    int handled = 0;
    bool more = true;
    while (more && Running()) {
        pumpAgain_ = false;
        more = Turn();
        if (!more && pumpAgain_) more = true;
        if (more && ++handled >= kRecordsPerTurn) {
            if (links_.wakeAgain) links_.wakeAgain();
            break;
        }
    }
}

void FileExchange::ConnectionEnded() {
    if (!Running()) return;
    connectionEnded_ = true;
    Pump();
}

bool FileExchange::Turn() {
    if (connectionEnded_) {
        Finish(ExchangeEnd::ConnectionEnded);
        return false;
    }
    if (links_.cancelRequested) {
        SendEmpty(kEnd);
        Finish(ExchangeEnd::Cancelled);
        return false;
    }
    record_->fill(0);
    const size_t length = links_.drain.Recebe('F', *record_);
    if (length == 0) return false;
    switch ((*record_)[0]) {
    case kCannot:
        Finish(ExchangeEnd::HostCannotOpen);
        return false;
    case kEnd:
        if (mode_ == Mode::Receiving) {
            Finish(ExchangeEnd::Complete);
            return false;
        }
        return true; // a stray end while sending
    case kBlock:
        if (mode_ == Mode::Receiving) OnReceived(length);
        return true;
    case kReady:
        if (mode_ == Mode::Sending) OnSendReady();
        return true;
    default:
        return true;
    }
}

void FileExchange::OnReceived(size_t length) {
    const size_t payload = length - 1;
    size_t data = payload;
    if (receiving_.lastByteNotData && data > 0) --data;
    std::string error;
    if (data > 0 && !receiving_.write(record_->data() + 1, data, error)) {
        SendEmpty(kCannot);
        Finish(ExchangeEnd::WriteFailed, error);
        return;
    }
    count_ += payload;
    if (receiving_.progress) receiving_.progress(count_);
    SendEmpty(kReady);
}

void FileExchange::OnSendReady() {
    std::string error;
    const long n = sending_.read(block_.data(), block_.size(), error);
    if (n < 0) {
        SendEmpty(kEnd);
        Finish(ExchangeEnd::ReadFailed, error);
        return;
    }
    if (n == 0) {
        SendEmpty(kEnd);
        Finish(ExchangeEnd::Complete);
        return;
    }
    links_.transmitter.Transmite(kBlock, "", block_.data(), static_cast<size_t>(n));
    count_ += static_cast<uint64_t>(n);
    if (sending_.progress) sending_.progress(count_);
}

void FileExchange::SendEmpty(uint8_t kind) {
    links_.transmitter.Transmite(kind, "", nullptr, 0);
}

void FileExchange::Finish(ExchangeEnd end, const std::string& detail) {
    if (!Running()) return;
    mode_ = Mode::Idle;
    Done done = std::move(done_);
    done_ = nullptr;
    receiving_ = {};
    sending_ = {};
    // The screen records go on once the caller is through with this exchange, unless it started
    // another one (a report's next file); whatever the callback throws.
    struct Release {
        FileExchange& self;
        ~Release() {
            if (self.Running()) return;
            self.links_.drain.Release();
            if (self.links_.wakeDrain) self.links_.wakeDrain();
        }
    } release{*this};
    if (done) done(end, detail);
}

} // namespace vaz
