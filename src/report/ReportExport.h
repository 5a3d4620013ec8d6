// Exports of a prepared report: PDF, plain text, RTF, an XLSX spreadsheet and dot-matrix text.
#pragma once

#include <QByteArray>
#include <QString>

#include "report/PreparedReport.h"

namespace vaz {

enum class ReportExportFormat { Pdf, Text, Rtf, Xlsx, DotMatrix };

// The text exports lay the pages on a grid of 10 characters to the inch and 6 lines to the
// inch, the pitch of a dot-matrix printer.
inline constexpr double kTextCellWidth = 9.6;   // 1/96 inch
inline constexpr double kTextCellHeight = 16.0;

// The pages' text on the character grid: each memo's lines where the memo stands, aligned as it
// is; pages end with a form feed. UTF-8.
QString ReportAsText(const PreparedReport& report);

// The same grid for a dot-matrix printer (ESC/P): reset, page length, condensed print when a
// line is longer than 80 columns, bold where the template's font is bold, CR LF line ends and a
// form feed after each page. Text in code page 1252, as the host's own print data.
QByteArray ReportAsDotMatrix(const PreparedReport& report);

// Rich text: each band line a paragraph, its memos at tab stops where they stand, with their
// font, size, bold and italics; a page break between pages.
QByteArray ReportAsRtf(const PreparedReport& report, const QString& title);

// One worksheet, one row per band line, one column per position where memos start; a memo that
// shows one number is written as a number with its display format.
bool ExportReportXlsx(const PreparedReport& report, const QString& path, const QString& title);

// Writes `format` to `path`. Returns false when the file cannot be written.
bool ExportReport(const PreparedReport& report, ReportExportFormat format, const QString& path,
                  const QString& title);

// The usual file name ending of each format, without the dot.
QString ReportExportSuffix(ReportExportFormat format);

} // namespace vaz
