// The preview window and the widget that paints one prepared page.
#include "windows/ReportPreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "report/ReportRenderer.h"

namespace vaz {

namespace {

// One page on white paper, at 96 units per inch: 100 %.
class PageView : public QWidget {
public:
    PageView(const PreparedPage& page, QWidget* parent) : QWidget(parent), page_(page) {
        setFixedSize(static_cast<int>(page.widthMm * kReportUnitsPerMm + 0.5),
                     static_cast<int>(page.heightMm * kReportUnitsPerMm + 0.5));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        PaintReportPage(p, page_);
    }

private:
    const PreparedPage& page_;
};

} // namespace

ReportPreview::ReportPreview(const PreparedReport& report, const QString& title, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(title);
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* pages = new QWidget;
    pages->setObjectName(QStringLiteral("pages"));
    auto* column = new QVBoxLayout(pages);
    column->setSpacing(12);
    column->setContentsMargins(12, 12, 12, 12);
    for (const PreparedPage& page : report.pages) {
        column->addWidget(new PageView(page, pages), 0, Qt::AlignHCenter);
        ++pageCount_;
    }
    QPalette grey = pages->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(pages);
    scroll_->setPalette(grey);
    scroll_->setBackgroundRole(QPalette::Window);
    scroll_->setAlignment(Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

} // namespace vaz
