// The assembled core over fake field controls: host records in, keys typed into the fields,
// the replies read back from the wire. Golden traces drive it with key directives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "fields/KeyboardSeat.h"
#include "link/ConnectionView.h"
#include "support/CoreHarness.h"
#include "support/FakeFieldControls.h"
#include "support/GoldenTrace.h"
#include "support/ManualTimers.h"
#include "support/RecordingFrontEnd.h"
#include "terminal/Terminal.h"

namespace vaz::test {

// Counts beeps; a transmission takes the focus off the fields as the active window does (or, like
// a window that is not active, leaves it where it is); the help window closes at the first wait.
class RecordingSeat final : public KeyboardSeat {
public:
    explicit RecordingSeat(FakeFieldFactory& fields) : fields_(fields) {}
    void Beep() override { ++beeps; }
    void LeaveFields() override {
        if (movesFocus) fields_.MoveFocus(nullptr);
    }
    void EndLeaveFields() override {}
    bool ShowHelp(std::function<void()> formClose) override {
        close_ = std::move(formClose);
        return true;
    }
    void WaitForEvents() override {
        if (auto close = std::move(close_)) close();
    }
    bool movesFocus = true;
    int beeps = 0;

private:
    FakeFieldFactory& fields_;
    std::function<void()> close_;
};

// Connected as terminal 007 (printer 012) with ESC as the transmit key (until a trace says
// otherwise); frames go to a MemoryStream. No connect ever happens. It plays session traces too.
class TypingHarness {
public:
    // With trace options, the terminal writes a session trace of what the test does.
    explicit TypingHarness(TraceOptions trace = {});

    // Hands one record to the dispatcher as the drain does (see CoreHarness::Feed).
    void Feed(const std::vector<uint8_t>& record);

    // The focused fake control; throws when no field has the focus.
    FakeFieldFactory::Control& Focused();

    // Registers the directives (see TypingHarness.cpp) and the screen checks.
    void AddTraceDirectives(GoldenTrace& trace);

    std::unique_ptr<TerminalState> owned = std::make_unique<TerminalState>();
    TerminalState& state = *owned;
    RecordingFrontEnd frontEnd;
    NullConnectionView view;
    ManualTimers timers;
    MemoryStream stream;
    FakeFieldFactory controls;
    RecordingSeat seat{controls};
    MaskingTap masking; // the replies as a session trace holds them
    Terminal terminal;

private:
    static TerminalOptions Options(FakeFieldFactory& controls, KeyboardSeat& seat, TraceOptions trace);
    uint8_t StandIn(uint8_t key);

    SentFrameLog sent_{stream};
    int beepsSeen_ = 0;
};

} // namespace vaz::test
