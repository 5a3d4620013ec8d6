// The input field control: a line edit lying exactly over its cells of the host's screen.
#pragma once

#include <QFont>
#include <QLineEdit>

#include "fields/FieldControl.h"

namespace vaz {

class TKrnEdit : public QLineEdit, public FieldControl {
    Q_OBJECT
public:
    // Placed over params.widthCells cells from (params.row, params.column) in `parent`, which must be
    // the widget whose client area holds the cell grid.
    TKrnEdit(const FieldControlParams& params, QWidget* parent);
    ~TKrnEdit() override;

    // The screen's font, "Courier New", sized so that a character advances exactly one cell;
    // the screen paints in bold, the fields show regular text.
    static QFont CellFont(bool bold);

    // The control's height: one pixel short of the cell, so a field leaves the cell's last
    // pixel row to the screen below it.
    static constexpr int kHeight = kCellHeight - 1;

    void SetText(const std::string& cp1252) override;
    std::string Text() const override;
    void SetFocus() override;
    void Attach(FieldEvents events) override;
    const FieldControlParams& Params() const override { return params_; }
    std::optional<CellPosition> FirstCell() const override;
    void Release() override;

    // What the user may type; the program may set longer texts (a formatted number).
    int MaxLength() const { return params_.maxLength; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class TypingLimit;

    static bool FieldFocusReason(Qt::FocusReason reason);
    void TextChanged();
    void Report(const std::function<void(int)>& handler);

    FieldControlParams params_;
    FieldEvents events_;
    TypingLimit* limit_ = nullptr;
    int lastLength_ = 0; // length of the text before the change being judged
    bool released_ = false;
};

} // namespace vaz
