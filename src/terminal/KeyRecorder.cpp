// The user's keys in the diagnostic trace: see KeyRecorder.h for what is written and when.
#include "terminal/KeyRecorder.h"

#include <algorithm>
#include <utility>

#include "fields/FieldEditor.h"
#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "terminal/SessionTrace.h"

namespace vaz {
namespace {

bool Printable(uint8_t key) {
    return key >= 0x20 && key != 0x7F;
}

// What a key the logic let through does to the text by itself: a backspace removes, any other
// key puts its one character in. (ReplacementIn takes the longest common head first, so a change
// at the end is seen at the end.)
bool KeysOwnChange(uint8_t key, const TextReplacement& r, const std::string& before, const std::string& after) {
    if (key == kKeyBackspace) return r.text.empty() && after.size() < before.size();
    return r.text == std::string(1, static_cast<char>(key));
}

struct Depth {
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
    int& depth_;
};

} // namespace

KeyRecorder::KeyRecorder(SessionTrace& trace, const FieldList& fields, const LinkState& link,
                         const KeyboardState& keys)
    : trace_(trace), fields_(fields), link_(link), keys_(keys) {}

FieldEvents KeyRecorder::Wrap(FieldEvents events) {
    // The controls copy their handlers; the keyboard's own stay shared behind them.
    const auto inner = std::make_shared<const FieldEvents>(std::move(events));
    FieldEvents wrapped;
    wrapped.Entrada = [this, inner](int n) { Entered(*inner, n); };
    wrapped.Saida = [this, inner](int n) {
        Depth d(depth_);
        if (inner->Saida) inner->Saida(n);
    };
    wrapped.Change = [this, inner](int n) {
        Depth d(depth_); // an auto-advance moves the focus from here
        if (inner->Change) inner->Change(n);
    };
    wrapped.Tecla = [this, inner](int n, uint8_t key, bool repeat) { return Pressed(*inner, n, key, repeat); };
    wrapped.Tecla_Up = [this, inner](int n, int code, unsigned shift, bool repeat) {
        Released(*inner, n, code, shift, repeat);
    };
    wrapped.TextInput = [this, inner](int n, const std::string& before, const std::string& after, bool composed) {
        return Accepts(*inner, n, before, after, composed);
    };
    // A paste's characters are written as the text each one put in (TextInput above), and a
    // Tab or newline in it as the user moving to the next field.
    wrapped.Paste = inner->Paste;
    return wrapped;
}

bool KeyRecorder::Hidden(int field) const {
    const FieldControl* control = fields_.Control(field);
    return control != nullptr && control->Params().hidden;
}

void KeyRecorder::Entered(const FieldEvents& inner, int field) {
    if (depth_ == 0) trace_.FocusMoved(field);
    justEntered_ = true;
    Depth d(depth_);
    if (inner.Entrada) inner.Entrada(field);
}

// The replay's control has its caret after its text when the keys typed put it there, and its
// whole text selected right after the program gave it the focus; anything else is written. The
// first edit after a field was entered is written whatever it is (a click may leave the caret at
// the end where the replay's entry selected everything).
void KeyRecorder::SyncSelection(int field) {
    const FieldControl* control = fields_.Control(field);
    if (control == nullptr) return;
    const TextSelection s = control->Selection();
    const int start = std::min(s.start, s.end);
    const int end = std::max(s.start, s.end);
    const int length = static_cast<int>(control->Text().size());
    const bool caretAtEnd = start == end && end == length;
    if (!caretAtEnd || (justEntered_ && length > 0)) trace_.Selected(start, end);
    justEntered_ = false;
}

uint8_t KeyRecorder::Pressed(const FieldEvents& inner, int field, uint8_t key, bool autoRepeat) {
    keyPending_ = false;
    Depth d(depth_);
    const bool transmit = key != 0 && (key == link_.TransmitKeyEsc || key == link_.TransmitKeyPlus);
    if (transmit && autoRepeat) return inner.Tecla ? inner.Tecla(field, key, autoRepeat) : 0;
    const bool edits = !transmit && key != kKeyEnter;
    const bool secret = edits && Printable(key) && Hidden(field);
    if (edits) SyncSelection(field);
    if (!secret) trace_.KeyPressed(key);
    const uint8_t typed = inner.Tecla ? inner.Tecla(field, key, autoRepeat) : key;
    if (secret) {
        if (typed != 0)
            trace_.SecretKeyPressed();
        else
            trace_.SecretKeyRefused();
    }
    guardFromSecret_ = secret;
    keyPending_ = typed != 0;
    pendingField_ = field;
    pendingKey_ = typed;
    return typed;
}

void KeyRecorder::Released(const FieldEvents& inner, int field, int keyCode, unsigned shift, bool autoRepeat) {
    keyPending_ = false;
    Depth d(depth_);
    // The keyboard ignores these two altogether.
    if (!autoRepeat && fields_.Control(field) != nullptr) {
        const bool guarded = keys_.ArrowGuard != 0;
        const bool arrow = keyCode == kKeyCodeUp || keyCode == kKeyCodeDown;
        const bool function = keyCode >= kKeyCodeF1 && keyCode <= kKeyCodeF12;
        const bool help = (shift & kShiftAlt) != 0 && keyCode == kKeyCodeH;
        // Whether a hidden field's key set the guard would tell a 2 or an 8 from other keys:
        // after one, only the releases that act by themselves are written.
        if (arrow || function || help || (guarded && !guardFromSecret_)) trace_.KeyReleased(keyCode, shift);
    }
    if (inner.Tecla_Up) inner.Tecla_Up(field, keyCode, shift, autoRepeat);
}

bool KeyRecorder::Accepts(const FieldEvents& inner, int field, const std::string& before, const std::string& after,
                          bool composed) {
    bool accepted = true;
    {
        Depth d(depth_);
        if (inner.TextInput) accepted = inner.TextInput(field, before, after, composed);
    }
    if (!accepted || before == after) return accepted;
    const TextReplacement r = ReplacementIn(before, after);
    const bool ownChange = keyPending_ && pendingField_ == field && KeysOwnChange(pendingKey_, r, before, after);
    keyPending_ = false;
    if (ownChange) return accepted;
    trace_.Selected(static_cast<int>(r.head), static_cast<int>(r.end));
    trace_.TextCommitted(Hidden(field) ? std::string(r.text.size(), '*') : std::string(r.text));
    // Where this change leaves the caret is the window's affair: the next edit says where it is.
    justEntered_ = true;
    return accepted;
}

} // namespace vaz
