// A prepared report: pages of positioned drawing items, ready for the printer, a PDF or a preview.
#pragma once

#include <QRectF>
#include <QString>
#include <memory>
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
};

struct PreparedPage {
    double widthMm = 210, heightMm = 297;
    std::vector<PreparedItem> items;
};

struct PreparedReport {
    std::shared_ptr<const ReportTemplate> source; // keeps the objects the items point to
    std::vector<PreparedPage> pages;
};

} // namespace vaz
