// The keys of the input fields: Tecla (press), Tecla_Up (release), transmission and function keys.
#pragma once

#include <cstdint>
#include <memory>

#include "fields/FieldControl.h"
#include "fields/KeyboardState.h"
#include "link/LinkState.h"
#include "link/ReplyBuffer.h"
#include "screen/ScreenState.h"

namespace vaz {

class FieldEditor;
class FieldList;
class FrontEnd;
class KeyboardSeat;
class Transmitter;

// Every key acts through the field that has the focus: with no field on the screen, nothing
// reaches the host.
//
// Auto-repeat: a held key must not become a burst of screens sent to the host. An auto-repeated
// press of a transmit key is dropped (only the first press transmits), and auto-repeated
// releases are ignored altogether (window systems that repeat send a release with every repeated
// press; only the last release is the user letting go), so a held function key sends once, when
// it is released, and a held arrow moves once. Held Enter and typed characters repeat as usual.
// The parts of the terminal state the keys work on: their own flags, the reply, the focused field,
// and the link's transmit keys, numbers and LinkUp.
struct KeyboardParts {
    KeyboardState& keys;
    ReplyBuffer& reply;
    const FieldState& fields;
    const LinkState& link;
};

class Keyboard {
public:
    Keyboard(KeyboardParts state, FieldList& fields, FieldEditor& editor, Transmitter& transmitter,
             FrontEnd& frontEnd, KeyboardSeat& seat);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // A typed character in field `field` (code page 1252; 8 backspace, 13 Enter, 27 ESC). Returns
    // the character the field is to insert ('.' becomes ',' in a numeric field), 0 when dropped.
    // The key is judged by the field it was typed in, which is CurrentField whenever that field
    // was entered.
    uint8_t Tecla(int field, uint8_t key, bool autoRepeat = false);

    // A released key: its code (KeyCodes.h) and the modifiers held (KeyShift bits). Alt+H waits
    // here, serving events, until the help window closes.
    void Tecla_Up(int field, int keyCode, unsigned shift, bool autoRepeat = false);

    // The user changes the text other than by a key Tecla judges (see FieldEvents::TextInput).
    bool TextInput(int field, const std::string& before, const std::string& after, bool composed);

    // Pasted text (UTF-8) goes into field `field` as if typed: each character meets the field's
    // rules and limit, a full field auto-advances, a Tab or a line end moves to the next field.
    // Characters code page 1252 lacks, control characters and characters a field refuses are
    // left out with one beep for the whole paste. A paste never transmits: a transmit key's
    // character is only text, kept where the field takes it.
    void Paste(int field, const std::string& utf8);

    // The help window closed: ends the wait of Tecla_Up.
    void FormClose();

    // The handlers every field control gets: editing (FieldEditor) and keys (here).
    FieldEvents Events();

private:
    bool IsTransmitKey(uint8_t key) const;
    uint8_t TypedKey(int field, uint8_t key);
    // The character typing `key` puts into the field ('.' becomes ',' in a numeric field), or 0
    // when the field's kind refuses it; no beep, no flag.
    uint8_t KindAccepts(int field, uint8_t key) const;
    // One pasted character into `field`; false when it is refused.
    bool PasteCharacter(int field, uint8_t ch);
    // The screen reply: the focus leaves the fields, every field's text goes into the screen
    // and one item per field goes to the host.
    void TransmiteTela(int field);
    void SendFunctionKey(int number);
    void WaitForHelpWindow();

    KeyboardParts state_;
    FieldList& fields_;
    FieldEditor& editor_;
    Transmitter& transmitter_;
    FrontEnd& frontEnd_;
    KeyboardSeat& seat_;
    // The help window may outlive the keyboard: its close handler holds only a weak reference.
    std::shared_ptr<Keyboard*> self_;
    // A paste is under way: refusals are counted for its one beep instead of beeping each.
    bool pasting_ = false;
    bool pasteRefused_ = false;
};

} // namespace vaz
