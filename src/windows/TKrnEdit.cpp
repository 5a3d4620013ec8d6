// The input field control: geometry over its cells, the cell font, '*' display and the typing limit.
#include "windows/TKrnEdit.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QValidator>

#include "link/Cp1252.h"

namespace vaz {

// The maximum length limits what the user adds, never what the program sets: QLineEdit's own
// limit would also cut a formatted "1.234" in a field of four to "1.23". A text the program made
// longer may still be shortened by the user; it only cannot grow past the limit. Every kind of
// user input (keys, paste, input methods, drops) passes through the validator.
class TKrnEdit::TypingLimit : public QValidator {
public:
    explicit TypingLimit(TKrnEdit& edit) : QValidator(&edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        const int length = static_cast<int>(input.size());
        // The text under judgement is already in the control, so the length before the change
        // is the one the control recorded.
        return length > edit_.MaxLength() && length > edit_.lastLength_ ? Invalid : Acceptable;
    }

private:
    TKrnEdit& edit_;
};

namespace {

// One character per cell: the advance must be exactly the cell's width, or a field's text would
// drift off its cells. Full hinting rounds the advance to whole pixels where the rasteriser
// allows it; letter spacing takes up whatever is left.
QFont MakeCellFont(bool bold) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13); // the 10 points of a 96-dpi display, fixed whatever the display's dpi
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QString run(10, QLatin1Char('0'));
    const qreal advance = QFontMetricsF(font).horizontalAdvance(run) / run.size();
    if (advance != kCellWidth) font.setLetterSpacing(QFont::AbsoluteSpacing, kCellWidth - advance);
    return font;
}

} // namespace

QFont TKrnEdit::CellFont(bool bold) {
    static const QFont regular = MakeCellFont(false);
    static const QFont boldFont = MakeCellFont(true);
    return bold ? boldFont : regular;
}

TKrnEdit::TKrnEdit(const FieldControlParams& params, QWidget* parent) : QLineEdit(parent), params_(params) {
    setObjectName(QStringLiteral("Campo%1").arg(params.number));
    setEnabled(true);
    setFrame(false);
    // QLineEdit keeps a fixed 2-pixel margin on each side of the text; negative text margins take
    // them back, so that the first character sits on the field's first cell, and give the caret
    // its pixel after the last cell: a text filling every cell must not scroll sideways.
    setTextMargins(-2, 0, -3, 0);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 0px; margin: 0px; "
                                 "lineedit-password-character: 42; }"));
    setFont(CellFont(false));
    const PixelRect r = CellSpanRect(params.row, params.column, params.widthCells);
    setGeometry(r.x, r.y, r.width, kHeight);
    if (params.hidden) setEchoMode(QLineEdit::Password);
    limit_ = new TypingLimit(*this);
    setValidator(limit_);
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

TKrnEdit::~TKrnEdit() = default;

void TKrnEdit::SetText(const std::string& cp1252) {
    const QString text = QString::fromStdString(Cp1252ToUtf8(cp1252));
    // Recorded first: the validator judges the program's text too, and must let it through.
    lastLength_ = static_cast<int>(text.size());
    setText(text);
}

std::string TKrnEdit::Text() const {
    return Utf8ToCp1252(text().toStdString());
}

void TKrnEdit::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // QLineEdit selects everything only when the focus comes from the keyboard.
    selectAll();
}

void TKrnEdit::Attach(FieldEvents events) {
    if (!released_) events_ = std::move(events);
}

std::optional<CellPosition> TKrnEdit::FirstCell() const {
    return CellAt(x(), y());
}

// The control may be inside one of its own handlers: it stops reporting, gives the focus up
// without handing it to another field (hiding a focused widget would focus the next one and run
// that field's entry), and goes when the event loop next comes round.
void TKrnEdit::Release() {
    released_ = true;
    events_ = {};
    if (hasFocus()) clearFocus();
    hide();
    deleteLater();
}

// Focus moves caused by the window being activated or deactivated, or by a pop-up, are not the
// user moving between fields.
bool TKrnEdit::FieldFocusReason(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void TKrnEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (FieldFocusReason(event->reason())) Report(events_.Entrada);
}

void TKrnEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (FieldFocusReason(event->reason())) Report(events_.Saida);
}

void TKrnEdit::TextChanged() {
    lastLength_ = static_cast<int>(text().size());
    Report(events_.Change);
}

// A handler may release this control (a record handled while it runs clears the screen), which
// empties events_: the handler runs from a copy.
void TKrnEdit::Report(const std::function<void(int)>& handler) {
    const std::function<void(int)> copy = handler;
    if (copy) copy(params_.number);
}

} // namespace vaz
