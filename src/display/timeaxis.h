#pragma once
// The charts' time axis: the tick step that keeps its labels apart at the width the chart
// has, what a label says, and the narrowest window the axis can show.
#include <QString>

namespace kvr {

// The time axis names whole seconds: a narrower window could show no time at all, and so far
// from 1899 the plot cannot even place a window of a few milliseconds.
constexpr double kMinTimeWindow = 1.0 / 86400.0;

// The tick step in days for a window `spanDays` wide drawn over `axisPixels` when each label
// is `labelPixels` wide: the smallest round step (seconds, minutes, hours, days, months, years) that
// leaves a gap between neighbouring labels; at least one second.
double TimeAxisStep(double spanDays, int axisPixels, int labelPixels);

// A window longer than a day names the dates of its ticks, not only their times of day.
bool TimeAxisShowsDate(double spanDays);

// The label of the tick at `tick` (days since 1899) in the program's date and time formats:
// the time of day, or with the date the date over the time; the date alone for steps of whole
// days. Empty outside the years 1 to 9999.
QString TimeAxisLabel(double tick, bool withDate, double stepDays);

} // namespace kvr
