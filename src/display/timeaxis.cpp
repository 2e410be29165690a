#include "timeaxis.h"
#include "core/runtime.h"
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kLabelGap = 12; // pixels between two labels, so that they read as two

} // namespace

double TimeAxisStep(double spanDays, int axisPixels, int labelPixels)
{
    constexpr double day = kSecondsPerDay;
    static const double seconds[] = {1,        2,        5,        10,       15,       30,      60,
                                     120,      300,      600,      900,      1800,     3600,    7200,
                                     10800,    21600,    43200,    day,      2 * day,  3 * day, 7 * day,
                                     14 * day, 28 * day, 61 * day, 91 * day, 182 * day};
    if (!std::isfinite(spanDays) || spanDays <= 0) return kMinTimeWindow;
    const int fit = std::max(1, axisPixels / std::max(1, labelPixels + kLabelGap));
    const double perTick = spanDays * kSecondsPerDay / fit;
    for (double s : seconds)
        if (s >= perTick) return s / kSecondsPerDay;
    // Beyond half a year: whole years of 365 days in steps of 1, 2 and 5 times a power of ten.
    const double perTickYears = perTick / (365 * kSecondsPerDay);
    if (!std::isfinite(perTickYears)) return spanDays;
    double years = 1;
    while (years < perTickYears) {
        for (double m : {2.0, 2.5, 2.0}) {
            years *= m;
            if (years >= perTickYears) break;
        }
    }
    return years * 365;
}

bool TimeAxisShowsDate(double spanDays)
{
    return spanDays > 1.0;
}

QString TimeAxisLabel(double tick, bool withDate, double stepDays)
{
    if (!std::isfinite(tick) || tick < -693593.0 || tick > 2958465.0) return QString();
    // Ticks of whole days fall at midnight, whose time says nothing.
    if (stepDays >= 1.0) return DateToStr(tick);
    if (!withDate) return TimeToStr(tick);
    return DateToStr(tick) + QLatin1Char('\n') + TimeToStr(tick);
}

} // namespace kvr
