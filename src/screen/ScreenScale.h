// How large the cells are drawn: the grid that fits a window, the zoom steps, and whole device pixels.
#pragma once

#include "screen/CellGeometry.h"

namespace vaz {

// The zoom the profile keeps (key Zoom, percent): 100 is the base 8 x 16 cell.
inline constexpr int kZoomDefault = 100;
inline constexpr int kZoomMin = 100;
inline constexpr int kZoomMax = 400;

// A profile value outside kZoomMin..kZoomMax is brought to the nearest end of it.
int ClampZoom(int percent);

// The smallest number of logical pixels that spans a whole number of device pixels at device
// pixel ratio `ratio` (4 at 1.25, 2 at 1.5, 1 at 1 and 2). Cell sizes are multiples of it, so every
// cell edge lies on a device pixel and text is never drawn across half pixels. A ratio with no
// such number up to 8 gives 1: the cells then snap to logical pixels only.
int SnapUnit(double ratio);

// The grid of cells cellWidth wide (at least the base width): twice as high as wide, one pixel
// (grown with the cells, rounded to the snap unit) below the top. At ratio 1 the base width gives
// exactly the base grid; at 1.25 its top is 4 pixels, the nearest that ends on a device pixel.
CellGrid GridOfWidth(int cellWidth, double ratio);

// The largest grid that fits an area of width x height logical pixels, its cells a multiple of
// the snap unit; never smaller than the base grid (the window keeps at least its room).
CellGrid GridFitting(int width, int height, double ratio);

// The grid a zoom asks for: cells of about 8 x zoom / 100 pixels, snapped.
CellGrid GridForZoom(int percent, double ratio);

// The next zoom step up or down that changes the cells at this ratio (the steps run 100, 110,
// 125, 150, 175, 200, 250, 300, 400); the zoom itself when there is none. `shownCellWidth`, when
// given, is the width of the cells on show, which a window resized by hand makes larger or
// smaller than the zoom's: the step goes from what the user sees.
int ZoomIn(int percent, double ratio, int shownCellWidth = 0);
int ZoomOut(int percent, double ratio, int shownCellWidth = 0);

} // namespace vaz
