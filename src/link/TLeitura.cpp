// The receive thread: reads the host's frames and queues them as records for the main thread.
#include "link/TLeitura.h"

#include <exception>
#include <optional>
#include <utility>

namespace vaz {

// State shared by the thread, its owner and the work posted to the main thread.
struct TLeitura::Control {
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    uint64_t boxesPosted = 0;       // overflow boxes asked for
    uint64_t boxesAcknowledged = 0; // overflow boxes the user has closed
    bool awaitingBox = false;       // the reader is blocked until the user closes a box
    bool started = false;
    bool finished = false;
    EndReason reason = EndReason::Running;

    void Acknowledge(uint64_t box) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (box > boxesAcknowledged) boxesAcknowledged = box;
        }
        changed.notify_all();
    }
};

TLeitura::TLeitura(Links links) : links_(std::move(links)), control_(std::make_shared<Control>()) {}

TLeitura::~TLeitura() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void TLeitura::Start() {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        if (control_->started) return;
        control_->started = true;
    }
    thread_ = std::thread([this] { Execute(); });
}

void TLeitura::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->stop.store(true);
    }
    control_->changed.notify_all();
    if (links_.socket) links_.socket->Shutdown();
}

bool TLeitura::StopRequested() const {
    return control_->stop.load();
}

bool TLeitura::Running() const {
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->started && !control_->finished;
}

TLeitura::EndReason TLeitura::Reason() const {
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->reason;
}

bool TLeitura::WaitAwaitingAcknowledgement(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(control_->mutex);
    return control_->changed.wait_for(lock, timeout, [this] { return control_->awaitingBox; });
}

bool TLeitura::WaitFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(control_->mutex);
    return control_->changed.wait_for(lock, timeout,
                                      [this] { return !control_->started || control_->finished; });
}

void TLeitura::Execute() {
    FrameReader reader(*links_.socket, links_.transmitter, links_.printerNumber);
    std::optional<EndReason> end;
    try {
        while (!end)
            end = ReadOne(reader);
    } catch (const std::exception& e) {
        PostBox(e.what());
        end = EndReason::Error;
    }
    if (*end == EndReason::HostClosed && links_.onHostClosed) links_.onHostClosed();
    Finish(*end);
}

// Why the loop should end now, if it should: checked at the top of every turn.
std::optional<TLeitura::EndReason> TLeitura::EndCondition() const {
    if (StopRequested()) return EndReason::Stopped;
    if (!links_.linkUp.load()) return EndReason::LinkDown;
    if (!links_.socket->IsOpen()) return EndReason::HostClosed;
    return std::nullopt;
}

std::optional<TLeitura::EndReason> TLeitura::ReadOne(FrameReader& reader) {
    if (auto end = EndCondition()) return end;
    InboundFrame frame;
    try {
        frame = reader.ReadFrame();
    } catch (const KeepAliveReadError&) {
        // Receiving ends with a failed keep-alive, whether or not the connection is still open.
        return EndCondition().value_or(EndReason::KeepAliveFailed);
    } catch (const StreamError&) {
        return std::nullopt; // this frame is lost; the top of the loop decides whether to go on
    }
    if (frame.outcome != FrameOutcome::Record) return std::nullopt;
    return Store(frame.kind, frame.payload);
}

std::optional<TLeitura::EndReason> TLeitura::Store(uint8_t kind, std::span<const uint8_t> payload) {
    const PushResult result = links_.queues->Push(kind, payload);
    switch (result.status) {
    case PushResult::Status::Stored:
        return std::nullopt;
    case PushResult::Status::Full:
        ShowOverflowAndWait();
        return std::nullopt;
    case PushResult::Status::Failed:
        PostBox((RecordQueues::Route(kind) == QueueId::File ? "Erro de inserção no BUFFER (Arquivo) !!!\r"
                                                            : "Erro de inserção no BUFFER !!!\r") +
                result.message);
        return EndReason::StoreFailed;
    }
    return std::nullopt;
}

// The record is already dropped; the box is shown on the main thread, and the reader goes on
// only once the user has closed it (or a stop was requested meanwhile).
void TLeitura::ShowOverflowAndWait() {
    uint64_t box = 0;
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        box = ++control_->boxesPosted;
    }
    FrontEnd* frontEnd = &links_.frontEnd;
    links_.frontEnd.PostToMain([frontEnd, control = control_, box] {
        frontEnd->ShowBox(BoxKind::Error, "Estouro do BUFFER !!!");
        control->Acknowledge(box);
    });
    std::unique_lock<std::mutex> lock(control_->mutex);
    control_->awaitingBox = true;
    control_->changed.notify_all();
    control_->changed.wait(lock, [&] { return control_->stop.load() || control_->boxesAcknowledged >= box; });
    control_->awaitingBox = false;
}

void TLeitura::PostBox(const std::string& text) {
    FrontEnd* frontEnd = &links_.frontEnd;
    links_.frontEnd.PostToMain([frontEnd, text] { frontEnd->ShowBox(BoxKind::Error, text); });
}

void TLeitura::Finish(EndReason reason) {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->finished = true;
        control_->reason = reason;
    }
    control_->changed.notify_all();
}

} // namespace vaz
