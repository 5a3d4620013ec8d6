// The keyboard's seat in the main window.
#include "windows/QtKeyboardSeat.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include "windows/TFrmHelp.h"

namespace vaz {

QtKeyboardSeat::QtKeyboardSeat(QWidget& edTx, std::function<TFrmHelp*()> help) : edTx_(&edTx), help_(std::move(help)) {}

void QtKeyboardSeat::Beep() {
    QApplication::beep();
}

void QtKeyboardSeat::LeaveFields() {
    if (edTx_.isNull()) return;
    edTx_->show();
    edTx_->setFocus(Qt::OtherFocusReason);
}

// Hiding the focused ed_tx would hand the focus to the next widget, a field, and run its entry:
// the focus is given up first.
void QtKeyboardSeat::EndLeaveFields() {
    if (edTx_.isNull()) return;
    edTx_->clearFocus();
    edTx_->hide();
}

bool QtKeyboardSeat::ShowHelp(std::function<void()> formClose) {
    TFrmHelp* help = help_ ? help_() : nullptr;
    if (help == nullptr) return false;
    help->SetOnClose(std::move(formClose));
    help->ShowAndFocus();
    return true;
}

void QtKeyboardSeat::WaitForEvents() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace vaz
