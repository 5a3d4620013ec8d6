// Preparing the formatted report and sending it to the printer (as PDF) or to the preview.
#include "windows/ReportOutput.h"

#include "base/Cp1252.h"
#include "report/ReportRenderer.h"
#include "services/RAWPrinting.h"
#include "services/ReportImport.h"
#include "windows/ReportPreview.h"
#include "windows/ReportPrint.h"

namespace vaz {

namespace {

QString FromHost(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

} // namespace

ReportOutput::ReportOutput(const ReportState& reports,
                           std::function<std::optional<std::string>(std::string_view)> variables, QWidget* parent)
    : reports_(reports), variables_(std::move(variables)), parent_(parent) {
    InstallReportFontSubstitutes();
    source_ = std::make_unique<TableDataSource>(reports_.ClientDataSet);
    engine_.SetDataSource(source_.get());
    engine_.SetVariableLookup([this](const QString& name) -> std::optional<QString> {
        if (!variables_) return std::nullopt;
        std::optional<std::string> value = variables_(Utf8ToCp1252(name.toStdString()));
        if (!value) return std::nullopt;
        return FromHost(*value);
    });
}

ReportOutput::~ReportOutput() = default;

void ReportOutput::LoadTemplate(const std::string& path) {
    engine_.LoadFromFile(QString::fromStdString(path));
}

void ReportOutput::Produce(const ReportRequest& request) {
    if (engine_.reportName.trimmed().isEmpty()) engine_.reportName = QString::fromLatin1(kDefaultReportName);
    engine_.printerName = FromHost(request.printerName);
    engine_.showPrintDialog = request.ShowDialog();
    engine_.SetStartTime(QDateTime());
    if (!engine_.PrepareReport()) return; // no data: nothing printed, nothing shown
    if (request.PrintAtOnce()) {
        Print(request);
        return;
    }
    engine_.PrepareReport(); // the preview prepares the report anew
    ReportPreview preview(engine_, engine_.reportName, parent_);
    if (previewHook_) {
        preview.show();
        previewHook_(preview);
        return;
    }
    preview.exec();
}

void ReportOutput::Print(const ReportRequest& request) {
    PrintPreparedReport(engine_.Prepared(), ReportPrintJob{FromHost(request.printerName), engine_.reportName,
                                                           engine_.showPrintDialog},
                        parent_, printDialogHook_);
}

} // namespace vaz
