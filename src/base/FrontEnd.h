// The window side as the core sees it: boxes, status panels, repaints and the main thread.
#pragma once

#include <functional>
#include <string>

namespace vaz {

// The four kinds of modal box the client shows; each has a single OK button.
enum class BoxKind { Error, Warning, Information, Plain };

// The status bar's four panels, counted from the left.
enum class StatusPanel : int {
    Version = 0,  // "Ver: 9.0"
    Activity = 1, // "Tx" when a frame is sent, "Rx" when a record is taken from a queue
    Help = 2,     // "Para HELP tecle ALT+H" once help text has arrived
    Numbers = 3,  // the terminal's and the printer's numbers
};

// Everything the core asks of the window system goes through this interface, so that the
// protocol and screen logic run in tests without a window. Texts are UTF-8; a '\r' in a box
// text is a line break.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Shows a modal box and returns once the user has acknowledged it. Main thread only.
    virtual void ShowBox(BoxKind kind, const std::string& text) = 0;

    // Sets one status bar panel's text. Unlike the other texts, a panel's text is code page 1252:
    // the numbers panel carries the host's bytes as they came, and our own panel texts are plain
    // ASCII, the same in both. The window converts it. Main thread only.
    virtual void SetStatusPanel(StatusPanel panel, const std::string& cp1252) = 0;

    // Asks the screen to be repainted from the model. Main thread only.
    virtual void RequestRepaint() = 0;

    // Runs pending user-interface events (used while the main thread waits). Main thread only.
    virtual void ProcessEvents() = 0;

    // Queues work to run on the main thread; callable from any thread.
    virtual void PostToMain(std::function<void()> work) = 0;
};

// A front end with no window: boxes and panels go nowhere and posted work runs at once, on the
// caller's thread (benchmarks and fuzz targets, where only the core's bytes matter). Not final:
// a harness may still print the boxes.
class NullFrontEnd : public FrontEnd {
public:
    void ShowBox(BoxKind, const std::string&) override {}
    void SetStatusPanel(StatusPanel, const std::string&) override {}
    void RequestRepaint() override {}
    void ProcessEvents() override {}
    void PostToMain(std::function<void()> work) override { work(); }
};

// Runs one unit of work (a host record, a user event) and turns any exception that escapes it
// into an error box, so that the program goes on with the next record or event.
void RunGuarded(FrontEnd& fe, const std::function<void()>& work);

} // namespace vaz
