#include "windowdose.h"

#include "core/texttable.h"

#include <algorithm>

namespace kvr {

namespace {

void resetSensor(Sensor& s)
{
    for (int k = 0; k < kSlots; ++k) {
        s.Dosis[std::size_t(k)] = 0;
        s.Min[std::size_t(k)] = kDoseMinReset;
        s.Max[std::size_t(k)] = kDoseMaxReset;
    }
}

void sumSlot(Sensor& s, int slot, RowCell cell, const RowValueStore& store, QChar sep, int first, int last,
             std::int64_t low, std::int64_t high)
{
    const std::size_t k = std::size_t(slot);
    double dose = s.Dosis[k], mn = s.Min[k], mx = s.Max[k];
    store.ForEachValue(cell, sep, first, last, [&](int row, double v) {
        const std::int64_t t = store.SecondsAt(row);
        if (t == RowValueStore::kNoTime || t < low || t > high) return;
        if (v > mx) mx = v;
        if (v < mn) mn = v;
        dose += v;
    });
    s.Dosis[k] = dose;
    s.Min[k] = mn;
    s.Max[k] = mx;
}

void sumSensor(Sensor& s, int sensor, const RowValueStore& store, QChar sep, int first, int last,
               std::int64_t low, std::int64_t high)
{
    if (!s.connected) return;
    sumSlot(s, 0, sensor == 1 ? RowCell::Sum1 : RowCell::Sum2, store, sep, first, last, low, high);
    const int n = std::min(s.NumberOfChannels, 4);
    if (n > 1)
        for (int k = 1; k <= n; ++k)
            sumSlot(s, k, ChannelCell(sensor, k), store, sep, first, last, low, high);
}

} // namespace

void Integral(Device& kvr, const RowValueStore& store, const TextTable& RL, TDateTime low, TDateTime high)
{
    if (high < low) std::swap(low, high);
    const std::int64_t lo = RowValueStore::ToSeconds(low);
    const std::int64_t hi = RowValueStore::ToSeconds(high);
    resetSensor(kvr.Sensor1);
    resetSensor(kvr.Sensor2);

    const auto [first, last] = store.WindowRows(lo, hi);
    const QString head = RL.Cell(3, first);
    TFormatSettings& fs = FormatSettings();
    if (head.contains(QLatin1Char('.'))) fs.DecimalSeparator = QLatin1Char('.');
    if (head.contains(QLatin1Char(','))) fs.DecimalSeparator = QLatin1Char(',');
    const QChar sep = fs.DecimalSeparator;

    sumSensor(kvr.Sensor1, 1, store, sep, first, last, lo, hi);
    sumSensor(kvr.Sensor2, 2, store, sep, first, last, lo, hi);
}

QString WindowDoseText(const Sensor& s)
{
    if (!s.ShowSum) return QString();
    return FloatToStrGeneral(s.Dosis[0], 8, 2) + QLatin1Char(' ') + s.DosisEinheit[0];
}

} // namespace kvr
