// The input field control: geometry over its cells, the cell font, '*' display and the typing limit.
#include "windows/TKrnEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QKeyEvent>
#include <QPointer>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QValidator>

#include <algorithm>
#include <map>
#include <tuple>

#include "fields/KeyCodes.h"
#include "base/Cp1252.h"
#include "windows/ScreenKeys.h"

namespace vaz {

// Every kind of user input (keys, paste, input methods, drops, middle-click) passes through the
// validator, so text that comes without a key press meets the same rules as typing:
// - the maximum length limits what the user adds, never what the program sets: QLineEdit's own
//   limit would also cut a formatted "1.234" in a field of four to "1.23". A text the program
//   made longer may still be shortened by the user; it only cannot grow past the limit;
// - only characters code page 1252 holds, since that is all the host can receive;
// - what the field's kind accepts (the keyboard logic's TextInput, told whether an input method
//   composed the text).
// Whatever is refused beeps, as a refused key does.
class TKrnEdit::TypingLimit : public QValidator {
public:
    explicit TypingLimit(TKrnEdit& edit) : QValidator(&edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        if (edit_.settingText_) return Acceptable;
        // The text under judgement is already in the control, so the text before the change is
        // the one the control recorded.
        const QString& before = edit_.before_;
        const std::string utf8 = input.toStdString();
        const std::string bytes = Utf8ToCp1252(utf8);
        if ((input.size() > edit_.MaxLength() && input.size() > before.size()) || Cp1252ToUtf8(bytes) != utf8) {
            QApplication::beep();
            return Invalid;
        }
        // The handler beeps for what it refuses.
        const auto textInput = edit_.events_.TextInput;
        if (textInput && !textInput(edit_.params_.number, Utf8ToCp1252(before.toStdString()), bytes, edit_.composing_))
            return Invalid;
        return Acceptable;
    }

private:
    TKrnEdit& edit_;
};

namespace {

// The font's size in the base cell: the 10 points of a 96-dpi display, fixed whatever the
// display's dpi. Larger cells take a size grown in proportion.
constexpr int kBaseFontPixels = 13;

// One character per cell: the advance must be exactly the cell's width, or a field's text would
// drift off its cells. Full hinting rounds the advance to whole pixels where the rasteriser
// allows it; letter spacing takes up whatever is left. A size whose lines would be higher than
// the cell is made smaller until they fit.
QFont MakeCellFont(bool bold, const CellGrid& grid) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    int pixels = std::max(1, (kBaseFontPixels * grid.cellWidth + kCellWidth / 2) / kCellWidth);
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > grid.cellHeight)
        font.setPixelSize(--pixels);
    const QString run(10, QLatin1Char('0'));
    const qreal advance = QFontMetricsF(font).horizontalAdvance(run) / run.size();
    if (advance != grid.cellWidth) font.setLetterSpacing(QFont::AbsoluteSpacing, grid.cellWidth - advance);
    return font;
}

} // namespace

QFont TKrnEdit::CellFont(bool bold, const CellGrid& grid) {
    // Made once per cell size: a zoom goes back and forth between a handful of them.
    static std::map<std::tuple<bool, int, int>, QFont> made;
    const auto key = std::make_tuple(bold, grid.cellWidth, grid.cellHeight);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, MakeCellFont(bold, grid)).first;
    return it->second;
}

TKrnEdit::TKrnEdit(const FieldControlParams& params, QWidget* parent, const CellGrid& grid)
    : QLineEdit(parent), params_(params), grid_(grid) {
    setEnabled(true);
    setFrame(false);
    // QLineEdit keeps a fixed 2-pixel margin on each side of the text; negative text margins take
    // them back, so that the first character sits on the field's first cell, and give the caret
    // its pixel after the last cell: a text filling every cell must not scroll sideways.
    setTextMargins(-2, 0, -3, 0);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; padding: 0px; margin: 0px; "
                                 "lineedit-password-character: 42; }"));
    setFont(CellFont(false, grid_));
    limit_ = new TypingLimit(*this);
    Place(params);
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

TKrnEdit::~TKrnEdit() = default;

// What differs from one field to the next.
void TKrnEdit::Place(const FieldControlParams& params) {
    params_ = params;
    setObjectName(QStringLiteral("Campo%1").arg(params.number));
    const PixelRect r = grid_.Span(params.row, params.column, params.widthCells);
    setGeometry(r.x, r.y, r.width, HeightIn(grid_));
    setEchoMode(params.hidden ? QLineEdit::Password : QLineEdit::Normal);
    setValidator(limit_);
}

