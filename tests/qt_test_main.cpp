// main() for window and integration tests: the program's own application object on the offscreen
// platform, then GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "windows/KrnApplication.h"

namespace {

// An exception that escapes an event handler would otherwise wait on a modal box that nobody can
// press: make it a failure of the running test instead. Tests of the handler itself install
// their own front end.
class FailOnErrorBox : public vaz::FrontEnd {
public:
    void ShowBox(vaz::BoxKind, const std::string& text) override {
        ADD_FAILURE() << "an event handler let an exception escape: " << text;
    }
    void SetStatusPanel(vaz::StatusPanel, const std::string&) override {}
    void RequestRepaint() override {}
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    void PostToMain(std::function<void()> work) override {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    vaz::KrnApplication app(argc, argv);
    FailOnErrorBox failOnErrorBox;
    app.SetFrontEnd(&failOnErrorBox);
    const int result = RUN_ALL_TESTS();
    app.SetFrontEnd(nullptr);
    return result;
}
