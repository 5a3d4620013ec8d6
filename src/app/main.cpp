// Program entry: reads the command line, creates the windows and runs the event loop.
#include <csignal>

#include "station/CommandLine.h"
#include "windows/KrnApplication.h"
#include "windows/TFrmKrn.h"

int main(int argc, char** argv) {
    // A write to a socket the host has closed must fail, not kill the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Before QApplication: it keeps pointers into argv, and the password must leave argv first.
    vaz::CommandLine commandLine(argc, argv);

    vaz::KrnApplication app(argc, argv);
    vaz::TFrmKrn window;
    app.SetFrontEnd(&window.Front());
    window.OwnHelpWindow();

    // The window shows first, so that the user sees the connection being made.
    window.show();
    if (commandLine.ConnectAtStart()) window.ConexaoClick();
    if (commandLine.HasLogin()) {
        commandLine.Pega_comando(window.State().startup);
        commandLine.ForgetLogin();
        // A failed automatic login has been reported by the connect and ends the program.
        if (!window.ConnectAsAutoLogin()) {
            app.SetFrontEnd(nullptr);
            return 1;
        }
    }

    const int result = app.exec();
    app.SetFrontEnd(nullptr);
    return result;
}
