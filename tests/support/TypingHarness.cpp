// The typing harness and its trace directives.
#include "support/TypingHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "link/InboundQueue.h"
#include "screen/RecordDispatcher.h"
#include "support/ScreenTraceChecks.h"

namespace vaz::test {
namespace {

// Typed characters a trace names by a word; any other word is one hex byte.
uint8_t PressedKey(const TraceArgument& a) {
    static const std::map<std::string, uint8_t> names = {
        {"Esc", kKeyEsc}, {"Enter", kKeyEnter}, {"Backspace", kKeyBackspace}};
    const auto named = names.find(a.text);
    if (named != names.end()) return named->second;
    TraceDirective one;
    one.args = {a};
    return one.Bytes().at(0);
}

// Released keys by name: F1..F12, Up, Down, H, and Other for any key without a meaning of its own.
int ReleasedKey(const std::string& name) {
    if (name == "Other") return 0;
    if (name == "Up") return kKeyCodeUp;
    if (name == "Down") return kKeyCodeDown;
    if (name == "H") return kKeyCodeH;
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12 && name == "F" + std::to_string(n)) return kKeyCodeF1 + n - 1;
    }
    throw TraceError("no released key named " + name);
}

unsigned Modifier(const std::string& name) {
    if (name == "shift") return kShiftShift;
    if (name == "alt") return kShiftAlt;
    if (name == "ctrl") return kShiftCtrl;
    throw TraceError("no modifier named " + name + " (shift, alt, ctrl)");
}

} // namespace

TerminalOptions TypingHarness::Options(FakeFieldFactory& controls, KeyboardSeat& seat, TraceOptions trace) {
    TerminalOptions o;
    o.trace = std::move(trace);
    o.fieldControls = &controls;
    o.keyboard = &seat;
    o.lockDir = (std::filesystem::temp_directory_path() / "vaz-typing-harness").string();
    return o;
}

TypingHarness::TypingHarness(TraceOptions trace)
    : terminal(state, frontEnd, view, timers, Options(controls, seat, std::move(trace))) {
    state.link.SetNumbers("007", "012");
    state.link.TransmitKeyEsc = kKeyEsc;
    state.link.LinkUp = true;
    terminal.Sender().SetStream(&stream);
    if (terminal.Trace() == nullptr) terminal.Sender().SetTap(&masking); // else the trace listens
}

// In a trace whose secrets are masked, a hidden field's keys were written as '*': a stand-in
// the field's kind takes goes in their place ('*' in a text field, '0' in a number).
uint8_t TypingHarness::StandIn(uint8_t key) {
    if (!sent_.Masked() || key != '*' || controls.focused == nullptr || !controls.focused->Params().hidden)
        return key;
    const FieldKind kind = terminal.Fields().Entry(controls.focused->Params().number).Kind();
    return kind == FieldKind::Numeric || kind == FieldKind::Digit ? '0' : key;
}

void TypingHarness::Feed(const std::vector<uint8_t>& record) {
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->fill(0);
    std::copy_n(record.begin(), std::min(record.size(), buffer->size() - 1), buffer->begin());
    terminal.Dispatcher().TrataRegistro(buffer->data());
}

FakeFieldFactory::Control& TypingHarness::Focused() {
    if (controls.focused == nullptr) throw TraceError("no field has the focus");
    return *controls.focused;
}

// Inputs:
//   R <bytes>                 one whole record (as CoreHarness's R)
//   K <key> ...               key presses into the focused field: a quoted string presses each of
//                             its characters, a word is Esc, Enter, Backspace or one hex byte
//   U <key> [modifier ...]    a key released in the focused field: F1..F12, Up, Down, H; the
//                             modifiers held: shift, alt, ctrl
//   T "text"                  text an input method commits into the focused field (a composed
//                             character), as one change, past the key handler
//   P "text"                  text pasted into the focused field
//   ! focus N                 field N takes the focus
//   ! select S E              the focused field's selection [S, E) (the caret when S = E)
//   ! inactive                from here on the window is not active: leaving the fields for a
//                             transmission leaves the focus where it is
// and the session directives (AddSessionDirectives); after "! masked", a '*' typed or committed
// into a hidden field stands for a character of the field's kind (see StandIn).
// Checks:
//   > KK <bytes> / ? sent none  as in CoreHarness
//   ? field N "text"          the text of field N's control
//   ? focused N               the field whose control has the focus (-1: none)
//   ? beeps N                 beeps since the last "? beeps"
// and the screen checks of ScreenTraceChecks.h.
void TypingHarness::AddTraceDirectives(GoldenTrace& trace) {
    AddScreenChecks(trace, state.screen);
    sent_.AddChecks(trace);
    AddSessionDirectives(trace, SessionRig{state, terminal.Sender(), sent_, masking});
    trace.OnInput("R", [this](const TraceDirective& d) { Feed(ExpandBytes(d)); });
    trace.OnInput("K", [this](const TraceDirective& d) {
        if (d.args.empty()) throw TraceError("K needs a key");
        for (const TraceArgument& a : d.args) {
            if (a.quoted) {
                for (const char c : a.text)
                    Focused().Press(StandIn(static_cast<uint8_t>(c)));
            } else {
                Focused().Press(PressedKey(a));
            }
        }
    });
    trace.OnInput("U", [this](const TraceDirective& d) {
        if (d.args.empty()) throw TraceError("U needs a key");
        unsigned shift = kShiftNone;
        for (size_t i = 1; i < d.args.size(); ++i)
            shift |= Modifier(d.Word(i));
        Focused().Up(ReleasedKey(d.Word(0)), shift);
    });
    trace.OnInput("T", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        std::string text = d.Text(0);
        for (char& c : text)
            c = static_cast<char>(StandIn(static_cast<uint8_t>(c)));
        Focused().Commit(text);
    });
    trace.OnInput("P", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        Focused().Commit(d.Text(0), false);
    });
    trace.OnInput("! inactive", [this](const TraceDirective& d) {
        d.ExpectCount(0);
        seat.movesFocus = false;
    });
    trace.OnInput("! focus", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        terminal.Fields().FocusField(d.Number(0));
    });
    trace.OnInput("! select", [this](const TraceDirective& d) {
        d.ExpectCount(2);
        Focused().Select(d.Number(0), d.Number(1));
    });
    trace.OnCheck("? field", [this](const TraceDirective& d) {
        d.ExpectCount(2);
        FieldControl* control = terminal.Fields().Control(d.Number(0));
        if (control == nullptr) {
            ADD_FAILURE() << "no field " << d.Number(0);
            return;
        }
        EXPECT_EQ(Visible(control->Text()), Visible(d.Text(1)));
    });
    trace.OnCheck("? focused", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        const int expected = d.args[0].text == "-1" ? -1 : d.Number(0);
        EXPECT_EQ(controls.focused ? controls.focused->Params().number : -1, expected);
    });
    trace.OnCheck("? beeps", [this](const TraceDirective& d) {
        d.ExpectCount(1);
        EXPECT_EQ(seat.beeps - beepsSeen_, d.Number(0));
        beepsSeen_ = seat.beeps;
    });
}

} // namespace vaz::test
