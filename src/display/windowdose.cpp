#include "windowdose.h"

#include "core/texttable.h"

#include <algorithm>
#include <array>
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

void sumTable(const std::vector<SlotRef>& refs, const RowValueStore& store, const Runs& runs)
{
    const int n = int(refs.size());
    if (n == 0) return;
    const unsigned accepted = RowValueStore::NumberKinds();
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

// The cells the dose takes from each row, one list per table: slot 0 of each connected
// sensor from the sum table; the channels (slots 1..N) of a connected multi-channel sensor
// from its own table.
struct DoseCell {
    int sensor; // 0 or 1
    int slot;
    RowCell cell;
};
using DoseCells = std::array<std::vector<DoseCell>, 3>;

DoseCells doseCells(const Device& kvr)
{
    DoseCells d;
    const Sensor* sensors[2] = {&kvr.Sensor1, &kvr.Sensor2};
    for (int i = 0; i < 2; ++i) {
        const Sensor& s = *sensors[i];
        if (!s.connected) continue;
        d[0].push_back({i, 0, i == 0 ? RowCell::Sum1 : RowCell::Sum2});
        const int n = std::min(s.NumberOfChannels, 4);
        if (n > 1)
            for (int k = 1; k <= n; ++k) d[std::size_t(i + 1)].push_back({i, k, ChannelCell(i + 1, k)});
    }
    return d;
}

constexpr std::size_t kParallelRows = 200000;

void sumSensors(Device& kvr, const RowValueStore& store, const Runs& runs)
{
    std::array<std::vector<SlotRef>, 3> refs;
    Sensor* sensors[2] = {&kvr.Sensor1, &kvr.Sensor2};
    const DoseCells cells = doseCells(kvr);
    for (std::size_t t = 0; t < 3; ++t)
        for (const DoseCell& c : cells[t]) refs[t].push_back(slotOf(*sensors[c.sensor], c.slot, c.cell));
    // The three tables' passes share nothing but read-only columns, so over a long window
    // the channel tables are summed on threads of their own; each sum still runs in row
    // order.
    std::size_t rows = 0;
    for (const auto& [first, last] : runs) rows += std::size_t(last - first + 1);
    const bool parallel = rows >= kParallelRows;
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < 3; ++t) {
        const std::vector<SlotRef>& table = refs[t];
        if (table.empty()) continue;
        if (parallel)
            workers.emplace_back([&table, &store, &runs] { sumTable(table, store, runs); });
        else
            sumTable(table, store, runs);
    }
    sumTable(refs[0], store, runs);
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

    sumSensors(kvr, store, windowRuns(store, first, last, lo, hi));
}

long long UnreadableDoseCells(const Device& kvr, const RowValueStore& store)
{
    const int rows = store.RowCount();
    const unsigned accepted = RowValueStore::NumberKinds();
    long long bad = 0;
    for (const std::vector<DoseCell>& table : doseCells(kvr))
        for (const DoseCell& cell : table) {
            const RowValueStore::Column c = store.ColumnOf(cell.cell);
            for (int r = 1; r <= rows; ++r) {
                if (store.SecondsAt(r) == RowValueStore::kNoTime) continue;
                // A channel table shorter than the sum table lacks the cell altogether.
                bad += !c.Converts(r, accepted);
            }
        }
    return bad;
}

long long RowsWithoutTime(const RowValueStore& store)
{
    const int n = store.RowCount();
    long long rows = 0;
    for (int r = 1; r <= n; ++r) rows += store.SecondsAt(r) == RowValueStore::kNoTime;
    return rows;
}

QString LeftOutOfDoseMessage(long long cells, long long rows)
{
    if (cells == 0 && rows == 0) return {};
    const QString values = IntToStr(cells)
        + (cells == 1 ? QStringLiteral(" value of this file is not a number")
                      : QStringLiteral(" values of this file are not numbers"));
    // "of this file" once: after the values when there are any.
    const QString ofFile = cells ? QString() : QStringLiteral(" of this file");
    const QString dated = IntToStr(rows)
        + (rows == 1 ? QStringLiteral(" row") + ofFile + QStringLiteral(" has no readable date and time")
                     : QStringLiteral(" rows") + ofFile + QStringLiteral(" have no readable date and time"));
    const QString what = cells && rows ? values + QStringLiteral(", and ") + dated : cells ? values : dated;
    const bool one = (cells + rows) == 1;
    return what
        + (one ? QStringLiteral(". The dose, minimum and maximum leave it out.")
               : QStringLiteral(". The dose, minimum and maximum leave them out."));
}

QString WindowDoseText(const Sensor& s)
{
    if (!s.ShowSum || !HasDose(s, 0)) return QString();
    return FloatToStrGeneral(s.Dosis[0], 8, 2) + QLatin1Char(' ') + s.DosisEinheit[0];
}

} // namespace kvr
