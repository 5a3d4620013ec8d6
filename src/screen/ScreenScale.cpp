// Cell grids for a window size or a zoom, snapped to whole device pixels.
#include "screen/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace vaz {
namespace {

constexpr int kZoomSteps[] = {100, 110, 125, 150, 175, 200, 250, 300, 400};
constexpr int kMaxUnit = 8;

} // namespace

int ClampZoom(int percent) {
    return std::clamp(percent, kZoomMin, kZoomMax);
}

int SnapUnit(double ratio) {
    if (!(ratio > 0)) return 1;
    for (int unit = 1; unit <= kMaxUnit; ++unit) {
        const double device = unit * ratio;
        if (std::abs(device - std::round(device)) < 1e-3) return unit;
    }
    return 1;
}

CellGrid GridOfWidth(int cellWidth, double ratio) {
    cellWidth = std::max(cellWidth, kCellWidth);
    const int unit = SnapUnit(ratio);
    const double scaledTop = static_cast<double>(kGridTop) * cellWidth / kCellWidth;
    const int top = unit * std::max(1, static_cast<int>(std::lround(scaledTop / unit)));
    return {cellWidth, 2 * cellWidth, top};
}

CellGrid GridFitting(int width, int height, double ratio) {
    const int unit = SnapUnit(ratio);
    // The base width snapped as well where it fits (its top may have to grow to a whole device
    // pixel), or else the base grid as it is.
    CellGrid best = GridOfWidth(kCellWidth, ratio);
    if (best.Bottom() > height) best = kBaseGrid;
    // Whole-unit widths above the base, up to what the width allows; the height decides as well.
    for (int w = (kCellWidth / unit + 1) * unit; w * kColumns <= width; w += unit) {
        const CellGrid grid = GridOfWidth(w, ratio);
        if (grid.Bottom() > height) break;
        best = grid;
    }
    return best;
}

CellGrid GridForZoom(int percent, double ratio) {
    const int unit = SnapUnit(ratio);
    const double target = kCellWidth * ClampZoom(percent) / 100.0;
    const int width = unit * static_cast<int>(std::lround(target / unit));
    return GridOfWidth(std::max(width, kCellWidth), ratio);
}

int ZoomIn(int percent, double ratio, int shownCellWidth) {
    const int now = std::max(GridForZoom(percent, ratio).cellWidth, shownCellWidth);
    for (int step : kZoomSteps)
        if (step > percent && GridForZoom(step, ratio).cellWidth > now) return step;
    return percent;
}

int ZoomOut(int percent, double ratio, int shownCellWidth) {
    const int now = shownCellWidth > 0 ? shownCellWidth : GridForZoom(percent, ratio).cellWidth;
    // The largest smaller cells, named by the lowest step that gives them; when none are smaller
    // (a screen too small for the zoom shows the base cells), the zoom still comes down to the
    // lowest step that shows what is on show.
    int width = 0;
    for (int step : kZoomSteps) {
        const int w = GridForZoom(step, ratio).cellWidth;
        if (w < now) width = std::max(width, w);
    }
    const bool smaller = width != 0;
    if (!smaller) width = now;
    for (int step : kZoomSteps)
        if (GridForZoom(step, ratio).cellWidth == width && (smaller || step < percent)) return step;
    return percent;
}

} // namespace vaz
