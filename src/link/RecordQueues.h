// The screen queue and the file queue of inbound host records, guarded by one mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "link/InboundQueue.h"

namespace vaz {

// Outcome of queueing one record on the receive thread.
struct PushResult {
    enum class Status { Stored, Full, Failed };
    Status status = Status::Stored;
    std::string message; // the failure's text when status is Failed
};

enum class QueueId { Screen, File };

// Both inbound queues and the QueueMutex that guards them. One object lives as long as the
// program: the queues outlive every connection and nothing here empties them. The receive
// thread pushes, the main thread takes records out with Recebe. The mutex is held for one
// queue operation only, never while a callback runs.
class RecordQueues {
public:
    // File transfer frames (kinds 4, 6, 7 and 21) go to the file queue, the rest to the screen.
    static QueueId Route(uint8_t kind);

    // Queues kind + payload in the queue of its kind. Receive thread.
    PushResult Push(uint8_t kind, std::span<const uint8_t> payload);

    // Moves the oldest record of the file queue ('F' or 'f') or of the screen queue (any other
    // selector) into buffer and returns its length, kind byte included; 0 when that queue is
    // empty, buffer untouched. Main thread.
    size_t Recebe(char selector, RecordBuffer& buffer);

    // Records waiting in the screen queue, read without the lock.
    int ScreenCount() const { return screenCount_.load(std::memory_order_acquire); }
    int FileCount() const;

    // Called, outside the lock and on the pushing thread, after each screen record is queued,
    // so the main thread can be woken rather than poll. Set it before the receive thread starts
    // or while none runs; an empty function turns it off.
    void SetWakeHook(std::function<void()> hook);
    // The same for the file queue: called after each file record is queued, so that a transfer
    // waits for its next record instead of polling for it.
    void SetFileWakeHook(std::function<void()> hook);

    // Drops every record of the file queue: records that arrived before a transfer asked for
    // anything belong to an earlier, ended exchange. Main thread.
    void DiscardFileRecords();

private:
    InboundQueue& Queue(QueueId id) { return id == QueueId::File ? file_ : screen_; }
    void PublishScreenCount() { screenCount_.store(screen_.Count(), std::memory_order_release); }

    mutable std::mutex queueMutex_;
    InboundQueue screen_;
    InboundQueue file_;
    std::atomic<int> screenCount_{0};
    std::function<void()> wakeHook_;
    std::function<void()> fileWakeHook_;
};

} // namespace vaz
