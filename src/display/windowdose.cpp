#include "windowdose.h"

#include "core/texttable.h"

#include <algorithm>
#include <thread>
#include <vector>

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

// Runs of consecutive rows inside the window. Usually one; more only where rows without a
// time or a clock set back interrupt it. Found once per computation, so the sums over each
// slot need no test per row.
using Runs = std::vector<std::pair<int, int>>;

Runs windowRuns(const RowValueStore& store, int first, int last, std::int64_t low, std::int64_t high)
{
    Runs runs;
    int open = 0;
    for (int r = first; r <= last; ++r) {
        const std::int64_t t = store.SecondsAt(r);
        const bool in = t != RowValueStore::kNoTime && t >= low && t <= high;
        if (in && !open) open = r;
        if (!in && open) {
            runs.emplace_back(open, r - 1);
            open = 0;
        }
    }
    if (open) runs.emplace_back(open, last);
    return runs;
}

// The refs one table feeds, summed in one pass over its rows: each slot's sum still runs
// in row order, and the independent sums keep the processor busy while each waits for its
// previous addition.
struct SlotRef {
    double* dose;
    double* min;
    double* max;
    RowCell cell;
};

// With the number of slots fixed, the inner loop unrolls and the sums run side by side.
template <int N>
void sumRuns(const Runs& runs, int rows, const std::uint8_t* kinds, unsigned accepted, const double* const* values,
             const int* shift, double* dose, double* mn, double* mx)
{
    for (const auto& [first, lastRow] : runs) {
        const int last = std::min(lastRow, rows);
        for (int r = first; r <= last; ++r) {
            const unsigned kb = kinds[r - 1];
            for (int j = 0; j < N; ++j) {
                if (!((accepted >> ((kb >> shift[j]) & 3u)) & 1u)) continue;
                const double v = values[j][r - 1];
                if (v > mx[j]) mx[j] = v;
                if (v < mn[j]) mn[j] = v;
                dose[j] += v;
            }
        }
    }
}

void sumTable(const std::vector<SlotRef>& refs, const RowValueStore& store, QChar sep, const Runs& runs)
{
    const int n = int(refs.size());
    if (n == 0) return;
    const unsigned accepted = RowValueStore::AcceptedKinds(sep);
    if (accepted == 0) {
        for (const SlotRef& s : refs)
            for (const auto& [first, last] : runs)
                for (int r = first; r <= last; ++r) {
                    double v;
                    if (!store.ValueAt(r, s.cell, v, sep)) continue;
                    if (v > *s.max) *s.max = v;
                    if (v < *s.min) *s.min = v;
                    *s.dose += v;
                }
        return;
    }
    double dose[4], mn[4], mx[4];
    const double* values[4];
    int shift[4];
    const std::uint8_t* kinds = nullptr;
    int rows = 0;
    for (int j = 0; j < n; ++j) {
        dose[j] = *refs[std::size_t(j)].dose;
        mn[j] = *refs[std::size_t(j)].min;
        mx[j] = *refs[std::size_t(j)].max;
        const RowValueStore::Column c = store.ColumnOf(refs[std::size_t(j)].cell);
        values[j] = c.values;
        shift[j] = c.shift;
        kinds = c.kinds;
        rows = c.rows;
    }
    switch (n) {
    case 1: sumRuns<1>(runs, rows, kinds, accepted, values, shift, dose, mn, mx); break;
    case 2: sumRuns<2>(runs, rows, kinds, accepted, values, shift, dose, mn, mx); break;
    case 3: sumRuns<3>(runs, rows, kinds, accepted, values, shift, dose, mn, mx); break;
    default: sumRuns<4>(runs, rows, kinds, accepted, values, shift, dose, mn, mx); break;
    }
    for (int j = 0; j < n; ++j) {
        *refs[std::size_t(j)].dose = dose[j];
        *refs[std::size_t(j)].min = mn[j];
        *refs[std::size_t(j)].max = mx[j];
    }
}

SlotRef slotOf(Sensor& s, int k, RowCell cell)
{
    const std::size_t i = std::size_t(k);
    return {&s.Dosis[i], &s.Min[i], &s.Max[i], cell};
}

// Slot 0 of each connected sensor from the sum table; the channels of a connected
// multi-channel sensor from its own table.
constexpr std::size_t kParallelRows = 200000;

void sumSensors(Device& kvr, const RowValueStore& store, QChar sep, const Runs& runs)
{
    std::vector<SlotRef> heads, channels[2];
    Sensor* sensors[2] = {&kvr.Sensor1, &kvr.Sensor2};
    for (int i = 0; i < 2; ++i) {
        Sensor& s = *sensors[i];
        if (!s.connected) continue;
        heads.push_back(slotOf(s, 0, i == 0 ? RowCell::Sum1 : RowCell::Sum2));
        const int n = std::min(s.NumberOfChannels, 4);
        if (n > 1)
            for (int k = 1; k <= n; ++k) channels[i].push_back(slotOf(s, k, ChannelCell(i + 1, k)));
    }
    // The three tables' passes share nothing but read-only columns, so over a long window
    // the channel tables are summed on threads of their own; each sum still runs in row
    // order. Not for a separator only the texts can answer: reading a text touches the
    // table's row cache.
    std::size_t rows = 0;
    for (const auto& [first, last] : runs) rows += std::size_t(last - first + 1);
    const bool parallel = rows >= kParallelRows && RowValueStore::AcceptedKinds(sep) != 0;
    std::vector<std::thread> workers;
    for (const std::vector<SlotRef>* refs : {&channels[0], &channels[1]}) {
        if (refs->empty()) continue;
        if (parallel)
            workers.emplace_back([refs, &store, sep, &runs] { sumTable(*refs, store, sep, runs); });
        else
            sumTable(*refs, store, sep, runs);
    }
    sumTable(heads, store, sep, runs);
    for (std::thread& w : workers) w.join();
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

    sumSensors(kvr, store, sep, windowRuns(store, first, last, lo, hi));
}

QString WindowDoseText(const Sensor& s)
{
    if (!s.ShowSum || !HasDose(s, 0)) return QString();
    return FloatToStrGeneral(s.Dosis[0], 8, 2) + QLatin1Char(' ') + s.DosisEinheit[0];
}

} // namespace kvr
