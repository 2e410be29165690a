#include "redraw.h"

#include "core/texttable.h"
#include "two_threads.h"
#include "yrange.h"
#include "zoompan.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace kvr {

namespace {

constexpr ScaleId kY[] = {ScaleId::Scale1X, ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y,
                          ScaleId::Scale4Y};

int channels(const Sensor& s)
{
    return std::clamp(s.NumberOfChannels, 1, 4);
}

// A layer over the whole series: X [start, end], Y by the rule over all its samples or the
// fixed range.
void rangeLayer(RChartModel& c, int layer, TDateTime start, TDateTime end, bool automatic, double lo, double hi)
{
    c.SetRange(layer, start, c.YLow(layer), end, c.YHigh(layer));
    FitLayerYToSeries(c, layer, automatic, lo, hi);
}

// One cell of every drawn row, as the replay reads it: the value where the cell converts,
// 0 where it does not, and the rows where it converts when not all of them do.
struct ReplayColumn {
    std::shared_ptr<PointArray> y;
    std::shared_ptr<RowList> good; // null: every row converts
};

// The columns of one replay, each converted once however many charts draw it.
class ReplayColumns {
public:
    // Each cell read under the separator it carries, as the dose reads it.
    ReplayColumns(const RowValueStore& values, const std::vector<int>& rows) : m_values(values), m_rows(rows) {}

    const ReplayColumn& Of(RowCell c)
    {
        ReplayColumn& col = m_cols[std::size_t(c)];
        if (col.y) return col;
        const std::size_t n = m_rows.size();
        col.y = std::make_shared<PointArray>(n);
        double* y = col.y->data();
        RowList good;
        bool all = true;
        const RowValueStore::Column raw = m_values.ColumnOf(c);
        const unsigned accepted = RowValueStore::NumberKinds();
        for (std::size_t j = 0; j < n; ++j) {
            const int r = m_rows[j];
            const bool ok = raw.Converts(r, accepted);
            y[j] = ok ? raw.values[r - 1] : 0.0;
            if (!ok && all) {
                // The first cell that does not convert: list the rows before it.
                all = false;
                good.reserve(n);
                for (std::size_t i = 0; i < j; ++i) good.push_back(std::uint32_t(i));
            } else if (ok && !all) {
                good.push_back(std::uint32_t(j));
            }
        }
        if (!all) col.good = std::make_shared<RowList>(std::move(good));
        return col;
    }

    // Converts the columns of these cells (repeats allowed) on two threads.
    void Prepare(std::vector<RowCell> cells)
    {
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        // Each column writes only its own entry; the store is only read.
        RunOnTwoThreads(cells.size(), [&](std::size_t i) { Of(cells[i]); });
    }

    // The temperature trace: a cell that does not convert repeats the last good value.
    std::shared_ptr<PointArray> Held(RowCell c, double& last)
    {
        const ReplayColumn& col = Of(c);
        if (!col.good) {
            if (!col.y->empty()) last = col.y->back();
            return col.y;
        }
        auto y = std::make_shared<PointArray>(col.y->size());
        std::size_t next = 0;
        for (std::size_t j = 0; j < y->size(); ++j) {
            if (next < col.good->size() && (*col.good)[next] == j) {
                last = (*col.y)[j];
                ++next;
            }
            (*y)[j] = last;
        }
        return y;
    }

private:
    const RowValueStore& m_values;
    const std::vector<int>& m_rows;
    std::array<ReplayColumn, 12> m_cols;
};

} // namespace

