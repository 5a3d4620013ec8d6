// The keyboard's seat in the main window: the beep, the hidden ed_tx control and the help window.
#pragma once

#include <QPointer>
#include <functional>

#include "fields/KeyboardSeat.h"

class QWidget;

namespace vaz {

class TFrmHelp;

class QtKeyboardSeat final : public KeyboardSeat {
public:
    // edTx: the main window's small edit control that takes the focus during a transmission.
    // help: the help window, which the main window learns after it is built (may give nullptr).
    QtKeyboardSeat(QWidget& edTx, std::function<TFrmHelp*()> help);

    void Beep() override;
    void LeaveFields() override;
    void EndLeaveFields() override;
    bool ShowHelp(std::function<void()> formClose) override;
    void WaitForEvents() override;

private:
    QPointer<QWidget> edTx_;
    std::function<TFrmHelp*()> help_;
};

} // namespace vaz
