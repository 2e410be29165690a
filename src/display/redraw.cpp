#include "redraw.h"

#include "core/texttable.h"
#include "yrange.h"

#include <algorithm>

namespace kvr {

namespace {

constexpr ScaleId kY[] = {ScaleId::Scale1X, ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y,
                          ScaleId::Scale4Y};

int channels(const Sensor& s)
{
    return std::clamp(s.NumberOfChannels, 1, 4);
}

// A layer over the whole series: X [start, end], Y by the rule or the fixed range.
void rangeLayer(RChartModel& c, int layer, TDateTime start, TDateTime end, bool automatic, double lo, double hi)
{
    c.SetRange(layer, start, c.YLow(layer), end, c.YHigh(layer));
    FitLayerY(c, layer, start, end, automatic, lo, hi);
}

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

    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    const bool allChannels = o.AllChannelsInUse();
    const bool chart1 = s1.connected && s1.NumberOfChannels > 1;
    const bool chart2 = s2.connected && s2.NumberOfChannels > 1;
    double t1 = 0, t2 = 0;
    for (int r = first; r <= rows; ++r) {
        if (!values.RowDateTime(r, b.Zeit)) continue;
        double v = 0;
        if (s1.connected && values.Value(r, RowCell::Temp1, v)) t1 = v;
        if (s2.connected && values.Value(r, RowCell::Temp2, v)) t2 = v;
        if (s1.connected && s2.connected)
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t1, t2, true);
        else if (s1.connected)
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t1, 0, false);
        else
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t2, 0, false);
        if (allChannels) UpdateChannelViewTime(c.ChannelRChart, b, KVR, o, values, b.Zeit, r);
        if (chart1) UpdateChart1Time(c.MultiChart1, b, KVR, o, values, b.Zeit, r);
        if (chart2) UpdateChart2Time(c.MultiChart2, b, KVR, o, values, b.Zeit, r);
        UpdateChartTimeAuto(c.RChart1, b, KVR, values, r);
        b.OldDateTime = b.Zeit;
    }
}

void RangeChartsAfterReplay(LiveCharts& c, const ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    const TDateTime start = b.StartTime, end = b.Zeit;

    // Sum chart: its value layers always take the data range.
    RChartModel& sum = c.RChart1;
    sum.Scale(ScaleId::Scale1Y).Visible = false;
    sum.Scale(ScaleId::Scale2Y).Visible = false;
    sum.SetRange(1, start, sum.YLow(1), end, sum.YHigh(1));
    for (int layer : {1, 2}) FitLayerY(sum, layer, start, end, true, 0, 0);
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
