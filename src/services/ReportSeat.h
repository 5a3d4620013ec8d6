// What the text report commands ask of the window: the progress panel and the report viewer.
#pragma once

#include <string>

namespace vaz {

// The window side of the text report commands. Main thread only; texts are UTF-8.
class ReportSeat {
public:
    virtual ~ReportSeat() = default;
    // Shows the main window's message panel pn_msg with this text. The host waits for each
    // acknowledgement, so the event loop runs between blocks and paints every count; forcing a
    // paint inside the record would only slow the capture down.
    virtual void ShowProgress(const std::string& text) = 0;
    virtual void HideProgress() = 0;
    // Opens a new, non-modal report viewer on the capture file at capturePath. The viewer loads
    // the pages itself; the call returns once it is shown.
    virtual void OpenViewer(const std::string& capturePath) = 0;
};

class NullReportSeat final : public ReportSeat {
public:
    void ShowProgress(const std::string&) override {}
    void HideProgress() override {}
    void OpenViewer(const std::string&) override {}
};

} // namespace vaz
