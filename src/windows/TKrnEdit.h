// The input field control: a line edit lying exactly over its cells of the host's screen.
#pragma once

#include <QFont>
#include <QClipboard>
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <optional>

#include "fields/FieldControl.h"

namespace vaz {

class TKrnEdit : public QLineEdit, public FieldControl {
    Q_OBJECT
public:
    // Placed over params.widthCells cells from (params.row, params.column) of `grid` in `parent`,
    // which must be the widget whose client area holds the cell grid.
    TKrnEdit(const FieldControlParams& params, QWidget* parent, const CellGrid& grid = kBaseGrid);
    ~TKrnEdit() override;

    // Where a released control goes instead of being deleted (the screen view's pool); without
    // one it is deleted once the event loop comes round.
    void SetRecycler(std::function<void(TKrnEdit*)> recycle) { recycle_ = std::move(recycle); }
    // Makes a released control the control of another field, as a new one would be: its
    // geometry, echo mode, limit, validator and text are those of `params`, with no handlers
    // attached and no undo history.
    void Reuse(const FieldControlParams& params);
    // The screen's cells changed size (a zoom, a resized window): the control follows its cells.
    void ApplyGrid(const CellGrid& grid);
    // Counts the control's lives: it changes when the control is released, so a handler that ran
    // the event loop can tell whether the control still stands for the same field.
    uint64_t Generation() const { return generation_; }

    // The screen's font, "Courier New", sized so that a character advances exactly one cell of
    // `grid` and its whole height fits in the cell; the screen paints in bold, the fields show
    // regular text.
    static QFont CellFont(bool bold, const CellGrid& grid = kBaseGrid);

    // The control's height: one pixel (grown with the cells) short of the cell, so a field
    // leaves the cell's last pixel row to the screen below it.
    static int HeightIn(const CellGrid& grid) { return grid.cellHeight - grid.cellHeight / kCellHeight; }

    void SetText(const std::string& cp1252) override;
    void TypeText(const std::string& cp1252) override;
    std::string Text() const override;
    void SetFocus() override;
    void Attach(FieldEvents events) override;
    const FieldControlParams& Params() const override { return params_; }
    std::optional<CellPosition> FirstCell() const override;
    TextSelection Selection() const override;
    void Release() override;

    // What the user may type; the program may set longer texts (a formatted number).
    int MaxLength() const { return params_.maxLength; }

    // The code a released key goes by (KeyCodes.h); 0 for keys the keyboard logic ignores.
    static int KeyCode(int qtKey);
    // The character a pressed key types, as the keyboard logic sees it: Enter 13, ESC 27,
    // backspace 8 (127 with Ctrl), Ctrl+letter 1..26, otherwise the key's text in code page 1252;
    // nothing for Ctrl with any other key.
    // Nothing for keys that type nothing (caret keys, Delete, function keys); 0 for a character
    // code page 1252 cannot hold.
    static std::optional<uint8_t> TypedCharacter(const QKeyEvent& event);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class TypingLimit;

    static bool FieldFocusReason(Qt::FocusReason reason);
    void Place(const FieldControlParams& params);
    void TextChanged();
    void Report(const std::function<void(int)>& handler);
    // The clipboard's text (or the X11 selection's) handed to the field's paste handler, which
    // types it character by character; without one, nothing is pasted.
    void PasteFrom(QClipboard::Mode mode);

    FieldControlParams params_;
    CellGrid grid_;
    FieldEvents events_;
    TypingLimit* limit_ = nullptr;
    QString before_;           // the text before the change being judged
    bool settingText_ = false; // the program's own text is never judged
    bool composing_ = false;   // an input method is committing text
    bool entered_ = false;     // Entrada ran and Saida has not yet
    bool released_ = false;
    uint64_t generation_ = 0;
    std::function<void(TKrnEdit*)> recycle_;
};

} // namespace vaz
