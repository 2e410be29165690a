#pragma once
// The Y-range rule shared by the live drawing, the redraw, zoom reset and the replay: the
// layer's extremes with a 10 % headroom on top, a band of at least [-0.05, 0.05], and in
// compressing mode a time axis of at least 20 seconds.
#include "rchart_model.h"

namespace kvr {

// Headroom and the minimum band, applied to FindMinMax's MinY / MaxY in place. A layer
// without points (-1.7e308 as maximum) ends at exactly [-0.05, 0.05].
void ApplyYRangeRule(double& minY, double& maxY);
// The compressing-mode minimum: the X range spans at least 20 seconds.
void ApplyTwentySeconds(double& minX, double& maxX);

struct YRange {
    double low = 0;
    double high = 0;
};

// The Y range a layer gets: automatic from the points strictly within [xLow, xHigh] by
// the rule, or the fixed range whatever the data.
YRange LayerYRange(const RChartModel& chart, int layer, double xLow, double xHigh, bool automatic, double fixedMin,
                   double fixedMax);

// Sets the Y range of one layer for a window that is the whole series (zoom reset and the
// redraw after loading), keeping the chart's X range: automatic from all its samples by the
// rule (RChartModel::SampleExtent: the first and the last sample count, though they lie on
// the window's edges), or the fixed range.
void FitLayerYToSeries(RChartModel& chart, int layer, bool automatic, double fixedMin, double fixedMax);

} // namespace kvr
