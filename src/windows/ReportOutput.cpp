// Preparing the formatted report and sending it to the printer (as PDF) or to the preview.
#include "windows/ReportOutput.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "base/Cp1252.h"
#include "report/ReportRenderer.h"
#include "services/RAWPrinting.h"
#include "services/ReportImport.h"
#include "windows/ReportPreview.h"

namespace vaz {

namespace {

constexpr const char* kPrintFailed = "Erro ao imprimir o documento.";

QString FromHost(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// The pages the print dialog asked for, `copies` times over.
PreparedReport Selected(const PreparedReport& all, int from, int to, int copies) {
    PreparedReport out;
    out.source = all.source;
    const int last = static_cast<int>(all.pages.size());
    if (from <= 0) from = 1;
    if (to <= 0 || to > last) to = last;
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (int p = from; p <= to; ++p) out.pages.push_back(all.pages[p - 1]);
    return out;
}

QByteArray PdfOf(const PreparedReport& report, const QString& title) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("vazavovu"));
        if (!RenderReport(report, writer)) throw ERAWPrintError(kPrintFailed);
    }
    return pdf;
}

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
    ReportPreview preview(engine_.Prepared(), engine_.reportName, parent_);
    if (previewHook_) {
        preview.show();
        previewHook_(preview);
        return;
    }
    preview.exec();
}

void ReportOutput::Print(const ReportRequest& request) {
    const PreparedReport& prepared = engine_.Prepared();
    std::string printer = request.printerName;
    PreparedReport chosen;
    const PreparedReport* toPrint = &prepared;
    if (engine_.showPrintDialog) {
        QPrinter qprinter(QPrinter::HighResolution);
        if (!printer.empty()) qprinter.setPrinterName(FromHost(printer));
        qprinter.setDocName(engine_.reportName);
        qprinter.setFromTo(1, static_cast<int>(prepared.pages.size()));
        QPrintDialog dialog(&qprinter, parent_);
        dialog.setMinMax(1, static_cast<int>(prepared.pages.size()));
        const bool accepted = printDialogHook_ ? printDialogHook_(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted) return;
        const bool range = qprinter.printRange() == QPrinter::PageRange;
        chosen = Selected(prepared, range ? qprinter.fromPage() : 0, range ? qprinter.toPage() : 0, qprinter.copyCount());
        toPrint = &chosen;
        if (!qprinter.outputFileName().isEmpty()) { // "print to file"
            QFile file(qprinter.outputFileName());
            if (!file.open(QIODevice::WriteOnly) || file.write(PdfOf(*toPrint, engine_.reportName)) < 0)
                throw ERAWPrintError(kPrintFailed);
            return;
        }
        printer = Utf8ToCp1252(qprinter.printerName().toStdString());
    }
    const QByteArray pdf = PdfOf(*toPrint, engine_.reportName);
    RAWPrinting spooler;
    spooler.OpenRAWPrinter(printer);
    spooler.StartRAWDocument(engine_.reportName.toStdString(), "application/pdf");
    spooler.WriteDocumentData(std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
    spooler.EndRAWDocument();
    spooler.CloseRAWPrinter();
}

} // namespace vaz
