// A one-way "stop now" flag that threads blocked in poll() can wait on beside their sockets.
#pragma once

#include <atomic>

#include "FileDescriptor.h"

namespace vaz::host {

// Backed by an eventfd that becomes readable once raised and stays readable, so every thread
// that polls it wakes up, however many there are and whenever they next poll.
class StopSignal {
public:
    StopSignal(); // throws std::system_error when the eventfd cannot be created
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const { return raised_.load(std::memory_order_acquire); }
    int Fd() const { return fd_.Get(); }

private:
    FileDescriptor fd_;
    std::atomic<bool> raised_{false};
};

} // namespace vaz::host
