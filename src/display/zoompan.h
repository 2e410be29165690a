#pragma once
// Examining the charts with the mouse: the zoom handler's hand-over of the time window to
// the other charts, the middle-button drag, the cursor's time and read-out, and the reset of
// every chart to the whole series. Plain functions over the chart models, so that the main
// window's handlers stay glue and the arithmetic is tested without a widget.
#include "livecharts.h"
#include "core/records.h"
#include "core/runtime.h"
#include <array>
#include <functional>

namespace kvr {

class TextTable;

// The four charts, in the order in which a zoom hands its window on.
enum class ChartId { RChart1 = 0, MultiChart1 = 1, MultiChart2 = 2, ChannelRChart = 3 };

RChartModel& ChartModel(LiveCharts& c, ChartId id);

// The other three charts, in the order they take the zoomed chart's time window.
std::array<ChartId, 3> ZoomFollowers(ChartId zoomed);

// The zoom handler's chart work (the caller runs Integral afterwards): the other charts get
// this chart's X range on layer 1 and keep their Y; this chart fits its own Y, automatic
// (3 % margin) or fixed from the settings dialog. Only ranges change, and nothing here
// calls back into a handler, so keeping the charts in step cannot recurse.
void ZoomPanCharts(LiveCharts& c, ChartId zoomed, const ChartOptions& o);

// One step of the middle-button drag: d = x - panStartX, every layer's time axis moves by
// -d, so the time grabbed at the press stays under the mouse. Only the time axis moves:
// each layer keeps its own Y range (the temperature layers never take the irradiance one).
void PanStep(RChartModel& chart, double x, double panStartX);

// The time window of the whole series: the earliest to the latest row time of the tables
// (a clock set back during a recording puts rows before the first one), widened to
// StartTime and Zeit, the first and the current sample, which a recording takes to the
// millisecond. Without rows, [StartTime, Zeit]; a StartTime of 0 (no time base yet) is no
// sample and does not widen the rows' window.
struct TimeWindow {
    TDateTime low = 0;
    TDateTime high = 0;
};
TimeWindow WholeSeries(const RowValueStore& rows, TDateTime StartTime, TDateTime Zeit);

// "Reset Zoom": every chart back to the whole series, [StartTime, Zeit] as WholeSeries gives
// it; the sum chart's value layers to the range of all their samples, its temperature scale
// to 0 .. 80; each connected sensor's channels and the all-channels chart ranged by the
// Y-range rule over all their samples, or fixed. Painting of the four charts is suspended
// throughout and allowed again at the end, in the same order. The caller runs Integral
// before painting resumes (see ResetZoomGuard).
void ResetZoomCharts(LiveCharts& c, const Device& KVR, const ChartOptions& o, TDateTime StartTime, TDateTime Zeit);

// Suspends painting of the four charts for the lifetime of the guard, and allows it again
// in chart order also when a step in between throws.
class ResetZoomGuard {
public:
    explicit ResetZoomGuard(LiveCharts& c);
    ~ResetZoomGuard();
    ResetZoomGuard(const ResetZoomGuard&) = delete;
    ResetZoomGuard& operator=(const ResetZoomGuard&) = delete;

private:
    LiveCharts& m_c;
};

// The cursor at chart X: its time of day as "HH:MM:SS" (milliseconds dropped, not rounded),
// that time of day as a date-time with date part 0, and the full date-time in whole seconds
// that the row lookup compares with the rows' date-times.
struct CursorPoint {
    QString text;
    TDateTime timeOfDay = 0;
    TDateTime second = 0;
};
CursorPoint CursorAt(double x);

// The sum chart's read-out at row r (1-based; past the last row the cell is empty): the
// Sum table's value cell, a blank and the sensor's unit, for each sensor showing its sum.
struct SumReadout {
    bool row1 = false, row2 = false;
    QString text1, text2;
};
SumReadout SumCursorReadout(const TextTable& RL, int row, const Device& KVR);

// A channel chart's read-out into one sensor: for i = 1 .. its channel count (at most 4),
// Wert[i] := channel i's irradiance at the cursor row. `cell` gives that value, or false
// when the cell does not convert (past the last row, an empty or foreign-format cell); such
// a channel keeps its value, so a cursor over an empty or odd table never ends the move in
// an error.
using CellValue = std::function<bool(int channel, double& out)>;
void ChannelCursorReadout(Sensor& s, const CellValue& cell);

} // namespace kvr
