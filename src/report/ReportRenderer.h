// Drawing prepared pages with QPainter: on a printer, into a PDF file, on a preview.
#pragma once

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include "report/PreparedReport.h"

namespace vaz {

// Windows font names in templates drawn with their metric-compatible Liberation faces.
void InstallReportFontSubstitutes();

// Paints one page; the painter's units must be 1/96 inch from the paper's top left corner.
void PaintReportPage(QPainter& painter, const PreparedPage& page);

// One page on white paper as the preview shows it: `scale` screen pixels per 1/96 inch, drawn
// at `devicePixelRatio` device pixels per screen pixel, so text and lines stay sharp at any zoom
// and on dense screens. The image carries its device pixel ratio.
QImage RenderPageImage(const PreparedPage& page, double scale, double devicePixelRatio = 1.0);

// Paints every page on a paged device (a printer or a PDF writer), each page at its own paper
// size. The device must not be painting yet. Returns false when painting could not start.
bool RenderReport(const PreparedReport& report, QPagedPaintDevice& device);

// The pages `from` to `to` (from 1; 0 or out of range: the first or the last page), `copies`
// times over: the whole range once per copy when `collate`, else each page `copies` times.
PreparedReport SelectPages(const PreparedReport& all, int from, int to, int copies, bool collate = true);

// Writes the report as a PDF file. Returns false when the file cannot be written.
bool ExportReportPdf(const PreparedReport& report, const QString& path, const QString& title = {});

} // namespace vaz
