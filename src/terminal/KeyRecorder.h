// The user's keys in the diagnostic trace: the field controls' handlers, wrapped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fields/FieldControl.h"
#include "fields/KeyboardState.h"
#include "link/LinkState.h"

namespace vaz {

class FieldList;
class SessionTrace;

// Writes what the user does in the fields, in the lines the trace player types back (see
// SessionTrace.h), so that a replay puts every key into the same field at the same place:
// - a key press before the keyboard logic judges it, so that the frame a transmit key sends
//   follows it; an auto-repeated transmit key, which the logic drops, is not written;
// - in a hidden field, a printable key as '*' once the logic took it (a refused one as a
//   comment), so that the value cannot be read back from the file while its length can be
//   replayed; text that came without a key as '*' too;
// - a release only where it acts: a function key, Alt+H, an arrow, or any release while a
//   '2' or '8' holds the arrows back (it clears that guard). After a hidden field's key the
//   guard is not looked at, since it would tell a '2' or '8' from other keys: an arrow released
//   right after a hidden '2' or '8' moves the focus in a replay where it did not at the desk;
// - text that changed without a key press (paste, input method, Delete, cut, undo) as the
//   selection it replaced and the text typed over it;
// - a field entered while neither a key handler nor the program was acting as the user moving
//   there (a click, Tab), and, before a key that edits, the selection where the keys alone would
//   not have put it (after a click, an arrow, Home, a selection with the mouse).
class KeyRecorder {
public:
    KeyRecorder(SessionTrace& trace, const FieldList& fields, const LinkState& link, const KeyboardState& keys);
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // The handlers `inner` (the keyboard's) behind the recording ones.
    FieldEvents Wrap(FieldEvents inner);

    // Held while the program acts on its own (a record handled, a timer, a transfer's turn): a
    // field entered meanwhile is not the user's move.
    class Acting {
    public:
        explicit Acting(KeyRecorder* recorder) : recorder_(recorder) {
            if (recorder_) ++recorder_->depth_;
        }
        ~Acting() {
            if (recorder_) --recorder_->depth_;
        }
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        KeyRecorder* recorder_;
    };

private:
    uint8_t Pressed(const FieldEvents& inner, int field, uint8_t key, bool autoRepeat);
    void Released(const FieldEvents& inner, int field, int keyCode, unsigned shift, bool autoRepeat);
    bool Accepts(const FieldEvents& inner, int field, const std::string& before, const std::string& after,
                 bool composed);
    void Entered(const FieldEvents& inner, int field);
    // Writes the field's selection when the replay would not have it by itself.
    void SyncSelection(int field);
    bool Hidden(int field) const;

    SessionTrace& trace_;
    const FieldList& fields_;
    const LinkState& link_;
    const KeyboardState& keys_;
    int depth_ = 0;             // handlers and program acts running
    bool justEntered_ = false;  // no edit since a field was entered
    bool guardFromSecret_ = false; // the last press was a hidden field's typing
    // The key let through last: the text change it causes is its own, not text from elsewhere.
    bool keyPending_ = false;
    int pendingField_ = -1;
    uint8_t pendingKey_ = 0;
};

} // namespace vaz
