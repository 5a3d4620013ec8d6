// Timers that only a test fires: the core starts and stops them, the test says when they tick.
#pragma once

#include <chrono>
#include <map>

#include "base/TimerService.h"

namespace vaz::test {

class ManualTimers final : public TimerService {
public:
    void StartTimer(TimerId id, std::chrono::milliseconds interval) override { running[id] = interval; }
    void StopTimer(TimerId id) override { running.erase(id); }

    bool Running(TimerId id) const { return running.count(id) != 0; }

    // The running timers and their intervals.
    std::map<TimerId, std::chrono::milliseconds> running;
};

} // namespace vaz::test
