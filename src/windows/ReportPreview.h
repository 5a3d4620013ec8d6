// The first report preview: the prepared pages at 100 %, one under the other, in a modal maximised window.
#pragma once

#include <QDialog>

#include "report/PreparedReport.h"

class QScrollArea;

namespace vaz {

// Closing it (its close box or Esc) ends the command that opened it. While it is open the
// records that arrive wait in their queue: it runs inside the handling of one record.
class ReportPreview : public QDialog {
public:
    ReportPreview(const PreparedReport& report, const QString& title, QWidget* parent = nullptr);
    int PageCount() const { return pageCount_; }
    QScrollArea* Pages() const { return scroll_; }

private:
    QScrollArea* scroll_ = nullptr;
    int pageCount_ = 0;
};

} // namespace vaz
