// Hands queued screen records to the dispatcher on the main thread, oldest first, never nested.
#include "link/RecordDrain.h"

#include <utility>

namespace vaz {

namespace {

// Clears the re-entrancy flag however the drain is left.
class DrainFlag {
public:
    explicit DrainFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~DrainFlag() { flag_ = false; }
    DrainFlag(const DrainFlag&) = delete;
    DrainFlag& operator=(const DrainFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

RecordDrain::RecordDrain(std::shared_ptr<RecordQueues> queues, FrontEnd& frontEnd)
    : queues_(std::move(queues)), frontEnd_(frontEnd), buffer_(std::make_unique<RecordBuffer>()) {}

void RecordDrain::Drain(const Handler& handler) {
    if (draining_) return;
    DrainFlag flag(draining_);
    while (!held_ && queues_->ScreenCount() > 0) {
        buffer_->fill(0);
        const size_t n = Recebe('D', *buffer_);
        if (n > 0) RunGuarded(frontEnd_, [&] { handler(*buffer_, n); });
    }
}

size_t RecordDrain::Recebe(char selector, RecordBuffer& buffer) {
    frontEnd_.SetStatusPanel(StatusPanel::Activity, "Rx");
    const size_t n = queues_->Recebe(selector, buffer);
    if (n > 0 && tap_ != nullptr) tap_->RecordTaken(selector, buffer.data(), n);
    return n;
}

} // namespace vaz
