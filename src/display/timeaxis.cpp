#include "timeaxis.h"
#include "core/runtime.h"
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Steps of more years than this, and windows this far from 1899, tick at fixed lengths: no label
// names such years, and the calendar's arithmetic would leave the range of whole numbers.
constexpr double kMaxCalendarYears = 1e6;
constexpr double kMaxCalendarDays = 3.6e9;
// More ticks than any axis has room for: a sign of a step that does not suit the window.
constexpr int kMaxTicks = 100000;
// Days from 1 January 1970 back to the date-times' day 0, 30 December 1899.
constexpr long long kDaysBefore1970 = 25569;

long long FloorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar (year 0 is 1 BC).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const long long era = FloorDiv(y, 400);
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// The year and month of a day counted from 1 January 1970.
void CivilFromDays(long long z, long long& y, unsigned& m)
{
    z += 719468;
    const long long era = FloorDiv(z, 146097);
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = (long long)yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// The first day of month `month`, counted from January of year 0.
double FirstOfMonth(long long month)
{
    const long long y = FloorDiv(month, 12);
    return double(DaysFromCivil(y, unsigned(month - y * 12 + 1), 1) + kDaysBefore1970);
}

} // namespace

TimeAxisStepping TimeAxisStep(double spanDays, int axisPixels, int labelPixels)
{
    constexpr double day = kSecondsPerDay;
    static const double seconds[] = {1,     2,   5,       10,      15,      30,      60,    120,
                                     300,   600, 900,     1800,    3600,    7200,    10800, 21600,
                                     43200, day, 2 * day, 3 * day, 7 * day, 14 * day};
    // Months step from the first of a month; each step with the fewest days it can span, so that
    // the labels keep their gap also across February.
    static const struct {
        int months;
        double shortestDays;
    } monthSteps[] = {{1, 28}, {2, 59}, {3, 90}, {6, 181}};
    if (!std::isfinite(spanDays) || spanDays <= 0) return {};
    const int fit = std::max(1, axisPixels / std::max(1, labelPixels + kTimeLabelGap));
    const double perTick = spanDays * kSecondsPerDay / fit;
    for (double s : seconds)
        if (s >= perTick) return {s / kSecondsPerDay, 0};
    const double perTickDays = perTick / kSecondsPerDay;
    for (const auto& m : monthSteps)
        if (m.shortestDays >= perTickDays) return {m.months * kDaysPerMonth, m.months};
    // Beyond half a year: whole years in steps of 1, 2 and 5 times a power of ten.
    const double perTickYears = perTickDays / 365; // no year is shorter
    if (!std::isfinite(perTickYears)) return {spanDays, 0};
    double years = 1;
    while (years < perTickYears) {
        for (double m : {2.0, 2.5, 2.0}) {
            years *= m;
            if (years >= perTickYears) break;
        }
    }
    if (years > kMaxCalendarYears) return {years * 12 * kDaysPerMonth, 0};
    return {years * 12 * kDaysPerMonth, int(std::lround(years)) * 12};
}

QVector<double> TimeAxisTicks(double low, double high, const TimeAxisStepping& step)
{
    QVector<double> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) return ticks;
    if (step.months > 0 && std::fabs(low) < kMaxCalendarDays && std::fabs(high) < kMaxCalendarDays) {
        // Month by month, since months differ in length.
        long long y = 0;
        unsigned m = 1;
        CivilFromDays((long long)std::floor(low) - kDaysBefore1970, y, m);
        for (long long month = FloorDiv(y * 12 + m - 1, step.months) * step.months; ticks.size() < kMaxTicks;
             month += step.months) {
            ticks.append(FirstOfMonth(month));
            if (ticks.back() >= high) break;
        }
        return ticks;
    }
    if (!(step.days > 0) || !std::isfinite(step.days)) return ticks;
    const double first = std::floor(low / step.days), last = std::ceil(high / step.days);
    if (!(last - first < kMaxTicks)) return ticks;
    for (double i = first; i <= last; ++i) ticks.append(i * step.days);
    return ticks;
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