void TKrnEdit::ApplyGrid(const CellGrid& grid) {
    if (grid == grid_) return;
    grid_ = grid;
    setFont(CellFont(false, grid_));
    const PixelRect r = grid_.Span(params_.row, params_.column, params_.widthCells);
    setGeometry(r.x, r.y, r.width, HeightIn(grid_));
}

void TKrnEdit::Reuse(const FieldControlParams& params) {
    released_ = false;
    entered_ = false;
    events_ = {};
    Place(params);
    // setText also empties the undo history; the validator lets the program's text through.
    SetText(std::string());
    setModified(false);
    setEnabled(true);
    setReadOnly(false);
}

void TKrnEdit::SetText(const std::string& cp1252) {
    const QString text = QString::fromStdString(Cp1252ToUtf8(cp1252));
    // The validator judges the program's text too, and must let it through: a text it refused
    // would leave the control "invalid", and QLineEdit would stop refusing bad typing after it.
    settingText_ = true;
    setText(text);
    settingText_ = false;
    before_ = text;
}

// Typed as the user's typing is: through the validator, over the selection.
void TKrnEdit::TypeText(const std::string& cp1252) {
    insert(QString::fromStdString(Cp1252ToUtf8(cp1252)));
}

void TKrnEdit::PasteFrom(QClipboard::Mode mode) {
    const auto paste = events_.Paste;
    if (!paste || isReadOnly()) return;
    paste(params_.number, QGuiApplication::clipboard()->text(mode).toStdString());
}

