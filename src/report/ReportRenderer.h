// Drawing prepared pages with QPainter: on a printer, into a PDF file, on a preview.
#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include "report/PreparedReport.h"

namespace vaz {

// Windows font names in templates drawn with their metric-compatible Liberation faces.
void InstallReportFontSubstitutes();

// Paints one page; the painter's units must be 1/96 inch from the paper's top left corner.
void PaintReportPage(QPainter& painter, const PreparedPage& page);

// Paints every page on a paged device (a printer or a PDF writer), each page at its own paper
// size. The device must not be painting yet. Returns false when painting could not start.
bool RenderReport(const PreparedReport& report, QPagedPaintDevice& device);

// Writes the report as a PDF file. Returns false when the file cannot be written.
bool ExportReportPdf(const PreparedReport& report, const QString& path, const QString& title = {});

} // namespace vaz
