/*
 * Applies the shared Y-range rule and the 20-second X minimum, taking a layer's extremes from
 * FindMinMax for a window or from SampleExtent for the whole series.
 */
#include "yrange.h"
#include <cmath>

namespace kvr {

void ApplyYRangeRule(double& minY, double& maxY)
{
    // The 1e300 bound skips the empty-layer sentinel, infinities and NaN, which get no headroom; a
    // maximum of 2 becomes 2.2.
    if (std::fabs(maxY) < 1e300) maxY *= 1.1;
    if (maxY < 0.05 || std::isnan(maxY)) maxY = 0.05;
    // Only lowers the minimum: 3 becomes -0.05, while -1 stays.
    if (minY > -0.05 || std::isnan(minY)) minY = -0.05;
}

void ApplyTwentySeconds(double& minX, double& maxX)
{
    // TDateTime counts days, so the difference times 86400 gives seconds.
    const double span = (maxX - minX) * 86400.0;
    if (span < 20.0 || std::isnan(span)) maxX = minX + 20.0 / 86400.0;
}

YRange LayerYRange(const RChartModel& chart, int layer, double xLow, double xHigh, bool automatic, double fixedMin,
                   double fixedMax)
{
    if (!automatic) return {fixedMin, fixedMax};
    MinMax mm = chart.FindMinMax(layer, xLow, -kNoLimit, xHigh, kNoLimit);
    ApplyYRangeRule(mm.MinY, mm.MaxY);
    return {mm.MinY, mm.MaxY};
}

void FitLayerYToSeries(RChartModel& chart, int layer, bool automatic, double fixedMin, double fixedMax)
{
    YRange y{fixedMin, fixedMax};
    if (automatic) {
        MinMax mm = chart.SampleExtent(layer);
        ApplyYRangeRule(mm.MinY, mm.MaxY);
        y = {mm.MinY, mm.MaxY};
    }
    chart.SetRange(layer, chart.RangeLow(ScaleId::Scale1X), y.low, chart.RangeHigh(ScaleId::Scale1X), y.high);
}

} // namespace kvr
