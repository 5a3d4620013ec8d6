// The report engine at command 6's service: loads the template, prepares, prints or previews.
#pragma once

#include <QWidget>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/ReportEngine.h"
#include "services/FormattedReport.h"

namespace vaz {

class RAWPrinting;

// frxReport and its settings, owned by the main window. Main thread only.
class ReportOutput : public ReportMaker {
public:
    // `variables` answers frxReportGetValue; `parent` owns the dialogs.
    ReportOutput(const ReportState& reports, std::function<std::optional<std::string>(std::string_view)> variables,
                 QWidget* parent);
    ~ReportOutput() override;

    void LoadTemplate(const std::string& path) override;
    // Names the report "KRN Report" when its template names none, sets the printer and the
    // dialog switch, prepares it, and prints it or shows the preview. A report without data is
    // neither printed nor shown.
    void Produce(const ReportRequest& request) override;

    ReportEngine& Engine() { return engine_; }
    // Tests see the preview instead of waiting on it: called with the open preview, which the
    // hook closes.
    void SetPreviewHook(std::function<void(QDialog&)> hook) { previewHook_ = std::move(hook); }
    // The same for the print dialog: the hook answers whether the user printed.
    void SetPrintDialogHook(std::function<bool(QDialog&)> hook) { printDialogHook_ = std::move(hook); }

private:
    void Print(const ReportRequest& request);

    const ReportState& reports_;
    std::function<std::optional<std::string>(std::string_view)> variables_;
    QWidget* parent_;
    ReportEngine engine_;
    std::unique_ptr<ReportDataSource> source_;
    std::function<void(QDialog&)> previewHook_;
    std::function<bool(QDialog&)> printDialogHook_;
};

} // namespace vaz
