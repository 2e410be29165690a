#include "livecharts.h"
#include "core/texttable.h"
#include "yrange.h"
#include <algorithm>
#include <cmath>

namespace kvr {

namespace {

struct RangeCtl {
    bool automatic;
    double fixedMin;
    double fixedMax;
};

struct Trace {
    int layer;
    double value;
    TColor color;
};

// Up to four traces per chart; a fixed array keeps the per-sample path free of allocations.
struct Traces {
    std::array<Trace, 4> t{};
    int n = 0;
    void add(int layer, double v, TColor c)
    {
        if (n < 4) t[std::size_t(n++)] = {layer, v, c};
    }
    const Trace* begin() const { return t.data(); }
    const Trace* end() const { return t.data() + n; }
    bool has(int layer) const
    {
        return std::any_of(begin(), end(), [&](const Trace& x) { return x.layer == layer; });
    }
};

int ClampChannels(int n)
{
    return std::clamp(n, 1, 4);
}

// One sample's segment of a trace: a move to its previous point and a line to the new one.
void Segment(RChartModel& c, int layer, TColor color, int width, TPenStyle pen, double x0, double& prev, double x1,
             double v)
{
    c.SetActiveLayer(layer);
    c.SetDataColor(color);
    c.SetLineWidth(width);
    c.SetPenStyle(pen);
    c.MoveTo(x0, prev);
    c.DrawTo(x1, v);
    prev = v;
}

void RemoveTwo(RChartModel& c, int layer)
{
    c.SetActiveLayer(layer);
    c.RemoveFirstItem();
    c.RemoveFirstItem();
}

// Running mode: Y from the points within the current window; the window stays.
void FitRunning(RChartModel& c, int layer, const RangeCtl& r)
{
    const double lo = c.RangeLow(ScaleId::Scale1X), hi = c.RangeHigh(ScaleId::Scale1X);
    const YRange y = LayerYRange(c, layer, lo, hi, r.automatic, r.fixedMin, r.fixedMax);
    c.SetRange(layer, lo, y.low, hi, y.high);
}

bool Extent(const RChartModel& c, int layer, double& lo, double& hi)
{
    const MinMax mm = c.FindMinMax(layer, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
    if (!mm.found()) return false;
    lo = mm.MinX;
    hi = mm.MaxX;
    return true;
}

// The time extent for a compressing chart's axis: that of the trace that sets it while it
// is drawn and has points; otherwise that of the traces drawn, so that the axis neither
// freezes nor jumps to 1.7e308; false when no drawn trace has a point.
bool TimeExtent(const RChartModel& c, int layer, bool layerDrawn, const Traces& drawn, double& lo, double& hi)
{
    bool any = layerDrawn && Extent(c, layer, lo, hi);
    if (!any) {
        for (const Trace& t : drawn) {
            double a, b;
            if (!Extent(c, t.layer, a, b)) continue;
            if (!any) {
                lo = a;
                hi = b;
                any = true;
            } else {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
    }
    if (any) ApplyTwentySeconds(lo, hi);
    return any;
}

// Compressing mode: Y from all points of the layer; a layer with its own X axis takes the
// time extent, or keeps its window when there is none.
void FitCompressing(RChartModel& c, int layer, const RangeCtl& r, bool layerDrawn, const Traces& drawn)
{
    const YRange y = LayerYRange(c, layer, -kNoLimit, kNoLimit, r.automatic, r.fixedMin, r.fixedMax);
    double lo = c.XLow(layer), hi = c.XHigh(layer);
    if (c.JointX(layer) == 0) TimeExtent(c, layer, layerDrawn, drawn, lo, hi);
    c.SetRange(layer, lo, y.low, hi, y.high);
}

// A chart's first window after a (re)start of its time base: 1.05 display times wide, Y 0 to 200.
void OpenWindow(RChartModel& c, TDateTime start, int displayTime)
{
    c.SetRange(1, start, 0, start + displayTime * 1.05 / 86400.0, 200);
    c.AutoRangeYOnly(1, 5.0);
    c.AutoRangeYOnly(2, 5.0);
}

// Running mode: a display time changed during a recording gives the window its new width at
// this sample. The low edge stays unless the newest point would then fall off the right, in
// which case the window ends where a full running window would, a twentieth past the newest.
void FollowDisplayTime(RChartModel& c, TDateTime zeit, int displayTime)
{
    const double width = displayTime * 1.05 / 86400.0;
    const double lo = c.RangeLow(ScaleId::Scale1X), hi = c.RangeHigh(ScaleId::Scale1X);
    // Display times are whole seconds; rounding over a long recording is far below a second.
    if (std::abs((hi - lo) - width) < 1e-6) return;
    const double low = std::max(lo, zeit - displayTime / 86400.0);
    c.SetRange(1, low, c.RangeLow(ScaleId::Scale1Y), low + width, c.RangeHigh(ScaleId::Scale1Y));
}

// The CH1, CH2 and all-channels charts share these steps on their own fields.
void DrawFamily(RChartModel& c, const Traces& traces, TDateTime zeit, bool running, int displayTime,
                const RangeCtl& r, double& counter, TDateTime& oldTime, DblArr& save)
{
    c.SetLineWidth(2);
    c.SetPenStyle(psSolid);
    c.SuppressPaint(true);
    if (running) {
        FollowDisplayTime(c, zeit, displayTime);
        for (const Trace& t : traces) {
            Segment(c, t.layer, t.color, 2, psSolid, oldTime, save[std::size_t(t.layer)], zeit, t.value);
            FitRunning(c, t.layer, r);
        }
        if (counter <= displayTime) {
            counter += 1;
        } else {
            for (const Trace& t : traces) RemoveTwo(c, t.layer);
            const double dt = zeit - oldTime;
            const double lo = c.RangeLow(ScaleId::Scale1X), hi = c.RangeHigh(ScaleId::Scale1X);
            const YRange y = LayerYRange(c, 1, lo, hi, r.automatic, r.fixedMin, r.fixedMax);
            c.SetRange(1, lo + dt, y.low, hi + dt, y.high);
        }
    } else {
        for (const Trace& t : traces) {
            Segment(c, t.layer, t.color, 2, psSolid, oldTime, save[std::size_t(t.layer)], zeit, t.value);
            FitCompressing(c, t.layer, r, true, traces);
        }
        // Layer 1 not drawn (channel 1 unchecked): the axis follows the traces that are.
        if (!traces.has(1)) {
            double lo, hi;
            if (TimeExtent(c, 1, false, traces, lo, hi))
                c.SetRange(1, lo, c.RangeLow(ScaleId::Scale1Y), hi, c.RangeHigh(ScaleId::Scale1Y));
        }
    }
    oldTime = zeit;
    c.SuppressPaint(false);
    c.ShowGraf();
}

// A channel trace's replay segment. A cell that does not convert draws nothing: the trace
// stops for that row and the next good value is joined to the last one, so one bad cell
// neither ends the redraw nor leaves a dangling move behind.
void ReplaySegment(RChartModel& c, int layer, TColor color, double x0, double& prev, double x1,
                   const RowValueStore& values, int row, RowCell cell)
{
    double v = 0;
    if (!values.Value(row, cell, v)) return;
    c.SetActiveLayer(layer);
    c.SetDataColor(color);
    c.SetLineWidth(2);
    c.SetPenStyle(psSolid);
    c.MoveTo(x0, prev);
    c.DrawTo(x1, v);
    prev = v;
}

double ValueOrZero(const RowValueStore& values, int row, RowCell cell)
{
    double v = 0;
    return values.Value(row, cell, v) ? v : 0.0;
}

void SetupYScalesLeft(RChartModel& c, bool thirdRight)
{
    const TColor colors[4] = {clBlue, clNavy, clBlack, clOlive};
    const int pos[4] = {0, 52, 104, 154};
    const ScaleId ids[4] = {ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y, ScaleId::Scale4Y};
    for (int k = 0; k < 4; ++k) {
        RScale& s = c.Scale(ids[k]);
        s.Visible = false;
        s.RightSide = (thirdRight && k == 2);
        s.ScalePos = s.RightSide ? 0 : pos[k];
        s.ColorScale = s.FontColor = colors[k];
        s.Caption.clear();
        c.SetRange(k + 1, 0, -1, 1, 21);
    }
}

void SetupChannelFamily(RChartModel& c, int marginLeft, bool jointY5, bool thirdRight, TColor cross)
{
    c.MarginLeft = marginLeft;
    c.MarginRight = 20;
    c.MarginTop = 20;
    c.MarginBottom = 40;
    for (int l = 2; l <= 5; ++l) c.SetJointX(l, 1);
    if (jointY5) c.SetJointY(5, 1);
    c.SetRange(1, 0, -1, 1, 21);
    SetupYScalesLeft(c, thirdRight);
    c.Scale(ScaleId::Scale1X).Visible = true;
    c.SetLineWidth(2);
    RCrossHair& ch = c.CrossHair(3);
    ch.Color = cross;
    ch.Pen = psSolid;
    ch.Width = 1;
    ch.Layer = 3;
    ch.Mode = chOff;
    c.Touch();
}

const ScaleId kY[5] = {ScaleId::Scale1Y, ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y, ScaleId::Scale4Y};

} // namespace

// ---------------------------------------------------------------- form set-up

void SetupSumChart(RChartModel& c)
{
    c.MarginLeft = 100;
    c.MarginRight = 20;
    c.MarginTop = 20;
    c.MarginBottom = 40;
    c.SetJointX(2, 1);
    c.SetJointX(3, 1);
    c.SetJointX(4, 1);
    c.SetJointY(4, 3);
    c.SetRange(1, 0, -1, 1, 21);
    c.SetRange(2, 0, -1, 1, 500);
    c.SetRange(3, 0, kTempScaleLow, 1, kTempScaleHigh);
    RScale& x = c.Scale(ScaleId::Scale1X);
    x.Visible = true;
    RScale& y1 = c.Scale(ScaleId::Scale1Y);
    y1 = RScale{};
    y1.ColorScale = y1.FontColor = clBlue;
    RScale& y2 = c.Scale(ScaleId::Scale2Y);
    y2 = RScale{};
    y2.ScalePos = 52;
    y2.ColorScale = y2.FontColor = clNavy;
    RScale& y3 = c.Scale(ScaleId::Scale3Y);
    y3 = RScale{};
    y3.Visible = true;
    y3.RightSide = true;
    y3.Caption = QStringLiteral("°C");
    c.Scale(ScaleId::Scale4Y) = RScale{};
    c.SetLineWidth(2);
    RCrossHair& ch = c.CrossHair(3);
    ch.Color = clTeal;
    ch.Pen = psSolid;
    ch.Width = 1;
    ch.Layer = 1;
    ch.Mode = chOff;
    c.Touch();
}

void SetupMultiChart1(RChartModel& c)
{
    SetupChannelFamily(c, 52, true, false, clTeal);
}
void SetupMultiChart2(RChartModel& c)
{
    SetupChannelFamily(c, 100, false, true, clBlack);
}
void SetupChannelChart(RChartModel& c)
{
    SetupChannelFamily(c, 100, false, false, clBlack);
}

void SetupCharts(LiveCharts& c)
{
    SetupSumChart(c.RChart1);
    SetupMultiChart1(c.MultiChart1);
    SetupMultiChart2(c.MultiChart2);
    SetupChannelChart(c.ChannelRChart);
}

// ---------------------------------------------------------------- hooks

void SetInitialWindows(LiveCharts& c, const ChartOptions& o, TDateTime now)
{
    c.RChart1.SetRange(1, now, 0, now + o.DisplayTimeNumIO * 1.05 / 86400.0, 200);
    c.MultiChart1.SetRange(1, now, 0, now + o.G1_DisplayTimeNumIO * 1.05 / 86400.0, 200);
    c.MultiChart2.SetRange(1, now, 0, now + o.G2_DisplayTimeNumIO * 1.05 / 86400.0, 200);
}

void ResetChartsForRecording(LiveCharts& c, ChartBook& b)
{
    c.RChart1.ClearGraf();
    c.MultiChart1.ClearGraf();
    c.MultiChart2.ClearGraf();
    c.ChannelRChart.ClearGraf();
    b.DataCnt = b.DataCnt1 = b.DataCnt2 = b.DataCntChannel = 0;
    b.StartTime = 0;
    b.Save1 = b.Save2 = 0;
    b.TempSave1 = b.TempSave2 = 0;
    b.SaveMulti1.fill(0);
    b.SaveMulti2.fill(0);
    b.SaveChannel.fill(0);
}

void ResetSumChartMode(RChartModel& c, ChartBook& b)
{
    c.ClearGraf();
    b.DataCnt = 0;
    b.StartTime = 0;
    // Every trace of the cleared chart starts again from 0, not only sensor 1's.
    b.Save1 = b.Save2 = b.TempSave1 = b.TempSave2 = 0;
}

void ResetMultiChart1Mode(RChartModel& c, ChartBook& b)
{
    c.ClearGraf();
    b.DataCnt1 = 0;
    b.StartTime1 = 0;
    b.SaveMulti1.fill(0);
}

void ResetMultiChart2Mode(RChartModel& c, ChartBook& b)
{
    c.ClearGraf();
    b.DataCnt2 = 0;
    b.StartTime2 = 0;
    b.SaveMulti2.fill(0);
}

void ResetChannelChartMode(RChartModel& c, ChartBook& b)
{
    c.ClearGraf();
    b.DataCntChannel = 0;
    b.StartTimeChanne = 0;
    b.SaveChannel.fill(0);
}

void FirstSampleWindows(LiveCharts& c, ChartBook& b, const ChartOptions& o)
{
    b.StartTime = b.StartTime1 = b.StartTime2 = b.StartTimeChanne = b.Zeit;
    OpenWindow(c.RChart1, b.StartTime, o.DisplayTimeNumIO);
    OpenWindow(c.MultiChart1, b.StartTime1, o.G1_DisplayTimeNumIO);
    OpenWindow(c.MultiChart2, b.StartTime2, o.G2_DisplayTimeNumIO);
    OpenWindow(c.ChannelRChart, b.StartTimeChanne, o.Channel_DisplayTimeNumIO);
    b.OldDateTime = b.OldDateTime1 = b.OldDateTime2 = b.OldDateTimeChannel = b.StartTime;
    // Every window opened afresh, so every chart counts its samples afresh: a counter already
    // past its display time (the time base restarted within a recording) would scroll the new
    // window on at once and keep the newest point at its left edge.
    b.DataCnt = b.DataCnt1 = b.DataCnt2 = b.DataCntChannel = 0;
}

void SetupChannelChartScales(RChartModel& c, const Sensor& s, const std::array<TColor, 5>& colors)
{
    const int n = s.NumberOfChannels;
    c.MarginLeft = 52 * std::max(n, 0);
    for (int k = 1; k <= 4; ++k) {
        RScale& sc = c.Scale(kY[k]);
        sc.ColorScale = sc.FontColor = colors[std::size_t(k)];
    }
    if (ValidChannelCount(n)) {
        for (int k = 1; k <= 4; ++k) {
            RScale& sc = c.Scale(kY[k]);
            if (k <= n) sc.Caption = s.Einheit[std::size_t(k)];
            sc.Visible = k <= n;
        }
    }
    c.Touch();
}

void SetupAllChannelScales(RChartModel& c, const Sensor& s1, const Sensor& s2,
                           const std::array<TColor, 5>& colors1, const std::array<TColor, 5>& colors2)
{
    const int n1 = s1.NumberOfChannels, n2 = s2.NumberOfChannels;
    c.MarginLeft = 52 * std::max(n1 + n2, 0);
    if (n1 >= 1 && n1 <= 3) {
        const bool withSecond = ValidChannelCount(n2) && n1 + n2 <= 4;
        for (int k = 1; k <= 4; ++k) {
            RScale& sc = c.Scale(kY[k]);
            if (k <= n1) {
                sc.Caption = n1 == 1 ? s1.Einheit[0] : s1.Einheit[std::size_t(k)];
                sc.ColorScale = sc.FontColor = colors1[std::size_t(k)];
                sc.Visible = true;
            } else if (withSecond && k <= n1 + n2) {
                sc.Caption = n2 == 1 ? s2.Einheit[0] : s2.Einheit[std::size_t(k - n1)];
                sc.ColorScale = sc.FontColor = colors2[std::size_t(k - n1)];
                sc.Visible = true;
            } else {
                sc.Visible = false;
            }
        }
    }
    c.Touch();
}

// ---------------------------------------------------------------- live drawing

void UpdateChartAuto(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    const bool running = o.DisplayModeSwitch;
    const RangeCtl r1{o.CH1_AutoRangeSwitch, o.CH1_minRangeIO, o.CH1_maxRangeIO};
    const RangeCtl r2{o.CH2_AutoRangeSwitch, o.CH2_minRangeIO, o.CH2_maxRangeIO};

    c.SetLineWidth(2);
    c.SetPenStyle(psSolid);
    c.SuppressPaint(true);
    if (running) FollowDisplayTime(c, b.Zeit, o.DisplayTimeNumIO);
    const double dt = b.Zeit - b.OldDateTime;
    const double x0 = b.Zeit - dt;
    Traces drawn;

    if (s1.connected) {
        if (s1.ShowSum) {
            Segment(c, 1, clBlue, 2, psSolid, x0, b.Save1, b.Zeit, s1.Wert[0]);
            drawn.add(1, 0, clBlue);
        }
        Segment(c, 3, clBlue, 1, psDot, x0, b.TempSave1, b.Zeit, s1.Temp);
        drawn.add(3, 0, clBlue);
        if (running)
            FitRunning(c, 1, r1);
        else
            FitCompressing(c, 1, r1, s1.ShowSum, drawn);
    }
    if (s2.connected) {
        if (s2.ShowSum) {
            Segment(c, 2, clNavy, 2, psSolid, x0, b.Save2, b.Zeit, s2.Wert[0]);
            drawn.add(2, 0, clNavy);
        }
        Segment(c, 4, clNavy, 1, psDot, x0, b.TempSave2, b.Zeit, s2.Temp);
        drawn.add(4, 0, clNavy);
        if (running)
            FitRunning(c, 2, r2);
        else
            FitCompressing(c, 2, r2, s2.ShowSum, drawn);
    }

    if (running) {
        if (b.DataCnt <= o.DisplayTimeNumIO) {
            b.DataCnt += 1;
        } else {
            if (s1.connected) {
                if (s1.ShowSum) RemoveTwo(c, 1);
                RemoveTwo(c, 3);
            }
            if (s2.connected) {
                if (s2.ShowSum) RemoveTwo(c, 2);
                RemoveTwo(c, 4);
            }
            const double step = b.Zeit - b.OldDateTime;
            c.SetRange(1, c.RangeLow(ScaleId::Scale1X) + step, c.RangeLow(ScaleId::Scale1Y),
                       c.RangeHigh(ScaleId::Scale1X) + step, c.RangeHigh(ScaleId::Scale1Y));
        }
        if (!s1.connected && s2.connected) c.SetActiveLayer(2);
    } else if (s2.connected) {
        // The time axis spans sensor 2's series (or, without points there, the traces drawn).
        double lo, hi;
        if (TimeExtent(c, 2, s2.ShowSum, drawn, lo, hi))
            c.SetRange(1, lo, c.RangeLow(ScaleId::Scale1Y), hi, c.RangeHigh(ScaleId::Scale1Y));
        c.SetActiveLayer(2);
    }

    b.OldDateTime = b.Zeit;
    c.SuppressPaint(false);
    c.ShowGraf();
}

void UpdateMultiChart1(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    const Sensor& s = KVR.Sensor1;
    Traces t;
    for (int i = 1; i <= ClampChannels(s.NumberOfChannels); ++i)
        if (o.Multi1_CheckBox[std::size_t(i)]) t.add(i, s.Wert[std::size_t(i)], o.Multi1_Color[std::size_t(i)]);
    DrawFamily(c, t, b.Zeit, o.G1_DisplayModeSwitch, o.G1_DisplayTimeNumIO,
               {o.G1_AutoRangeSwitch, o.G1_minRangeIO, o.G1_maxRangeIO}, b.DataCnt1, b.OldDateTime1, b.SaveMulti1);
}

void UpdateMultiChart2(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    const Sensor& s = KVR.Sensor2;
    Traces t;
    for (int i = 1; i <= ClampChannels(s.NumberOfChannels); ++i)
        if (o.Multi2_CheckBox[std::size_t(i)]) t.add(i, s.Wert[std::size_t(i)], o.Multi2_Color[std::size_t(i)]);
    DrawFamily(c, t, b.Zeit, o.G2_DisplayModeSwitch, o.G2_DisplayTimeNumIO,
               {o.G2_AutoRangeSwitch, o.G2_minRangeIO, o.G2_maxRangeIO}, b.DataCnt2, b.OldDateTime2, b.SaveMulti2);
}

namespace {
// The all-channels chart's traces: sensor 1's channels (or its head value when it has one
// channel) on the first layers, then sensor 2's. Layers past the fourth are not drawn.
Traces AllChannelTraces(const Device& KVR, const ChartOptions& o)
{
    Traces t;
    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    const int n1 = ClampChannels(s1.NumberOfChannels), n2 = ClampChannels(s2.NumberOfChannels);
    if (n1 > 1)
        for (int i = 1; i <= n1; ++i) t.add(i, s1.Wert[std::size_t(i)], o.Multi1_Color[std::size_t(i)]);
    else
        t.add(1, s1.Wert[0], o.Multi1_Color[1]);
    if (n2 > 1) {
        for (int i = 1; i <= n2 && n1 + i <= 4; ++i)
            t.add(n1 + i, s2.Wert[std::size_t(i)], o.Multi2_Color[std::size_t(i)]);
    } else if (n1 + 1 <= 4) {
        t.add(n1 + 1, s2.Wert[0], o.Multi2_Color[1]);
    }
    return t;
}
} // namespace

void UpdateChannelView(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    DrawFamily(c, AllChannelTraces(KVR, o), b.Zeit, o.Channel_DisplayModeSwitch, o.Channel_DisplayTimeNumIO,
               {o.Channel_AutoRangeSwitch, o.Channel_minRangeIO, o.Channel_maxRangeIO}, b.DataCntChannel,
               b.OldDateTimeChannel, b.SaveChannel);
}

// A sensor or all-channels chart whose own display-mode switch changed during a recording has
// its start time zeroed and its items cleared; it opens a window of its own at its next
// sample, as every chart does at the first sample of a recording. (The sum chart's restart is
// the whole time base's, which the caller runs before the drawing.)
static void reopenIfRestarted(RChartModel& c, TDateTime& start, TDateTime& old, TDateTime zeit, int displayTime)
{
    if (start != 0) return;
    start = zeit;
    OpenWindow(c, start, displayTime);
    old = start;
}

void UpdateLiveCharts(LiveCharts& c, ChartBook& b, const Device& KVR, const ChartOptions& o)
{
    UpdateChartAuto(c.RChart1, b, KVR, o);
    if (KVR.Sensor1.connected) {
        reopenIfRestarted(c.MultiChart1, b.StartTime1, b.OldDateTime1, b.Zeit, o.G1_DisplayTimeNumIO);
        UpdateMultiChart1(c.MultiChart1, b, KVR, o);
    }
    if (KVR.Sensor2.connected) {
        reopenIfRestarted(c.MultiChart2, b.StartTime2, b.OldDateTime2, b.Zeit, o.G2_DisplayTimeNumIO);
        UpdateMultiChart2(c.MultiChart2, b, KVR, o);
    }
    if (o.AllChannelsInUse()) {
        reopenIfRestarted(c.ChannelRChart, b.StartTimeChanne, b.OldDateTimeChannel, b.Zeit,
                          o.Channel_DisplayTimeNumIO);
        UpdateChannelView(c.ChannelRChart, b, KVR, o);
    }
}

// ---------------------------------------------------------------- replay

void UpdateTempChartTime(RChartModel& c, ChartBook& b, TDateTime Time, double Wert1, double Wert2, bool Zwei)
{
    Segment(c, 3, clBlue, 1, psDot, b.OldDateTime, b.TempSave1, Time, Wert1);
    if (Zwei) Segment(c, 4, clNavy, 1, psDot, b.OldDateTime, b.TempSave2, Time, Wert2);
}

void UpdateChartTimeAuto(RChartModel& c, ChartBook& b, const Device& KVR, const RowValueStore& values, int Zeile)
{
    c.SetLineWidth(2);
    c.SetPenStyle(psSolid);
    if (KVR.Sensor1.ShowSum)
        Segment(c, 1, clBlue, 2, psSolid, b.OldDateTime, b.Save1, b.Zeit,
                ValueOrZero(values, Zeile, RowCell::Sum1));
    if (KVR.Sensor2.ShowSum)
        Segment(c, 2, clNavy, 2, psSolid, b.OldDateTime, b.Save2, b.Zeit,
                ValueOrZero(values, Zeile, RowCell::Sum2));
}

void UpdateChannelViewTime(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o,
                           const RowValueStore& values, TDateTime, int Zeile)
{
    c.SetPenStyle(psSolid);
    c.SetLineWidth(2);
    c.SuppressPaint(true);
    const int n1 = ClampChannels(KVR.Sensor1.NumberOfChannels);
    const int n2 = ClampChannels(KVR.Sensor2.NumberOfChannels);
    if (n1 > 1) {
        for (int i = 1; i <= n1; ++i)
            ReplaySegment(c, i, o.Multi1_Color[std::size_t(i)], b.OldDateTime, b.SaveChannel[std::size_t(i)],
                          b.Zeit, values, Zeile, ChannelCell(1, i));
    } else {
        ReplaySegment(c, 1, o.Multi1_Color[1], b.OldDateTime, b.SaveChannel[1], b.Zeit, values, Zeile,
                      RowCell::Sum1);
    }
    if (n2 > 1) {
        for (int i = 1; i <= n2 && n1 + i <= 4; ++i)
            ReplaySegment(c, n1 + i, o.Multi2_Color[std::size_t(i)], b.OldDateTime,
                          b.SaveChannel[std::size_t(n1 + i)], b.Zeit, values, Zeile, ChannelCell(2, i));
    } else if (n1 + 1 <= 4) {
        ReplaySegment(c, n1 + 1, o.Multi2_Color[1], b.OldDateTime, b.SaveChannel[std::size_t(n1 + 1)], b.Zeit,
                      values, Zeile, RowCell::Sum2);
    }
}

// One sensor's chart: every channel of the row, whatever the check boxes.
static void replaySensorChart(RChartModel& c, ChartBook& b, int sensor, int channels,
                              const std::array<TColor, 5>& colors, DblArr& saves, const RowValueStore& values,
                              int Zeile)
{
    c.SetPenStyle(psSolid);
    c.SetLineWidth(2);
    c.SuppressPaint(true);
    const int n = ClampChannels(channels);
    for (int i = 1; i <= n; ++i)
        ReplaySegment(c, i, colors[std::size_t(i)], b.OldDateTime, saves[std::size_t(i)], b.Zeit, values, Zeile,
                      ChannelCell(sensor, i));
}

void UpdateChart1Time(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o,
                      const RowValueStore& values, TDateTime, int Zeile)
{
    replaySensorChart(c, b, 1, KVR.Sensor1.NumberOfChannels, o.Multi1_Color, b.SaveMulti1, values, Zeile);
}

void UpdateChart2Time(RChartModel& c, ChartBook& b, const Device& KVR, const ChartOptions& o,
                      const RowValueStore& values, TDateTime, int Zeile)
{
    replaySensorChart(c, b, 2, KVR.Sensor2.NumberOfChannels, o.Multi2_Color, b.SaveMulti2, values, Zeile);
}

// ---------------------------------------------------------------- guard

ChartPaintGuard::ChartPaintGuard(std::initializer_list<RChartModel*> charts) : m_formats(FormatSettings())
{
    for (RChartModel* c : charts) {
        if (!c || m_count >= 4) continue;
        m_charts[std::size_t(m_count++)] = c;
        c->SuppressPaint(true);
    }
}

ChartPaintGuard::~ChartPaintGuard()
{
    FormatSettings() = m_formats;
    for (int i = 0; i < m_count; ++i) m_charts[std::size_t(i)]->SuppressPaint(false);
}

} // namespace kvr
