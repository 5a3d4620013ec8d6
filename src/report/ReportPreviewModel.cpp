// The preview's page, zoom and find state.
#include "report/ReportPreviewModel.h"

#include <algorithm>
#include <cmath>

namespace vaz {

namespace {

const std::vector<PreparedOutlineEntry> kNoOutline;

// Room left around a page when it is fitted into the view, in screen pixels.
constexpr double kFitMargin = 24;

} // namespace

void ReportPreviewModel::SetReport(const PreparedReport* report) {
    report_ = report;
    current_ = std::clamp(current_, 0, std::max(0, PageCount() - 1));
    if (!findText_.isEmpty()) {
        const QString text = findText_;
        const int keep = current_;
        Find(text);
        current_ = keep; // a new layout does not jump away from the page being read
    }
}

int ReportPreviewModel::PageCount() const { return report_ ? static_cast<int>(report_->pages.size()) : 0; }

bool ReportPreviewModel::GoTo(int page) {
    const int count = PageCount();
    if (count == 0) return false;
    page = std::clamp(page, 0, count - 1);
    if (page == current_) return false;
    current_ = page;
    return true;
}

bool ReportPreviewModel::GoToTyped(const QString& typed) {
    bool ok = false;
    const int number = typed.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > PageCount()) return false;
    return GoTo(number - 1);
}

void ReportPreviewModel::SetPercent(double percent) {
    if (!std::isfinite(percent)) return;
    percent_ = std::clamp(percent, kMinPercent, kMaxPercent);
    mode_ = PreviewZoomMode::Percent;
}

void ReportPreviewModel::ZoomIn(const QSizeF& viewport) {
    const double now = ShownPercent(viewport);
    for (double step : kZoomSteps)
        if (step > now + 0.5) return SetPercent(step);
    SetPercent(kMaxPercent);
}

void ReportPreviewModel::ZoomOut(const QSizeF& viewport) {
    const double now = ShownPercent(viewport);
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now - 0.5) return SetPercent(*it);
    SetPercent(kMinPercent);
}

QSizeF ReportPreviewModel::PageSize(int page) const {
    if (page < 0 || page >= PageCount()) return QSizeF(210 * kReportUnitsPerMm, 297 * kReportUnitsPerMm);
    const PreparedPage& p = report_->pages[static_cast<size_t>(page)];
    return QSizeF(p.widthMm * kReportUnitsPerMm, p.heightMm * kReportUnitsPerMm);
}

double ReportPreviewModel::Scale(const QSizeF& viewport) const {
    if (mode_ == PreviewZoomMode::Percent) return percent_ / 100.0;
    const QSizeF page = PageSize(current_);
    const double byWidth = (viewport.width() - kFitMargin) / page.width();
    double scale = byWidth;
    if (mode_ == PreviewZoomMode::WholePage) scale = std::min(byWidth, (viewport.height() - kFitMargin) / page.height());
    return std::clamp(scale, kMinPercent / 100.0, kMaxPercent / 100.0);
}

int ReportPreviewModel::Find(const QString& text) {
    hits_.clear();
    currentHit_ = -1;
    findText_ = text;
    if (text.isEmpty() || !report_) return 0;
    for (size_t p = 0; p < report_->pages.size(); ++p) {
        const auto& items = report_->pages[p].items;
        for (size_t i = 0; i < items.size(); ++i)
            if (ShowsText(items[i]) && items[i].text.contains(text, Qt::CaseInsensitive))
                hits_.push_back({static_cast<int>(p), static_cast<int>(i), items[i].rect});
    }
    if (hits_.empty()) return 0;
    const auto from = std::find_if(hits_.begin(), hits_.end(), [&](const PreviewFindHit& h) { return h.page >= current_; });
    currentHit_ = from == hits_.end() ? 0 : static_cast<int>(from - hits_.begin());
    MoveToHit();
    return static_cast<int>(hits_.size());
}

bool ReportPreviewModel::FindNext() {
    if (hits_.empty()) return false;
    currentHit_ = (currentHit_ + 1) % static_cast<int>(hits_.size());
    MoveToHit();
    return true;
}

bool ReportPreviewModel::FindPrevious() {
    if (hits_.empty()) return false;
    const int n = static_cast<int>(hits_.size());
    currentHit_ = (currentHit_ - 1 + n) % n;
    MoveToHit();
    return true;
}

void ReportPreviewModel::ClearFind() {
    findText_.clear();
    hits_.clear();
    currentHit_ = -1;
}

std::vector<QRectF> ReportPreviewModel::HitsOn(int page) const {
    std::vector<QRectF> out;
    for (const PreviewFindHit& h : hits_)
        if (h.page == page) out.push_back(h.rect);
    return out;
}

const std::vector<PreparedOutlineEntry>& ReportPreviewModel::Outline() const {
    return report_ ? report_->outline : kNoOutline;
}

void ReportPreviewModel::MoveToHit() {
    if (currentHit_ >= 0) GoTo(hits_[static_cast<size_t>(currentHit_)].page);
}

} // namespace vaz
