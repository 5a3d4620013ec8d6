// What the report preview shows and where: the current page, the zoom and the text found.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "report/PreparedReport.h"

namespace vaz {

enum class PreviewZoomMode { Percent, PageWidth, WholePage };

// A place where the searched text was found: the item that shows it, on its page.
struct PreviewFindHit {
    int page = 0;    // from 0
    int item = 0;    // index in the page's items
    QRectF rect;     // the item's rectangle, 1/96 inch on the page
};

// The preview's state, kept apart from its window so it can be driven without one. Pages are
// numbered from 0 here; the window shows them from 1.
class ReportPreviewModel {
public:
    // Zoom steps the buttons and Ctrl+wheel move through, in percent.
    static constexpr double kZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 800};
    static constexpr double kMinPercent = 10, kMaxPercent = 800;

    explicit ReportPreviewModel(const PreparedReport* report = nullptr) { SetReport(report); }

    // A new preparation (after a page set-up): the current page is kept where it still exists,
    // a search is run again on the new pages.
    void SetReport(const PreparedReport* report);
    const PreparedReport* Report() const { return report_; }
    int PageCount() const;

    // Navigation. Each returns whether the current page changed.
    int CurrentPage() const { return current_; }
    bool GoTo(int page);
    bool First() { return GoTo(0); }
    bool Prior() { return GoTo(current_ - 1); }
    bool Next() { return GoTo(current_ + 1); }
    bool Last() { return GoTo(PageCount() - 1); }
    // The page number the user typed (from 1); false, nothing changed, for text that is no page.
    bool GoToTyped(const QString& typed);
    bool CanGoBack() const { return current_ > 0; }
    bool CanGoForward() const { return current_ + 1 < PageCount(); }

    // Zoom. Scale() is screen pixels (device independent) per 1/96 inch of paper for a view of
    // `viewport` pixels; 1.0 at 100 %.
    PreviewZoomMode ZoomMode() const { return mode_; }
    double Percent() const { return percent_; }
    void SetPercent(double percent);
    void SetZoomMode(PreviewZoomMode mode) { mode_ = mode; }
    // The next step up or down from the zoom now shown in `viewport` (fit modes become percent).
    void ZoomIn(const QSizeF& viewport);
    void ZoomOut(const QSizeF& viewport);
    double Scale(const QSizeF& viewport) const;
    // The paper of a page in 1/96 inch.
    QSizeF PageSize(int page) const;

    // Find: the items whose text holds `text` (case ignored, as typed otherwise), in page order.
    // The current hit becomes the first one on or after the current page. Returns the hit count.
    int Find(const QString& text);
    bool FindNext();     // to the next hit, round to the first after the last; false without hits
    bool FindPrevious(); // to the previous hit, round to the last before the first
    void ClearFind();
    const QString& FindText() const { return findText_; }
    const std::vector<PreviewFindHit>& Hits() const { return hits_; }
    int CurrentHit() const { return currentHit_; } // -1: none
    std::vector<QRectF> HitsOn(int page) const;

    const std::vector<PreparedOutlineEntry>& Outline() const;

private:
    void MoveToHit();
    double ShownPercent(const QSizeF& viewport) const { return Scale(viewport) * 100.0; }

    const PreparedReport* report_ = nullptr;
    int current_ = 0;
    PreviewZoomMode mode_ = PreviewZoomMode::Percent;
    double percent_ = 100;
    QString findText_;
    std::vector<PreviewFindHit> hits_;
    int currentHit_ = -1;
};

} // namespace vaz
