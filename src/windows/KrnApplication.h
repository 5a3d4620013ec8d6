// The application object: catches exceptions that escape an event handler and shows them in a box.
#pragma once

#include <QApplication>

#include "windows/QtFrontEnd.h"

namespace vaz {

// The general error handler: an exception escaping the handling of one event (a click, a timer
// tick, a queued record) is shown in an error box and the program goes on with the next event.
class KrnApplication : public QApplication {
    Q_OBJECT
public:
    KrnApplication(int& argc, char** argv);

    // Where error boxes go: the main window's front end once it exists; until then (and after
    // SetFrontEnd(nullptr)) a front end of our own that shows plain Qt boxes.
    void SetFrontEnd(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }
    FrontEnd& ErrorFrontEnd() { return frontEnd_ != nullptr ? *frontEnd_ : fallback_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QtFrontEnd fallback_;
    FrontEnd* frontEnd_ = nullptr;
};

} // namespace vaz
