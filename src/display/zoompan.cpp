#include "zoompan.h"
#include "core/texttable.h"
#include "yrange.h"
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {

constexpr double kZoomMargin = 3.0; // percent of the span at each end

int Channels(const Sensor& s)
{
    return std::clamp(s.NumberOfChannels, 0, 4);
}

// A channel layer back to the whole series: the time window first, then its Y from all its
// samples by the Y-range rule, or the fixed range.
void ResetChannelLayer(RChartModel& c, int layer, TDateTime StartTime, TDateTime Zeit, bool automatic,
                       double fixedMin, double fixedMax)
{
    c.SetRange(layer, StartTime, c.YLow(layer), Zeit, c.YHigh(layer));
    FitLayerYToSeries(c, layer, automatic, fixedMin, fixedMax);
}

} // namespace

TimeWindow WholeSeries(const RowValueStore& rows, TDateTime StartTime, TDateTime Zeit)
{
    std::int64_t earliest = 0, latest = 0;
    if (!rows.TimeSpan(earliest, latest)) return {StartTime, Zeit};
    TimeWindow w{RowValueStore::FromSeconds(earliest), RowValueStore::FromSeconds(latest)};
    if (StartTime != 0) {
        w.low = std::min(w.low, StartTime);
        w.high = std::max({w.high, StartTime, Zeit});
    }
    return w;
}

RChartModel& ChartModel(LiveCharts& c, ChartId id)
{
    switch (id) {
    case ChartId::RChart1: return c.RChart1;
    case ChartId::MultiChart1: return c.MultiChart1;
    case ChartId::MultiChart2: return c.MultiChart2;
    case ChartId::ChannelRChart: return c.ChannelRChart;
    }
    return c.RChart1;
}

std::array<ChartId, 3> ZoomFollowers(ChartId zoomed)
{
    std::array<ChartId, 3> out{};
    std::size_t n = 0;
    for (ChartId id : {ChartId::RChart1, ChartId::MultiChart1, ChartId::MultiChart2, ChartId::ChannelRChart})
        if (id != zoomed) out[n++] = id;
    return out;
}

void ZoomPanCharts(LiveCharts& c, ChartId zoomed, const ChartOptions& o)
{
    RChartModel& own = ChartModel(c, zoomed);
    const double lo = own.RangeLow(ScaleId::Scale1X), hi = own.RangeHigh(ScaleId::Scale1X);
    for (ChartId id : ZoomFollowers(zoomed)) {
        RChartModel& m = ChartModel(c, id);
        m.SetRange(1, lo, m.RangeLow(ScaleId::Scale1Y), hi, m.RangeHigh(ScaleId::Scale1Y));
    }
    if (zoomed == ChartId::RChart1) {
        if (o.CH1_AutoRangeSwitch)
            own.AutoRangeYOnly(1, kZoomMargin);
        else
            own.SetRange(1, lo, o.CH1_minRangeIO, hi, o.CH1_maxRangeIO);
        if (o.CH2_AutoRangeSwitch)
            own.AutoRangeYOnly(2, kZoomMargin);
        else
            own.SetRange(2, lo, o.CH2_minRangeIO, hi, o.CH2_maxRangeIO);
        return;
    }
    bool automatic = o.G1_AutoRangeSwitch;
    double fixedMin = o.G1_minRangeIO, fixedMax = o.G1_maxRangeIO;
    if (zoomed == ChartId::MultiChart2) {
        automatic = o.G2_AutoRangeSwitch;
        fixedMin = o.G2_minRangeIO;
        fixedMax = o.G2_maxRangeIO;
    } else if (zoomed == ChartId::ChannelRChart) {
        automatic = o.Channel_AutoRangeSwitch;
        fixedMin = o.Channel_minRangeIO;
        fixedMax = o.Channel_maxRangeIO;
    }
    if (automatic)
        own.AutoRangeYOnly(0, kZoomMargin);
    else
        own.SetRange(0, lo, fixedMin, hi, fixedMax);
}

void PanStep(RChartModel& chart, double x, double panStartX)
{
    const double d = x - panStartX;
    // A window the plot could not show gives no position to drag from.
    if (!std::isfinite(d)) return;
    const double lo = chart.RangeLow(ScaleId::Scale1X) - d, hi = chart.RangeHigh(ScaleId::Scale1X) - d;
    // Every layer with a time axis of its own, each with the Y range it has.
    for (int l = 1; l <= RChartModel::kLayers; ++l)
        if (chart.JointX(l) == 0) chart.SetRange(l, lo, chart.YLow(l), hi, chart.YHigh(l));
}

