// The screen queue and the file queue of inbound host records, guarded by one mutex.
#include "link/RecordQueues.h"

#include <exception>
#include <utility>

namespace vaz {

QueueId RecordQueues::Route(uint8_t kind) {
    switch (kind) {
    case 4:
    case 6:
    case 7:
    case 21:
        return QueueId::File;
    default:
        return QueueId::Screen;
    }
}

PushResult RecordQueues::Push(uint8_t kind, std::span<const uint8_t> payload) {
    const QueueId id = Route(kind);
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        InboundQueue& queue = Queue(id);
        if (queue.Full()) return {PushResult::Status::Full, {}};
        try {
            queue.Push(kind, payload);
        } catch (const std::exception& e) {
            return {PushResult::Status::Failed, e.what()};
        }
        if (id == QueueId::Screen) {
            PublishScreenCount();
            wake = wakeHook_;
        } else {
            wake = fileWakeHook_;
        }
    }
    if (wake) wake();
    return {PushResult::Status::Stored, {}};
}

size_t RecordQueues::Recebe(char selector, RecordBuffer& buffer) {
    const QueueId id = (selector == 'F' || selector == 'f') ? QueueId::File : QueueId::Screen;
    std::lock_guard<std::mutex> lock(queueMutex_);
    const size_t n = Queue(id).Pop(buffer);
    if (id == QueueId::Screen) PublishScreenCount();
    return n;
}

int RecordQueues::FileCount() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return file_.Count();
}

void RecordQueues::SetWakeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    wakeHook_ = std::move(hook);
}

void RecordQueues::SetFileWakeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    fileWakeHook_ = std::move(hook);
}

void RecordQueues::DiscardFileRecords() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    file_.Clear();
}

} // namespace vaz
