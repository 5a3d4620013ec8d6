// The main window's side of text reports: the progress panel, the open viewers and FechaRelato.
#include "windows/QtReportSeat.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "base/FrontEnd.h"
#include "windows/TFrmRelato.h"

namespace vaz {

QtReportSeat::QtReportSeat(ReportSeatParts parts) : parts_(parts) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { FocusChanged(); });
}

QtReportSeat::~QtReportSeat() = default;

void QtReportSeat::ShowProgress(const std::string& text) {
    parts_.pn_msg.setText(QString::fromStdString(text));
    parts_.pn_msg.show();
}

void QtReportSeat::HideProgress() {
    parts_.pn_msg.hide();
}

void QtReportSeat::OpenViewer(const std::string& capturePath) {
    auto* viewer =
        new TFrmRelato(&parts_.owner, capturePath, parts_.frontEnd, parts_.printer(), parts_.printerOpen());
    viewer->SetOnFecha([this](TFrmRelato* v) { FechaRelato(v); });
    if (onViewerCreated) onViewerCreated(*viewer);
    viewers_.emplace_back(viewer);
    viewer->FormShow();
    viewer->showNormal();
    viewer->raise();
    viewer->activateWindow();
}

void QtReportSeat::FechaRelato(TFrmRelato* viewer) {
    viewers_.erase(
        std::remove_if(viewers_.begin(), viewers_.end(),
                       [viewer](const QPointer<TFrmRelato>& v) { return v.isNull() || v == viewer; }),
        viewers_.end());
    viewer->hide();
    viewer->deleteLater();
    parts_.frontEnd.RequestRepaint();
}

std::vector<TFrmRelato*> QtReportSeat::Viewers() const {
    std::vector<TFrmRelato*> open;
    for (const auto& v : viewers_)
        if (!v.isNull()) open.push_back(v.data());
    return open;
}

TFrmRelato* QtReportSeat::CurrentViewer() const {
    for (auto it = viewers_.rbegin(); it != viewers_.rend(); ++it)
        if (!it->isNull()) return it->data();
    return nullptr;
}

// The activation settles in several steps (the old window loses it, the new one gets it), so
// the decision waits until the event loop has delivered them.
void QtReportSeat::FocusChanged() {
    if (pullPosted_ || viewers_.empty()) return;
    pullPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        pullPosted_ = false;
        PullFocus();
    });
}

void QtReportSeat::PullFocus() {
    TFrmRelato* target = nullptr;
    for (TFrmRelato* v : Viewers())
        if (v->isVisible() && v->Report().PullsFocus()) target = v;
    if (target == nullptr) return;
    if (QApplication::activeModalWidget() != nullptr) return;
    QWidget* active = QApplication::activeWindow();
    // Another program has the activation, or the user went to one of the viewers.
    if (active == nullptr || qobject_cast<TFrmRelato*>(active) != nullptr) return;
    target->raise();
    target->activateWindow();
}

} // namespace vaz
