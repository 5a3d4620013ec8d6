// A prepared report: pages of positioned drawing items, ready for the printer, a PDF or a preview.
#pragma once

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "report/ReportTemplate.h"

namespace vaz {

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
};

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
