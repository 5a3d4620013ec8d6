// Printing a prepared report on a CUPS queue as PDF, through the print dialog or straight away.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "report/PreparedReport.h"

class QWidget;

namespace vaz {

struct ReportPrintJob {
    QString printerName; // the queue; empty: the default printer
    QString title;       // the job's name and the PDF's title
    bool showDialog = true;
};

// Shows the print dialog (answered by `dialogHook` when one is given: it returns whether the
// user printed) and sends the pages and copies it asks for to the chosen queue, or to the file
// it names. Returns false when the user cancelled; raises ERAWPrintError when printing failed.
bool PrintPreparedReport(const PreparedReport& report, const ReportPrintJob& job, QWidget* parent,
                         const std::function<bool(QDialog&)>& dialogHook = {});

// The report as PDF bytes (raises ERAWPrintError when it cannot be drawn).
QByteArray ReportPdfBytes(const PreparedReport& report, const QString& title);

} // namespace vaz
