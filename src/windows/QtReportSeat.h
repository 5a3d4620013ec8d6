// The main window's side of text reports: the progress panel, the open viewers and FechaRelato.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "services/ReportSeat.h"

class QLabel;
class QWidget;

namespace vaz {

class FrontEnd;
class RAWPrinting;
class TFrmRelato;

// What a viewer needs from the main window when it opens.
struct ReportSeatParts {
    QWidget& owner;     // the main window: viewers are transient for it
    QLabel& pn_msg;     // the message panel over the screen
    FrontEnd& frontEnd; // boxes, and the repaint after a viewer closes
    std::function<RAWPrinting&()> printer;
    std::function<bool()> printerOpen; // PrinterOpen, read when a viewer opens
};

// Keeps the open viewers, newest last; the newest is the main form's current viewer.
//
// While a viewer is open it pulls the focus back whenever another window of the program takes
// it: the current viewer is raised and activated again. The pull never takes the focus from a
// modal window of the program (a message box, the grid, a preview, the save dialog), which a
// record handled meanwhile may open and which must get the typing; it leaves the user free to go
// from one viewer to another; and a viewer whose close box was pressed no longer pulls.
class QtReportSeat final : public QObject, public ReportSeat {
public:
    explicit QtReportSeat(ReportSeatParts parts);
    ~QtReportSeat() override;

    void ShowProgress(const std::string& text) override;
    void HideProgress() override;
    void OpenViewer(const std::string& capturePath) override;

    // The viewer's close hook: disposes of that viewer once its close handling has returned,
    // and repaints the screen it covered.
    void FechaRelato(TFrmRelato* viewer);

    // The open viewers, oldest first.
    std::vector<TFrmRelato*> Viewers() const;
    TFrmRelato* CurrentViewer() const;

    // Tests replace the viewers' save dialog before a viewer opens.
    std::function<void(TFrmRelato&)> onViewerCreated;

private:
    void FocusChanged();
    void PullFocus();

    ReportSeatParts parts_;
    std::vector<QPointer<TFrmRelato>> viewers_;
    bool pullPosted_ = false;
};

} // namespace vaz