void ReplayTables(LiveCharts& c, ChartBook& b, const Device& KVR, const ChartOptions& o, const TextTable& RL,
                  const RowValueStore& values)
{
    b.Save1 = b.Save2 = 0;
    b.TempSave1 = b.TempSave2 = 0;
    for (RChartModel* m : {&c.RChart1, &c.MultiChart1, &c.MultiChart2, &c.ChannelRChart}) m->ClearGraf();

    values.Sync();
    const int rows = values.RowCount();
    int first = 1;
    while (first <= rows && values.SecondsAt(first) == RowValueStore::kNoTime) ++first;
    if (first <= rows) {
        values.RowDateTime(first, b.Zeit);
        const QString temp = RL.Cell(7, first);
        TFormatSettings& fs = FormatSettings();
        if (temp.contains(QLatin1Char('.'))) fs.DecimalSeparator = QLatin1Char('.');
        if (temp.contains(QLatin1Char(','))) fs.DecimalSeparator = QLatin1Char(',');
    }
    b.StartTime = b.Zeit;
    b.OldDateTime = b.Zeit;

    // The rows drawn (those with a time) and their times, shared by every trace.
    std::vector<int> drawn;
    auto x = std::make_shared<PointArray>();
    {
        std::size_t n = 0;
        for (int r = first; r <= rows; ++r) n += values.SecondsAt(r) != RowValueStore::kNoTime;
        drawn.reserve(n);
        x->reserve(n);
        for (int r = first; r <= rows; ++r) {
            const std::int64_t sec = values.SecondsAt(r);
            if (sec == RowValueStore::kNoTime) continue;
            drawn.push_back(r);
            x->push_back(RowValueStore::FromSeconds(sec));
        }
    }
    if (drawn.empty()) return;
    b.Zeit = x->back();
    b.OldDateTime = b.Zeit;

    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;

    // What each chart draws, trace by trace in the order each row draws them.
    enum class Fill { Held, Zero, Skip, None };
    struct Spec {
        int layer;
        TColor color;
        int width;
        TPenStyle pen;
        RowCell cell;
        Fill fill;
        double* save; // the trace's previous value, left as its last one
    };
    struct Chart {
        RChartModel* model;
        std::vector<Spec> specs;
        bool sensorChart; // replayed as the sensor and all-channels charts are
    };
    std::vector<Chart> charts;
    {
        // Sum chart: temperatures (a cell that does not convert repeats the last good value),
        // then the head values (drawn as 0 where they do not convert).
        Chart sum{&c.RChart1, {}, false};
        if (s1.connected) {
            sum.specs.push_back({3, clBlue, 1, psDot, RowCell::Temp1, Fill::Held, &b.TempSave1});
            if (s2.connected) sum.specs.push_back({4, clNavy, 1, psDot, RowCell::Temp2, Fill::Held, &b.TempSave2});
        } else if (s2.connected) {
            sum.specs.push_back({3, clBlue, 1, psDot, RowCell::Temp2, Fill::Held, &b.TempSave1});
        } else {
            // Without a sensor the trace stays at 0.
            sum.specs.push_back({3, clBlue, 1, psDot, RowCell::Temp1, Fill::None, &b.TempSave1});
        }
        if (s1.ShowSum) sum.specs.push_back({1, clBlue, 2, psSolid, RowCell::Sum1, Fill::Zero, &b.Save1});
        if (s2.ShowSum) sum.specs.push_back({2, clNavy, 2, psSolid, RowCell::Sum2, Fill::Zero, &b.Save2});
        charts.push_back(std::move(sum));
    }
    auto channel = [](int layer, TColor color, RowCell cell, double& save) {
        return Spec{layer, color, 2, psSolid, cell, Fill::Skip, &save};
    };
    if (o.AllChannelsInUse()) {
        // Sensor 1's channels (or its head value) first, then sensor 2's; four layers at most.
        Chart all{&c.ChannelRChart, {}, true};
        const int n1 = channels(s1), n2 = channels(s2);
        if (n1 > 1) {
            for (int i = 1; i <= n1; ++i)
                all.specs.push_back(
                    channel(i, o.Multi1_Color[std::size_t(i)], ChannelCell(1, i), b.SaveChannel[std::size_t(i)]));
        } else {
            all.specs.push_back(channel(1, o.Multi1_Color[1], RowCell::Sum1, b.SaveChannel[1]));
        }
        if (n2 > 1) {
            for (int i = 1; i <= n2 && n1 + i <= 4; ++i)
                all.specs.push_back(channel(n1 + i, o.Multi2_Color[std::size_t(i)], ChannelCell(2, i),
                                            b.SaveChannel[std::size_t(n1 + i)]));
        } else if (n1 + 1 <= 4) {
            all.specs.push_back(
                channel(n1 + 1, o.Multi2_Color[1], RowCell::Sum2, b.SaveChannel[std::size_t(n1 + 1)]));
        }
        charts.push_back(std::move(all));
    }
    // Each sensor chart draws every channel of the row, whatever the check boxes.
    auto sensorChart = [&](RChartModel& m, int sensor, const Sensor& s, const std::array<TColor, 5>& colors,
                           DblArr& saves) {
        Chart ch{&m, {}, true};
        for (int i = 1; i <= channels(s); ++i)
            ch.specs.push_back(channel(i, colors[std::size_t(i)], ChannelCell(sensor, i), saves[std::size_t(i)]));
        charts.push_back(std::move(ch));
    };
    if (s1.connected && s1.NumberOfChannels > 1) sensorChart(c.MultiChart1, 1, s1, o.Multi1_Color, b.SaveMulti1);
    if (s2.connected && s2.NumberOfChannels > 1) sensorChart(c.MultiChart2, 2, s2, o.Multi2_Color, b.SaveMulti2);

    ReplayColumns cols(values, drawn);
    {
        std::vector<RowCell> cells;
        for (const Chart& ch : charts)
            for (const Spec& sp : ch.specs)
                if (sp.fill != Fill::None) cells.push_back(sp.cell);
        cols.Prepare(std::move(cells));
    }
    std::shared_ptr<PointArray> zeros;
    for (const Chart& ch : charts) {
        std::vector<SeriesTrace> traces;
        for (const Spec& sp : ch.specs) {
            SeriesTrace t;
            t.layer = sp.layer;
            t.color = sp.color;
            t.width = std::uint8_t(sp.width);
            t.pen = sp.pen;
            switch (sp.fill) {
            case Fill::Held: t.y = cols.Held(sp.cell, *sp.save); break;
            case Fill::Zero:
                t.y = cols.Of(sp.cell).y;
                *sp.save = t.y->back();
                break;
            case Fill::None:
                if (!zeros) zeros = std::make_shared<PointArray>(x->size(), 0.0);
                t.y = zeros;
                break;
            case Fill::Skip: {
                const ReplayColumn& col = cols.Of(sp.cell);
                t.startY = *sp.save;
                t.y = col.y;
                t.rows = col.good;
                if (!col.good)
                    *sp.save = col.y->back();
                else if (!col.good->empty())
                    *sp.save = (*col.y)[col.good->back()];
                break;
            }
            }
            traces.push_back(std::move(t));
        }
        RChartModel& m = *ch.model;
        if (ch.sensorChart) {
            m.SetPenStyle(psSolid);
            m.SetLineWidth(2);
            m.SuppressPaint(true);
        }
        m.AppendRows(x, traces);
        // Every row ends with these settings, whatever it drew.
        m.SetLineWidth(2);
        m.SetPenStyle(psSolid);
    }
}

