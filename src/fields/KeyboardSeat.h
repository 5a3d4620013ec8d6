// What the keyboard logic asks of the window: the beep, taking the focus off the fields, the help.
#pragma once

#include <functional>

namespace vaz {

// Implemented by the main window; the null seat below stands in where there is no window.
class KeyboardSeat {
public:
    virtual ~KeyboardSeat() = default;

    // The workstation's default sound for a refused key.
    virtual void Beep() = 0;

    // Moves the keyboard focus off the fields for a transmission, so that the field being
    // edited is left (and its leave handler runs) ...
    virtual void LeaveFields() = 0;
    // ... and ends that, leaving the focus on no field until the host's answer places it.
    virtual void EndLeaveFields() = 0;

    // Shows the help window without making it modal; `formClose` is to run whenever it closes.
    // False when there is no help window to show.
    virtual bool ShowHelp(std::function<void()> formClose) = 0;

    // Handles pending events, waiting for one when none is pending (host records, timers and
    // other windows go on being served while a key handler waits).
    virtual void WaitForEvents() = 0;
};

class NullKeyboardSeat final : public KeyboardSeat {
public:
    void Beep() override {}
    void LeaveFields() override {}
    void EndLeaveFields() override {}
    bool ShowHelp(std::function<void()>) override { return false; }
    void WaitForEvents() override {}
};

} // namespace vaz
