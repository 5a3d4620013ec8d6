// The help window and its Enter-to-close text.
#include "windows/TFrmHelp.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace vaz {
namespace {

constexpr int kWidth = 603;
constexpr int kHeight = 422;
constexpr int kBevel = 4;

QFont HelpFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

void CentreOnScreen(QWidget& w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - w.rect().center());
}

} // namespace

TFrmHelp::TFrmHelp(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    // The help window never keeps the program alive on its own: closing the main window ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kWidth, kHeight);

    Panel1_ = new QFrame(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    // The bevel is of the "space" kind: a flat band of the panel's own colour round the text,
    // no light or shadow edge. The layout's margins below make the band.
    Panel1_->setFrameStyle(QFrame::NoFrame);
    Panel1_->setAutoFillBackground(true);

    mm_help_ = new QPlainTextEdit(Panel1_);
    mm_help_->setObjectName(QStringLiteral("mm_help"));
    mm_help_->setReadOnly(true);
    mm_help_->setFont(HelpFont());
    mm_help_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mm_help_->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(255, 255, 193); }"));
    mm_help_->installEventFilter(this);

    auto* panelLayout = new QVBoxLayout(Panel1_);
    panelLayout->setContentsMargins(kBevel, kBevel, kBevel, kBevel);
    panelLayout->addWidget(mm_help_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1_);

    CentreOnScreen(*this);
}

void TFrmHelp::ShowAndFocus() {
    show();
    raise();
    activateWindow();
    mm_help_->setFocus(Qt::OtherFocusReason);
}

bool TFrmHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mm_help_ && event->type() == QEvent::KeyPress)
        return mm_helpKeyPress(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool TFrmHelp::mm_helpKeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    close();
    return true;
}

void TFrmHelp::closeEvent(QCloseEvent* event) {
    event->accept();
    if (onClose_) onClose_();
}

} // namespace vaz
