#pragma once
// The charts' time axis: the tick step that keeps its labels apart at the width the chart
// has, where its ticks fall, what a label says, and the narrowest window the axis can show.
#include <QString>
#include <QVector>

namespace kvr {

// The time axis names whole seconds: a narrower window could show no time at all, and so far
// from 1899 the plot cannot even place a window of a few milliseconds.
constexpr double kMinTimeWindow = 1.0 / 86400.0;

// The calendar's average month (a year of 365.2425 days), the length a step of months stands for.
constexpr double kDaysPerMonth = 365.2425 / 12;

// Pixels a step leaves between two neighbouring labels at the least, so that they read as two.
constexpr int kTimeLabelGap = 12;

// A tick step: a fixed length up to two weeks; beyond, whole months or years of the calendar,
// whose ticks fall on the first of a month or on 1 January and so lie unequally far apart.
struct TimeAxisStepping {
    double days = kMinTimeWindow; // the step's length in days; a calendar step's average length
    int months = 0;               // a calendar step in months (12 for a year); 0: a fixed step
};

// The tick step for a window `spanDays` wide drawn over `axisPixels` when each label is
// `labelPixels` wide: the smallest round step (seconds, minutes, hours, days, months, years)
// that leaves kTimeLabelGap between neighbouring labels, also between the ticks of the
// shortest months; at least one second.
TimeAxisStepping TimeAxisStep(double spanDays, int axisPixels, int labelPixels);

// The ticks of `step` from the last one at or before `low` to the first one at or after `high`
// (days since 1899). A calendar step counts months from January of year 0: steps of 3 months
// fall on 1 January, April, July and October, steps of 5 years on years that 5 divides.
QVector<double> TimeAxisTicks(double low, double high, const TimeAxisStepping& step);

// A window longer than a day names the dates of its ticks, not only their times of day.
bool TimeAxisShowsDate(double spanDays);

// The label of the tick at `tick` (days since 1899) in the program's date and time formats:
// the time of day, or with the date the date over the time; the date alone for steps of whole
// days. Empty outside the years 1 to 9999.
QString TimeAxisLabel(double tick, bool withDate, double stepDays);

} // namespace kvr
