// A prepared report: pages of positioned drawing items, ready for the printer, a PDF or a preview.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "report/ReportTemplate.h"

namespace vaz {

// A chart's points as the data gave them.
struct PreparedChartSeries {
    ReportChartType type = ReportChartType::Bar;
    QString title;
    QColor color; // invalid: the palette's
    std::vector<QString> labels;
    std::vector<double> values;
};
struct PreparedChart {
    std::vector<PreparedChartSeries> series;
};

// What a cell of a cross-tab is, for its look.
enum class PreparedCell : uint8_t { None, Header, Value, Total };

// One object placed on a page. Style comes from the template's object; the item keeps only what
// differs from one placement to the next.
struct PreparedItem {
    const ReportObject* object = nullptr;
    QRectF rect;       // on the page, in 1/96 inch from the paper's top left corner
    QString text;      // memo: the text shown; barcode: the data encoded
    bool checked = false;
    // A memo that shows one numeric expression and nothing else: its value, for the exports that
    // keep numbers as numbers.
    std::optional<double> number;
    std::shared_ptr<const PreparedChart> chart; // chart: its series
    PreparedCell cell = PreparedCell::None;     // cross-tab: one item per cell
    QString html;                               // rich text: its styled text (`text` holds it plain)
};

// Items whose text the preview searches and the text exports carry.
inline bool ShowsText(const PreparedItem& item) {
    if (!item.object || item.text.trimmed().isEmpty()) return false;
    const ReportObjectKind k = item.object->kind;
    return k == ReportObjectKind::Memo || k == ReportObjectKind::CrossTab || k == ReportObjectKind::RichText;
}

struct PreparedPage {
    double widthMm = 210, heightMm = 297;
    std::vector<PreparedItem> items;
};

// A group header as the preview's outline lists it: its text and where it was printed.
struct PreparedOutlineEntry {
    QString text;
    int page = 0;   // from 0
    double y = 0;   // the band's top on its page, 1/96 inch
    int level = 0;  // 0 for the outermost group
};

struct PreparedReport {
    std::shared_ptr<const ReportTemplate> source; // keeps the objects the items point to
    std::vector<PreparedPage> pages;
    std::vector<PreparedOutlineEntry> outline;    // in the order printed
};

} // namespace vaz
