// The report engine (frxReport): a loaded template, its data and variables, and the prepared pages.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "report/PreparedReport.h"
#include "report/ReportDataSource.h"
#include "report/ReportTemplate.h"

namespace vaz {

// Lays out a template over its data:
// - bands: report title, page header, column header, data header, master data (one row of the
//   data source per band), group headers and footers (nested in the order of the template,
//   a header's condition starting a new group when its value changes), data footer, column
//   footer, report summary, page footer at the foot of each page;
// - a band that does not fit in what is left of a page goes whole to the next page;
// - memos of a stretched band grow to their text, and the band with them;
// - when a memo shows the total page count, the report is laid out twice.
// Script code in a template is never run.
class ReportEngine {
public:
    ReportEngine();

    // Loads a template file; a missing file is no error and keeps the template loaded before
    // (returns false).
    bool LoadFromFile(const QString& path);
    void LoadFromXml(const QByteArray& xml);
    const ReportTemplate& Template() const { return *template_; }

    // ReportOptions.Name: set from the template when it is loaded, and by the program.
    QString reportName;
    // PrintOptions.Printer and PrintOptions.ShowDialog: read by whoever prints.
    QString printerName;
    bool showPrintDialog = false;

    void SetDataSource(const ReportDataSource* source) { data_ = source; }
    void SetVariableLookup(ReportVariableLookup lookup) { variables_ = std::move(lookup); }
    // The moment the report is made (the Date and Time values); now, unless set.
    void SetStartTime(const QDateTime& when) { start_ = when; }

    // Prepares the report anew. Returns false, with no pages, when the report has a data band
    // and its data source has no rows: a report without data is neither printed nor shown.
    bool PrepareReport();
    const PreparedReport& Prepared() const { return prepared_; }

    // Paper and margins for every page, set in the preview's page set-up; the template's own
    // until then (and again after a template is loaded). Takes effect at the next preparation.
    ReportPageSetup PageSetup() const;
    void SetPageSetup(const ReportPageSetup& setup) { setup_ = setup; }

private:
    std::shared_ptr<ReportTemplate> template_;
    const ReportDataSource* data_ = nullptr;
    ReportVariableLookup variables_;
    QDateTime start_;
    PreparedReport prepared_;
    std::optional<ReportPageSetup> setup_;
};

} // namespace vaz