void RangeChartsAfterReplay(LiveCharts& c, const ChartBook& b, const Device& KVR, const ChartOptions& o,
                            const RowValueStore& values)
{
    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    const TimeWindow whole = WholeSeries(values, b.StartTime, b.Zeit);
    const TDateTime start = whole.low, end = whole.high;

    // Sum chart: its value layers always take the data range. What a zoom window made of
    // the temperature scale belongs to the series shown before.
    RChartModel& sum = c.RChart1;
    sum.Scale(ScaleId::Scale1Y).Visible = false;
    sum.Scale(ScaleId::Scale2Y).Visible = false;
    sum.SetRange(1, start, sum.YLow(1), end, sum.YHigh(1));
    for (int layer : {1, 2}) FitLayerYToSeries(sum, layer, true, 0, 0);
    sum.SetRange(3, start, kTempScaleLow, end, kTempScaleHigh);
    sum.Scale(ScaleId::Scale1Y).Caption = s1.Einheit[0];
    sum.Scale(ScaleId::Scale2Y).Caption = s2.Einheit[0];

    SetupChannelChartScales(c.MultiChart1, s1, o.Multi1_Color);
    SetupChannelChartScales(c.MultiChart2, s2, o.Multi2_Color);

    if (s1.connected) {
        if (s1.ShowSum) {
            sum.Scale(ScaleId::Scale1Y).Visible = true;
            if (s2.ShowSum) sum.Scale(ScaleId::Scale2Y).ScalePos = 52;
        }
        for (int i = 1; i <= channels(s1); ++i)
            rangeLayer(c.MultiChart1, i, start, end, o.G1_AutoRangeSwitch, o.G1_minRangeIO, o.G1_maxRangeIO);
    }
    if (s2.connected) {
        if (s2.ShowSum) {
            RScale& sc = sum.Scale(ScaleId::Scale2Y);
            sc.Visible = true;
            sc.ScalePos = s1.ShowSum ? 52 : 0;
        }
        for (int i = 1; i <= channels(s2); ++i)
            rangeLayer(c.MultiChart2, i, start, end, o.G2_AutoRangeSwitch, o.G2_minRangeIO, o.G2_maxRangeIO);
    }
    sum.Touch();

    if (o.AllChannelsInUse()) {
        RChartModel& all = c.ChannelRChart;
        all.Scale(kY[1]).FontColor = o.Multi1_Color[1];
        all.Scale(kY[2]).FontColor = o.Multi1_Color[2];
        SetupAllChannelScales(all, s1, s2, o.Multi1_Color, o.Multi2_Color);
        const int layers = std::min(channels(s1) + channels(s2), 4);
        for (int i = 1; i <= layers; ++i)
            rangeLayer(all, i, start, end, o.Channel_AutoRangeSwitch, o.Channel_minRangeIO, o.Channel_maxRangeIO);
    }
}

} // namespace kvr
