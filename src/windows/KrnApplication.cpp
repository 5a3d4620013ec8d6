// The application object and its general error handler.
#include "windows/KrnApplication.h"

namespace vaz {

KrnApplication::KrnApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KrnApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunGuarded(ErrorFrontEnd(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace vaz
