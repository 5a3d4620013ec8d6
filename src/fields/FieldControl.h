// One input field's edit control as the core sees it, the factory the window implements, and null ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "screen/CellGeometry.h"

namespace vaz {

// What the field list asks for when it creates a control. The control lies over `widthCells`
// cells of row `row` from column `column` on (pixel geometry from CellGeometry.h).
struct FieldControlParams {
    int number = 0; // the field's number, its tab order and its place in the reply
    int row = 0;    // first cell; may lie off the grid when the host sent one there
    int column = 0;
    int widthCells = 0;  // W: cells the control covers (with room for the number's separators)
    int maxLength = 0;   // M: limits what the user types, never what the program sets
    bool hidden = false; // show '*' for every character; the text itself stays real
};

// The handlers a control calls with its own field number. The editing and keyboard logic attach
// them; a released control calls none of them any more.
struct FieldEvents {
    std::function<void(int)> Entrada; // the control received the focus
    std::function<void(int)> Saida;   // the control lost the focus
    std::function<void(int)> Change;  // the text changed, typed or set by the program
    // A key that types a character (code page 1252; 8 backspace, 13 Enter, 27 ESC) was pressed:
    // returns the character the control is to insert, or 0 to drop the key.
    std::function<uint8_t(int, uint8_t key, bool autoRepeat)> Tecla;
    // A key was released: its code (KeyCodes.h) and the modifiers held (KeyShift bits).
    std::function<void(int, int keyCode, unsigned shift, bool autoRepeat)> Tecla_Up;
    // The user is about to change the text: with a key Tecla let through, a paste, a drop, or text
    // an input method composed (dead keys, compose: `composed`). True when the field takes `after`
    // in place of `before`; a change it refuses beeps, and composed text it takes counts as typed.
    std::function<bool(int, const std::string& before, const std::string& after, bool composed)> TextInput;
    // The user pastes `utf8` into the field (Shift+Insert, Ctrl+V, the field's menu): it goes in
    // as if typed, one character after the other.
    std::function<void(int, const std::string& utf8)> Paste;
};

// The selected characters [start, end); start == end is the caret with nothing selected.
struct TextSelection {
    int start = 0;
    int end = 0;
};

class FieldControl {
public:
    // Text in code page 1252 bytes, as the host and the screen hold it.
    virtual void SetText(const std::string& cp1252) = 0;
    virtual std::string Text() const = 0;
    // Gives the control the keyboard focus and selects its whole text.
    virtual void SetFocus() = 0;
    virtual void Attach(FieldEvents events) = 0;
    virtual const FieldControlParams& Params() const = 0;
    // The field's first cell, from the control's top-left corner (see FieldCellAt), or nothing
    // when it lies off the screen's cells.
    virtual std::optional<CellPosition> FirstCell() const = 0;
    // Puts `cp1252` where the user's typing would go: over the selection, the caret after it.
    // The control's own limits apply (its maximum length, the TextInput judgement); what it
    // refuses leaves the text as it was.
    virtual void TypeText(const std::string& cp1252) {
        std::string text = Text();
        const TextSelection sel = Selection();
        const size_t size = text.size();
        const size_t s = std::min<size_t>(static_cast<size_t>(std::max(0, std::min(sel.start, sel.end))), size);
        const size_t e = std::min<size_t>(static_cast<size_t>(std::max(0, std::max(sel.start, sel.end))), size);
        text.replace(s, e - s, cp1252);
        SetText(text);
    }
    // Where typing would go. A control without a caret of its own types after its text.
    virtual TextSelection Selection() const {
        const int end = static_cast<int>(Text().size());
        return {end, end};
    }

    // The field is done with the control: it calls no handler from here on. A window control
    // may be inside one of its own event handlers (records are handled while a key handler
    // waits), so it may defer its deletion, or go back, hidden, to a pool for the next form.
    virtual void Release() = 0;

protected:
    virtual ~FieldControl() = default;
};

struct FieldControlRelease {
    void operator()(FieldControl* control) const {
        if (control != nullptr) control->Release();
    }
};
using FieldControlPtr = std::unique_ptr<FieldControl, FieldControlRelease>;

class FieldControlFactory {
public:
    virtual ~FieldControlFactory() = default;
    virtual FieldControlPtr Create(const FieldControlParams& params) = 0;
};

// A control without a window: it keeps its text and reports focus and changes to its handlers,
// for tests, fuzzing and a core run without a screen.
class NullFieldControl final : public FieldControl {
public:
    explicit NullFieldControl(const FieldControlParams& params) : params_(params) {}

    void SetText(const std::string& cp1252) override {
        text_ = cp1252;
        if (events_.Change) events_.Change(params_.number);
    }
    std::string Text() const override { return text_; }
    void SetFocus() override {
        focused_ = true;
        if (events_.Entrada) events_.Entrada(params_.number);
    }
    void Attach(FieldEvents events) override { events_ = std::move(events); }
    const FieldControlParams& Params() const override { return params_; }
    std::optional<CellPosition> FirstCell() const override {
        const PixelRect r = CellRect(params_.row, params_.column);
        return FieldCellAt(r.x, r.y);
    }
    void Release() override { delete this; }

    bool Focused() const { return focused_; }

private:
    ~NullFieldControl() override = default;

    FieldControlParams params_;
    std::string text_;
    FieldEvents events_;
    bool focused_ = false;
};

class NullFieldControlFactory final : public FieldControlFactory {
public:
    FieldControlPtr Create(const FieldControlParams& params) override {
        return FieldControlPtr(new NullFieldControl(params));
    }
};

} // namespace vaz
