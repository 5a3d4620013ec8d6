// Key presses and releases of the input fields, the screen reply and the function key message.
#include "fields/Keyboard.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fields/FieldEditor.h"
#include "fields/FieldList.h"
#include "fields/KeyCodes.h"
#include "fields/KeyboardSeat.h"
#include "fields/NumberFormat.h"
#include "fields/PasteText.h"
#include "base/FrontEnd.h"
#include "link/Transmitter.h"
#include "screen/ScreenFlush.h"

namespace vaz {
namespace {

constexpr uint8_t kReplyKind = 1;
constexpr const char* kReplyTooLong = "Os campos desta tela excedem 1949 caracteres: a tela não foi transmitida !!!";

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

Keyboard::Keyboard(KeyboardParts state, FieldList& fields, FieldEditor& editor, Transmitter& transmitter,
                   FrontEnd& frontEnd, KeyboardSeat& seat)
    : state_(state), fields_(fields), editor_(editor), transmitter_(transmitter), frontEnd_(frontEnd),
      seat_(seat), self_(std::make_shared<Keyboard*>(this)) {}

Keyboard::~Keyboard() = default;

FieldEvents Keyboard::Events() {
    FieldEvents events;
    events.Entrada = [this](int n) { editor_.Entrada(n); };
    events.Saida = [this](int n) { editor_.Saida(n); };
    events.Change = [this](int n) { editor_.Change(n); };
    events.Tecla = [this](int n, uint8_t key, bool repeat) { return Tecla(n, key, repeat); };
    events.Tecla_Up = [this](int n, int code, unsigned shift, bool repeat) { Tecla_Up(n, code, shift, repeat); };
    events.TextInput = [this](int n, const std::string& before, const std::string& after, bool composed) {
        return TextInput(n, before, after, composed);
    };
    events.Paste = [this](int n, const std::string& utf8) { Paste(n, utf8); };
    return events;
}

// A code of 0 (that key does not transmit) never matches: no typed key is 0.
bool Keyboard::IsTransmitKey(uint8_t key) const {
    return key == state_.link.TransmitKeyEsc || key == state_.link.TransmitKeyPlus;
}

uint8_t Keyboard::Tecla(int field, uint8_t key, bool autoRepeat) {
    if (key == 0 || fields_.Control(field) == nullptr) return 0;
    if (key == kKeyEnter) {
        editor_.PxmoCampo();
        return 0;
    }
    if (IsTransmitKey(key)) {
        if (!autoRepeat) TransmiteTela(field);
        return 0;
    }
    return TypedKey(field, key);
}

// Acceptance by the field's kind; a refused key beeps.
uint8_t Keyboard::TypedKey(int field, uint8_t key) {
    const FieldKind kind = fields_.Entry(field).Kind();
    if (kind == FieldKind::Digit && key != kKeyBackspace && !IsDigit(key)) {
        seat_.Beep();
        return 0;
    }
    state_.keys.ArrowGuard = (key == '2' || key == '8') ? 1 : 0;
    const uint8_t typed = KindAccepts(field, key);
    if (typed == 0) {
        seat_.Beep();
        return 0;
    }
    if (kind != FieldKind::Numeric) state_.keys.FieldTyped = 1;
    return typed;
}

uint8_t Keyboard::KindAccepts(int field, uint8_t key) const {
    switch (fields_.Entry(field).Kind()) {
    case FieldKind::Digit:
        return key == kKeyBackspace || IsDigit(key) ? key : 0;
    case FieldKind::Numeric: {
        if (key == ',' || key == '.') key = static_cast<uint8_t>(kDecimalSeparator);
        const bool editing =
            key == kKeyBackspace || IsDigit(key) || key == static_cast<uint8_t>(kDecimalSeparator);
        return editing && editor_.Edita_Campo(field, key) ? key : 0;
    }
    case FieldKind::Text:
    case FieldKind::Other:
        return key;
    }
    return 0;
}

void Keyboard::Paste(int field, const std::string& utf8) {
    if (fields_.Control(field) == nullptr || pasting_) return;
    pasting_ = true;
    pasteRefused_ = false;
    int target = field;
    int current = state_.fields.CurrentField;
    for (const PasteStep& step : PasteSteps(utf8)) {
        if (fields_.Control(target) == nullptr) break;
        switch (step.kind) {
        case PasteStep::Kind::Dropped:
            pasteRefused_ = true;
            break;
        case PasteStep::Kind::NextField:
            target = target + 1 < fields_.Count() ? target + 1 : 0;
            fields_.FocusField(target);
            current = state_.fields.CurrentField;
            break;
        case PasteStep::Kind::Character:
            if (!PasteCharacter(target, step.ch)) pasteRefused_ = true;
            break;
        }
        // A move (the step's own or a full field's auto-advance) changes the field typed into.
        if (state_.fields.CurrentField != current) {
            current = state_.fields.CurrentField;
            target = current;
        }
    }
    pasting_ = false;
    if (pasteRefused_) seat_.Beep();
}

// The character as a key would be judged (without the transmit keys: pasted text is only
// text), within the room the field's limit leaves, then typed by the control itself.
bool Keyboard::PasteCharacter(int field, uint8_t ch) {
    FieldControl* control = fields_.Control(field);
    const uint8_t typed = KindAccepts(field, ch);
    if (typed == 0) return false;
    const std::string before = control->Text();
    const TextSelection sel = control->Selection();
    const size_t selected = static_cast<size_t>(std::abs(sel.end - sel.start));
    if (before.size() - std::min(selected, before.size()) + 1 > static_cast<size_t>(control->Params().maxLength))
        return false;
    const uint16_t typedBefore = state_.keys.FieldTyped;
    if (fields_.Entry(field).Kind() != FieldKind::Numeric) state_.keys.FieldTyped = 1;
    // The control judges the change through TextInput, which notes a refusal here.
    const bool refusedBefore = pasteRefused_;
    pasteRefused_ = false;
    control->TypeText(std::string(1, static_cast<char>(typed)));
    const bool refused = pasteRefused_;
    pasteRefused_ = refusedBefore || refused;
    if (refused) state_.keys.FieldTyped = typedBefore;
    return !refused;
}

// A refused change beeps as a refused key does. Text an input method composed is the user typing
// (a dead key and a letter make one character without a key press of its own), so it counts
// towards auto-advance as a key that passed a non-numeric field's filter does; a paste does not.
bool Keyboard::TextInput(int field, const std::string& before, const std::string& after, bool composed) {
    if (!editor_.AcceptsText(field, before, after)) {
        if (pasting_)
            pasteRefused_ = true;
        else
            seat_.Beep();
        return false;
    }
    if (composed && fields_.Entry(field).Kind() != FieldKind::Numeric) state_.keys.FieldTyped = 1;
    return true;
}

void Keyboard::Tecla_Up(int field, int keyCode, unsigned shift, bool autoRepeat) {
    if (autoRepeat || fields_.Control(field) == nullptr) return;
    if ((shift & kShiftAlt) != 0 && keyCode == kKeyCodeH) WaitForHelpWindow();
    // The wait above serves host records, which may have replaced every field: from here on
    // only the field list is used, never `field`.
    if (state_.keys.ArrowGuard == 0) {
        if (keyCode == kKeyCodeUp) editor_.AntCampo();
        if (keyCode == kKeyCodeDown) editor_.PxmoCampo();
    }
    state_.keys.ArrowGuard = 0;
    if (keyCode >= kKeyCodeF1 && keyCode <= kKeyCodeF12) SendFunctionKey(keyCode - kKeyCodeF1 + 1);
}

void Keyboard::TransmiteTela(int field) {
    seat_.LeaveFields();
    // The window system runs the leave handler when the focus moves, but not in a window that
    // is not active: run it here too (a second run changes nothing), so the field being edited
    // is always formatted before its digits are taken.
    editor_.Saida(field);
    editor_.SalvaCampos();
    ReplyBuffer& reply = state_.reply;
    reply.Clear();
    std::vector<SecretRange> secrets; // hidden fields: the trace writes '*' for them
    for (int n = 0; n < fields_.Count(); ++n) {
        const FieldEntry& entry = fields_.Entry(n);
        const size_t start = reply.Reply().size();
        reply.Concatena(fields_.Control(n)->Text(), entry.L, static_cast<char>(entry.TypeCode));
        if (fields_.Control(n)->Params().hidden) secrets.push_back({start, reply.Reply().size() - start});
    }
    if (reply.Cut()) {
        // The host would take a screen with its last fields missing or cut for what was typed:
        // nothing is sent, and the user's values stay in the fields.
        seat_.EndLeaveFields();
        frontEnd_.ShowBox(BoxKind::Error, kReplyTooLong);
        fields_.FocusField(state_.fields.CurrentField);
        return;
    }
    const std::string_view bytes = reply.Reply();
    transmitter_.Transmite(kReplyKind, state_.link.TerminalNumber(), reply.data(), bytes.size(), secrets);
    seat_.EndLeaveFields();
}

// ESC and the key's two-digit number; no field content goes with it.
void Keyboard::SendFunctionKey(int number) {
    editor_.SalvaCampos();
    ReplyBuffer& reply = state_.reply;
    reply.Clear();
    const char message[3] = {static_cast<char>(kKeyEsc), static_cast<char>('0' + number / 10),
                             static_cast<char>('0' + number % 10)};
    reply.Concatena(std::string_view(message, 3), 3, 'A');
    transmitter_.Transmite(kReplyKind, state_.link.TerminalNumber(), reply.data(), reply.Reply().size());
}

// Opened again while already open (Alt+H from a field during the wait), the inner wait ends
// with the outer one when the window closes.
void Keyboard::WaitForHelpWindow() {
    std::weak_ptr<Keyboard*> alive = self_;
    const auto formClose = [alive] {
        if (const auto self = alive.lock()) (*self)->FormClose();
    };
    state_.keys.HelpOpen = 1;
    if (seat_.ShowHelp(formClose)) {
        while (state_.keys.HelpOpen != 0)
            seat_.WaitForEvents();
    } else {
        state_.keys.HelpOpen = 0;
    }
    Dflush('P', state_.link.LinkUp, fields_, frontEnd_);
}

void Keyboard::FormClose() {
    state_.keys.HelpOpen = 0;
}

} // namespace vaz