ResetZoomGuard::ResetZoomGuard(LiveCharts& c) : m_c(c)
{
    for (RChartModel* m : {&c.RChart1, &c.MultiChart1, &c.MultiChart2, &c.ChannelRChart}) m->SuppressPaint(true);
}

ResetZoomGuard::~ResetZoomGuard()
{
    for (RChartModel* m : {&m_c.RChart1, &m_c.MultiChart1, &m_c.MultiChart2, &m_c.ChannelRChart})
        m->SuppressPaint(false);
}

void ResetZoomCharts(LiveCharts& c, const Device& KVR, const ChartOptions& o, TDateTime StartTime, TDateTime Zeit)
{
    RChartModel& sum = c.RChart1;
    sum.SetRange(1, StartTime, sum.RangeLow(ScaleId::Scale1Y), Zeit, sum.RangeHigh(ScaleId::Scale1Y));
    const double xLow = sum.RangeLow(ScaleId::Scale1X), xHigh = sum.RangeHigh(ScaleId::Scale1X);
    // The sum chart's value layers always take their data range, whatever its switches say.
    for (int layer = 1; layer <= 2; ++layer) FitLayerYToSeries(sum, layer, true, 0, 0);
    // A zoom window narrows the temperature scale too; the reset gives it back its own range.
    sum.SetRange(3, xLow, kTempScaleLow, xHigh, kTempScaleHigh);

    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    if (s1.connected) {
        if (s1.ShowSum) {
            sum.SetScaleVisible(ScaleId::Scale1Y, true);
            if (s2.ShowSum) sum.SetScalePos(ScaleId::Scale2Y, 52);
        }
        for (int i = 1; i <= Channels(s1); ++i)
            ResetChannelLayer(c.MultiChart1, i, StartTime, Zeit, o.G1_AutoRangeSwitch, o.G1_minRangeIO,
                              o.G1_maxRangeIO);
    }
    if (s2.connected) {
        if (s2.ShowSum) {
            sum.SetScaleVisible(ScaleId::Scale2Y, true);
            sum.SetScalePos(ScaleId::Scale2Y, s1.ShowSum ? 52 : 0);
        }
        for (int i = 1; i <= Channels(s2); ++i)
            ResetChannelLayer(c.MultiChart2, i, StartTime, Zeit, o.G2_AutoRangeSwitch, o.G2_minRangeIO,
                              o.G2_maxRangeIO);
    }
    const int n1 = Channels(s1), n2 = Channels(s2);
    for (int layer = 1; layer <= n1 + n2; ++layer)
        ResetChannelLayer(c.ChannelRChart, layer, StartTime, Zeit, o.Channel_AutoRangeSwitch, o.Channel_minRangeIO,
                          o.Channel_maxRangeIO);
}

CursorPoint CursorAt(double x)
{
    // Far outside the years a date-time can name, the cursor reads as the epoch rather than
    // feeding an overflowing conversion.
    if (!std::isfinite(x) || std::fabs(x) > 3.0e6) x = 0;
    int h, n, s, ms;
    DecodeTime(x, h, n, s, ms);
    CursorPoint p;
    const QChar zero('0');
    p.text = QStringLiteral("%1:%2:%3").arg(h, 2, 10, zero).arg(n, 2, 10, zero).arg(s, 2, 10, zero);
    p.timeOfDay = EncodeTime(h, n, s, 0);
    if (x >= 0) {
        int y, m, d;
        DecodeDate(x, y, m, d);
        // Built as a row's date-time is built from its date and time cells, so that equal
        // seconds compare equal.
        p.second = EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
    } else {
        p.second = x;
    }
    return p;
}

SumReadout SumCursorReadout(const TextTable& RL, int row, const Device& KVR)
{
    SumReadout r;
    if (KVR.Sensor1.ShowSum) {
        r.row1 = true;
        r.text1 = RL.Cell(3, row) + QStringLiteral(" ") + KVR.Sensor1.Einheit[0];
    }
    if (KVR.Sensor2.ShowSum) {
        r.row2 = true;
        r.text2 = RL.Cell(4, row) + QStringLiteral(" ") + KVR.Sensor2.Einheit[0];
    }
    return r;
}

void ChannelCursorReadout(Sensor& s, const CellValue& cell)
{
    for (int i = 1; i <= Channels(s); ++i) {
        double v = 0;
        if (cell(i, v)) s.Wert[std::size_t(i)] = v;
    }
}

} // namespace kvr
