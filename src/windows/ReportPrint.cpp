// The print dialog's choices turned into a PDF job on the CUPS queue.
#include "windows/ReportPrint.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "base/Cp1252.h"
#include "report/ReportRenderer.h"
#include "services/RAWPrinting.h"

namespace vaz {

namespace {
constexpr const char* kPrintFailed = "Erro ao imprimir o documento.";
}

QByteArray ReportPdfBytes(const PreparedReport& report, const QString& title) {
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

bool PrintPreparedReport(const PreparedReport& report, const ReportPrintJob& job, QWidget* parent,
                         const std::function<bool(QDialog&)>& dialogHook) {
    std::string printer = Utf8ToCp1252(job.printerName.toStdString());
    PreparedReport chosen;
    const PreparedReport* toPrint = &report;
    if (job.showDialog) {
        const int pages = static_cast<int>(report.pages.size());
        QPrinter qprinter(QPrinter::HighResolution);
        if (!job.printerName.isEmpty()) qprinter.setPrinterName(job.printerName);
        qprinter.setDocName(job.title);
        qprinter.setFromTo(1, pages);
        QPrintDialog dialog(&qprinter, parent);
        dialog.setMinMax(1, pages);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        const bool accepted = dialogHook ? dialogHook(dialog) : dialog.exec() == QDialog::Accepted;
        if (!accepted) return false;
        const bool range = qprinter.printRange() == QPrinter::PageRange;
        // The pages and copies go into the document itself: a raw queue passes it on unchanged.
        chosen = SelectPages(report, range ? qprinter.fromPage() : 0, range ? qprinter.toPage() : 0,
                             qprinter.copyCount(), qprinter.collateCopies());
        toPrint = &chosen;
        if (!qprinter.outputFileName().isEmpty()) { // "print to file"
            QFile file(qprinter.outputFileName());
            if (!file.open(QIODevice::WriteOnly) || file.write(ReportPdfBytes(*toPrint, job.title)) < 0)
                throw ERAWPrintError(kPrintFailed);
            return true;
        }
        printer = Utf8ToCp1252(qprinter.printerName().toStdString());
    }
    const QByteArray pdf = ReportPdfBytes(*toPrint, job.title);
    RAWPrinting spooler;
    spooler.OpenRAWPrinter(printer);
    spooler.StartRAWDocument(job.title.toStdString(), "application/pdf");
    spooler.WriteDocumentData(std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
    spooler.EndRAWDocument();
    spooler.CloseRAWPrinter();
    return true;
}

} // namespace vaz
