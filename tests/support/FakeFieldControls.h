// Field controls without a window that behave as the window's edit controls do wherever the
// editing and keyboard logic can tell the difference: focus moves, selection, typing, changes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <stdexcept>

#include "fields/FieldControl.h"
#include "fields/FieldList.h"
#include "fields/KeyCodes.h"

namespace vaz::test {

// At most one control has the focus. Moving it reports the leave of the field left before the
// entry of the field entered, and then selects the whole text of the field entered, as the
// window does. Setting a text puts the caret after it and reports the change. A pressed key goes
// to the key handler first; what the handler lets through is typed over the selection (or,
// for a backspace, deletes the selection or the character before the caret), unless it would
// grow the text past the maximum length or the field's TextInput refuses it (the window's
// validator asks it about every change the user makes, typed or committed).
class FakeFieldFactory : public FieldControlFactory {
public:
    class Control final : public FieldControl {
    public:
        Control(const FieldControlParams& params, FakeFieldFactory& owner) : params_(params), owner_(owner) {}

        void SetText(const std::string& text) override {
            text_ = text;
            CaretAtEnd();
            Report(events_.Change);
        }
        std::string Text() const override { return text_; }
        void SetFocus() override {
            owner_.MoveFocus(this);
            selection_ = {0, static_cast<int>(text_.size())};
        }
        void Attach(FieldEvents events) override { events_ = std::move(events); }
        const FieldControlParams& Params() const override { return params_; }
        std::optional<CellPosition> FirstCell() const override {
            const PixelRect r = CellRect(params_.row, params_.column);
            return FieldCellAt(r.x, r.y);
        }
        TextSelection Selection() const override { return selection_; }
        void Release() override {
            if (owner_.focused == this) owner_.focused = nullptr;
            delete this;
        }

        // As the window's control: each character typed over the selection, within the limit and
        // judged by TextInput as a change without a key.
        void TypeText(const std::string& text) override {
            for (char c : text)
                Type(static_cast<uint8_t>(c));
        }

        void Select(int start, int end) { selection_ = {start, end}; }
        void CaretAtEnd() { selection_ = {static_cast<int>(text_.size()), static_cast<int>(text_.size())}; }

        // A key press that types `key`; returns what the key handler made of it (0: dropped).
        // The handler must leave this control alive when it lets the key through.
        uint8_t Press(uint8_t key, bool autoRepeat = false) {
            const auto tecla = events_.Tecla;
            const uint8_t typed = tecla ? tecla(params_.number, key, autoRepeat) : key;
            if (typed != 0) Type(typed);
            return typed;
        }
        // Text committed at once by an input method (a composed character), or pasted when
        // `composed` is false: typed over the selection as one change, cut to the room the
        // maximum length leaves, and judged by the text handler instead of the key handler.
        void Commit(const std::string& text, bool composed = true) {
            const int size = static_cast<int>(text_.size());
            const int s = std::clamp(std::min(selection_.start, selection_.end), 0, size);
            const int e = std::clamp(std::max(selection_.start, selection_.end), 0, size);
            const size_t room = static_cast<size_t>(std::max(0, params_.maxLength - (size - (e - s))));
            const std::string typed = text.substr(0, room);
            std::string after = text_;
            after.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), typed);
            if (after == text_ || !Accepted(after, composed)) return;
            text_ = after;
            const int caret = s + static_cast<int>(typed.size());
            selection_ = {caret, caret};
            Report(events_.Change);
        }
        // A paste of `utf8` (Shift+Insert, the menu): handed to the paste handler, which types it.
        void Paste(const std::string& utf8) {
            const auto paste = events_.Paste;
            if (paste) paste(params_.number, utf8);
        }
        // A key release: its key code (KeyCodes.h) and the modifiers held. The handler may
        // release this control (records are handled while it waits for the help window), so
        // it runs from a copy and nothing of the control is touched after it.
        void Up(int keyCode, unsigned shift = kShiftNone, bool autoRepeat = false) {
            const auto teclaUp = events_.Tecla_Up;
            if (teclaUp) teclaUp(params_.number, keyCode, shift, autoRepeat);
        }

    private:
        friend class FakeFieldFactory;
        ~Control() override = default;

        void Type(uint8_t key) {
            const int size = static_cast<int>(text_.size());
            int s = std::clamp(std::min(selection_.start, selection_.end), 0, size);
            const int e = std::clamp(std::max(selection_.start, selection_.end), 0, size);
            std::string after = text_;
            if (key == kKeyBackspace && s == e) {
                if (s > 0) after.erase(static_cast<size_t>(--s), 1);
            } else {
                after.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
            }
            if (key != kKeyBackspace) after.insert(static_cast<size_t>(s++), 1, static_cast<char>(key));
            if (after.size() > static_cast<size_t>(params_.maxLength) && after.size() > text_.size()) return;
            if (after == text_ || !Accepted(after)) return;
            text_ = after;
            selection_ = {s, s};
            Report(events_.Change);
        }
        bool Accepted(const std::string& after, bool composed = false) const {
            const auto textInput = events_.TextInput;
            return !textInput || textInput(params_.number, text_, after, composed);
        }
        void Report(const std::function<void(int)>& handler) {
            const std::function<void(int)> copy = handler;
            if (copy) copy(params_.number);
        }

        FieldControlParams params_;
        FakeFieldFactory& owner_;
        std::string text_;
        TextSelection selection_;
        FieldEvents events_;
    };

    FieldControlPtr Create(const FieldControlParams& params) override {
        return FieldControlPtr(new Control(params, *this));
    }

    // Moves the keyboard focus to `to`, or off every field when it is null.
    void MoveFocus(Control* to) {
        if (focused == to) return;
        Control* left = focused;
        focused = to;
        if (left != nullptr) left->Report(left->events_.Saida);
        if (to != nullptr) to->Report(to->events_.Entrada);
    }

    Control* focused = nullptr;
};

// Creates a field from its descriptor's decoded values ('0'/'1' flags).
inline void AddField(FieldList& list, int row, int col, int length, char type, char hidden = '0',
                     char advance = '0') {
    list.CriaCampos(row, col, length, static_cast<uint8_t>(type), static_cast<uint8_t>(hidden),
                    static_cast<uint8_t>(advance), 0);
}

// The fake control of field n; throws when there is none.
inline FakeFieldFactory::Control& FakeField(FieldList& list, int n) {
    FieldControl* control = list.Control(n);
    if (control == nullptr) throw std::runtime_error("no field " + std::to_string(n));
    return *static_cast<FakeFieldFactory::Control*>(control);
}

} // namespace vaz::test
