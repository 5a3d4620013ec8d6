// Timers that tick on the main thread, started and stopped by the core.
#pragma once

#include <chrono>

namespace vaz {

enum class TimerId {
    Timer1,       // ends an idle raw print document
    Timer_con,    // bounds the wait for the connection
    Timer_descon, // the disconnect reset
};

// The window implements these with real timers whose ticks call back into the core; tests fire
// them by hand, so no test waits for time to pass.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual void StartTimer(TimerId id, std::chrono::milliseconds interval) = 0;
    virtual void StopTimer(TimerId id) = 0;
};

// Timers that never tick, where nothing waits for one.
class NullTimerService final : public TimerService {
public:
    void StartTimer(TimerId, std::chrono::milliseconds) override {}
    void StopTimer(TimerId) override {}
};

} // namespace vaz