// The field's menu is a line edit's, with its paste typing the clipboard as Shift+Insert does.
void TKrnEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The paste item is known by the shortcut its text shows (the menu's items have no names).
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (!action->text().endsWith(QLatin1Char('\t') + shortcut)) continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        action->disconnect();
        connect(action, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

// The X11 middle-button paste goes the same way.
void TKrnEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        PasteFrom(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

std::string TKrnEdit::Text() const {
    return Utf8ToCp1252(text().toStdString());
}

// In a window that is not active (a host record arrived while the user was in another window),
// setFocus sends no focus events, and the window's later activation is not a move between
// fields: the field left and the field entered hear of the move now.
void TKrnEdit::SetFocus() {
    const bool active = isActiveWindow();
    auto* previous = qobject_cast<TKrnEdit*>(window()->focusWidget());
    setFocus(Qt::OtherFocusReason);
    if (!active && previous != this) {
        if (previous != nullptr && previous->entered_) {
            previous->entered_ = false;
            previous->Report(previous->events_.Saida);
        }
        if (!entered_) {
            entered_ = true;
            Report(events_.Entrada);
        }
    }
    // QLineEdit selects everything only when the focus comes from the keyboard.
    selectAll();
}

void TKrnEdit::Attach(FieldEvents events) {
    if (!released_) events_ = std::move(events);
}

// Counted on the base grid from the field's place, so that it does not depend on the zoom.
std::optional<CellPosition> TKrnEdit::FirstCell() const {
    const PixelRect r = CellRect(params_.row, params_.column);
    return FieldCellAt(r.x, r.y);
}

TextSelection TKrnEdit::Selection() const {
    if (!hasSelectedText()) return {cursorPosition(), cursorPosition()};
    return {selectionStart(), selectionEnd()};
}

// The control may be inside one of its own handlers: it stops reporting, gives the focus up
// without handing it to another field (hiding a focused widget would focus the next one and run
// that field's entry), and goes when the event loop next comes round.
void TKrnEdit::Release() {
    released_ = true;
    ++generation_;
    events_ = {};
    if (hasFocus()) clearFocus();
    hide();
    if (recycle_)
        recycle_(this);
    else
        deleteLater();
}

// Focus moves caused by the window being activated or deactivated, or by a pop-up, are not the
// user moving between fields.
bool TKrnEdit::FieldFocusReason(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Entrada runs before QLineEdit's own handling, so that a numeric field's editing text is in
// place when a keyboard focus reason selects the whole text.
void TKrnEdit::focusInEvent(QFocusEvent* event) {
    if (FieldFocusReason(event->reason())) {
        entered_ = true;
        Report(events_.Entrada);
    }
    QLineEdit::focusInEvent(event);
}

void TKrnEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!FieldFocusReason(event->reason())) return;
    entered_ = false;
    Report(events_.Saida);
}

void TKrnEdit::TextChanged() {
    before_ = text();
    Report(events_.Change);
}

int TKrnEdit::KeyCode(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return kKeyCodeF1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes as upper-case ASCII and the digits
    switch (qtKey) {
    case Qt::Key_Up: return kKeyCodeUp;
    case Qt::Key_Down: return kKeyCodeDown;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Escape: return kKeyEsc;
    case Qt::Key_Backspace: return kKeyBackspace;
    default: return 0;
    }
}

std::optional<uint8_t> TKrnEdit::TypedCharacter(const QKeyEvent& event) {
    const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Escape: return kKeyEsc;
    case Qt::Key_Backspace: return ctrl ? uint8_t{127} : kKeyBackspace;
    default: break;
    }
    if (ctrl && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return static_cast<uint8_t>(event.key() - Qt::Key_A + 1);
    // Ctrl with any other key types nothing: Ctrl+'+' is not a '+' (which may transmit the
    // screen). Ctrl+Alt is AltGr, which does type.
    if (ctrl && !(event.modifiers() & Qt::AltModifier)) return std::nullopt;
    const QString text = event.text();
    if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return std::nullopt;
    const std::string utf8 = text.toStdString();
    const std::string bytes = Utf8ToCp1252(utf8);
    if (bytes.size() != 1 || Cp1252ToUtf8(bytes) != utf8) return uint8_t{0};
    return static_cast<uint8_t>(bytes[0]);
}

// A thin forwarder: the keyboard logic decides; an accepted key is typed by QLineEdit itself
// (with the character the logic chose: '.' is typed as ',' in a numeric field).
void TKrnEdit::keyPressEvent(QKeyEvent* event) {
    // Alt+H opens the help on its release; no Alt combination types anything. Ctrl+Alt is
    // AltGr on some keyboards, which does type.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    // Copying takes the field's selection as a line edit does (nothing from a hidden field) and
    // is no key of the field's: nothing is typed, nothing judged, nothing beeps.
    const ScreenKey screenKey = ScreenKeyOf(*event);
    if (screenKey == ScreenKey::Copy) {
        copy();
        event->accept();
        return;
    }
    // Pasting types the clipboard's characters one by one under the field's rules.
    if (screenKey == ScreenKey::Paste) {
        event->accept();
        PasteFrom(QClipboard::Clipboard);
        return;
    }
    const std::optional<uint8_t> typed = TypedCharacter(*event);
    // QLineEdit would still type a keypad key's character with Ctrl held (Ctrl+'*' on the keypad).
    if (!typed && (mods & Qt::ControlModifier) && !event->text().isEmpty() && event->text()[0].isPrint()) {
        event->accept();
        return;
    }
    const auto tecla = events_.Tecla;
    if (!typed || !tecla) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (*typed == 0) {
        QApplication::beep();
        return;
    }
    // The handler may end this control's life (a transmission failure shows a box, and records
    // are handled meanwhile), or hand the control to a field of the next screen: then the key
    // belongs to neither, and nothing of the control is touched after that.
    QPointer<TKrnEdit> alive(this);
    const uint64_t generation = generation_;
    const uint8_t key = tecla(params_.number, *typed, event->isAutoRepeat());
    if (alive.isNull() || generation_ != generation || key == 0) return;
    if (key == *typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = QString::fromStdString(Cp1252ToUtf8(std::string(1, static_cast<char>(key))));
    QKeyEvent changed(event->type(), key == ',' ? Qt::Key_Comma : event->key(), event->modifiers(), text,
                      event->isAutoRepeat(), event->count());
    QLineEdit::keyPressEvent(&changed);
}

// Text an input method commits (a dead key and a letter, a compose sequence) reaches the field
// without a key press: the validator is told it was composed, so that it counts as typed.
void TKrnEdit::inputMethodEvent(QInputMethodEvent* event) {
    composing_ = !event->commitString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    composing_ = false;
}

// Alt+H waits in the handler until the help window closes, serving host records meanwhile: this
// control may be gone when it returns, so nothing of it is touched after the call.
void TKrnEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    event->accept();
    const auto teclaUp = events_.Tecla_Up;
    if (!teclaUp) return;
    unsigned shift = kShiftNone;
    if (event->modifiers() & Qt::ShiftModifier) shift |= kShiftShift;
    if (event->modifiers() & Qt::AltModifier) shift |= kShiftAlt;
    if (event->modifiers() & Qt::ControlModifier) shift |= kShiftCtrl;
    teclaUp(params_.number, KeyCode(event->key()), shift, event->isAutoRepeat());
}

// A handler may release this control (a record handled while it runs clears the screen), which
// empties events_: the handler runs from a copy.
void TKrnEdit::Report(const std::function<void(int)>& handler) {
    const std::function<void(int)> copy = handler;
    if (copy) copy(params_.number);
}

} // namespace vaz
