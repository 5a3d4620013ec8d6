// Hands queued screen records to the dispatcher on the main thread, oldest first, never nested.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "base/FrontEnd.h"
#include "link/FrameTap.h"
#include "link/InboundQueue.h"
#include "link/RecordQueues.h"

namespace vaz {

// The main thread's side of the inbound queues: the drain that the receive timer (or the
// receive thread's wake-up) triggers, and Recebe for the transfer routines.
class RecordDrain {
public:
    // Handles one record: the buffer holds it, zero-filled behind its length bytes.
    using Handler = std::function<void(const RecordBuffer& record, size_t length)>;

    RecordDrain(std::shared_ptr<RecordQueues> queues, FrontEnd& frontEnd);

    // Timer_ReceiveTimer: handles every screen record queued now or while draining, oldest
    // first. Each record runs under the general error handler, so an exception ends that
    // record only. A call made while a drain is running (a handler that waits in a modal box
    // and lets the timer tick) returns at once: records are never handled nested.
    void Drain(const Handler& handler);

    // Recebe on the main thread: shows "Rx" in status panel 1, then takes the oldest record of
    // the queue chosen by selector into buffer; returns its length, 0 when the queue is empty.
    size_t Recebe(char selector, RecordBuffer& buffer);

    // The trace's listener, or nullptr; it sees every record Recebe takes.
    void SetTap(FrameTap* tap) { tap_ = tap; }

    bool Draining() const { return draining_; }

    // While held, no further screen record is handed over: a record whose handling started a
    // transfer ends the drain, and later drains return at once, until Release. The records wait
    // in their queue, in order. The owner wakes the drain again after releasing it.
    void Hold() { held_ = true; }
    void Release() { held_ = false; }
    bool Held() const { return held_; }

    // The RecordBuffer that Drain hands to the handler.
    const RecordBuffer& Buffer() const { return *buffer_; }

private:
    std::shared_ptr<RecordQueues> queues_;
    FrontEnd& frontEnd_;
    std::unique_ptr<RecordBuffer> buffer_;
    bool draining_ = false;
    FrameTap* tap_ = nullptr;
    bool held_ = false;
};

} // namespace vaz
