// Live and replay drawing of the four charts, driven as the main window drives them: the
// recording header's reset, the first-sample windows, then one call per sample.
#include "display/livecharts.h"
#include "display/redraw.h"
#include "display/yrange.h"
#include "core/texttable.h"
#include <QtTest>

using namespace kvr;

namespace {
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46000.25;

// A recording in progress: charts, bookkeeping, device and settings.
struct Rec {
    LiveCharts c;
    ChartBook b;
    Device KVR;
    ChartOptions o;

    Rec(int n1 = 1, int n2 = 0)
    {
        SetupCharts(c);
        ResetSensorRecords(KVR);
        Sensor& s1 = KVR.Sensor1;
        s1.connected = n1 > 0;
        s1.ShowSum = n1 > 0;
        s1.NumberOfChannels = std::max(n1, 1);
        Sensor& s2 = KVR.Sensor2;
        s2.connected = n2 > 0;
        s2.ShowSum = n2 > 0;
        s2.NumberOfChannels = std::max(n2, 1);
        o.AddChannelsEnabled = n1 > 0 && n2 > 0 && n1 + n2 > 2 && n1 + n2 < 5;
    }
    void header() { ResetChartsForRecording(c, b); }
    // One data line at time t (seconds after kT0).
    void sample(double t)
    {
        b.Zeit = kT0 + t * kSec;
        if (b.StartTime == 0) FirstSampleWindows(c, b, o);
        UpdateLiveCharts(c, b, KVR, o);
    }
    double width(const RChartModel& m) const
    {
        return (m.RangeHigh(ScaleId::Scale1X) - m.RangeLow(ScaleId::Scale1X)) / kSec;
    }
};

double Secs(double dateTime)
{
    return (dateTime - kT0) / kSec;
}
} // namespace

class TestLiveCharts : public QObject {
    Q_OBJECT
private slots:
    void runningModeKeepsDisplayTimePlusOneSegments();
    void runningModeGapMovesWindowByTheGap();
    void noChannelCheckedStillCountsAndScrolls();
    void compressingModeTwentySecondsThenExtent();
    void sumChartRangesAutoAndFixed();
    void hiddenHeadValueStillDrawsTemperature();
    void onlySensorTwoConnected();
    void compressingWithoutTimeTraceKeepsFollowingData_data();
    void compressingWithoutTimeTraceKeepsFollowingData();
    void removalOrderWhenTraceStops();
    void channelChartsCountSeparately();
    void headerZeroesEveryPreviousValue();
    void modeSwitchResetsItsChartOnly();
    void allChannelsLayerOrder_data();
    void allChannelsLayerOrder();
    void channelChartScales();
    void replayOfRows();
    void sumScalesAfterReplay_data();
    void sumScalesAfterReplay();
    void replayBadCellSkipsOnlyItsTraceAndRestores();
    void chartSwitchedToRunningOpensItsWindowAgain_data();
    void chartSwitchedToRunningOpensItsWindowAgain();
    void sumModeRestartRestartsTheOtherCounters_data();
    void sumModeRestartRestartsTheOtherCounters();
    void displayTimeChangeResizesTheRunningWindow_data();
    void displayTimeChangeResizesTheRunningWindow();
};

namespace {
// The newest point of a layer lies in the chart's time window.
bool NewestInWindow(const RChartModel& m, int layer)
{
    if (m.ItemCount(layer) == 0) return false;
    const double x = m.Item(layer, m.ItemCount(layer) - 1).x;
    return x >= m.RangeLow(ScaleId::Scale1X) && x <= m.RangeHigh(ScaleId::Scale1X);
}
} // namespace

// A sensor or all-channels chart switched from compressing to running mode in the middle of
// a recording: its next sample opens its window again, so its traces are seen at once.
void TestLiveCharts::chartSwitchedToRunningOpensItsWindowAgain_data()
{
    QTest::addColumn<int>("chart"); // 1: CH1, 2: CH2, 3: all channels
    QTest::newRow("CH1 chart") << 1;
    QTest::newRow("CH2 chart") << 2;
    QTest::newRow("all-channels chart") << 3;
}
void TestLiveCharts::chartSwitchedToRunningOpensItsWindowAgain()
{
    QFETCH(int, chart);
    Rec r(2, 2);
    QVERIFY(r.o.AllChannelsInUse());
    r.o.G1_DisplayModeSwitch = r.o.G2_DisplayModeSwitch = r.o.Channel_DisplayModeSwitch = false;
    r.header();
    for (int s = 0; s < 60; ++s) r.sample(s);
    RChartModel* m = chart == 1 ? &r.c.MultiChart1 : chart == 2 ? &r.c.MultiChart2 : &r.c.ChannelRChart;
    if (chart == 1) {
        r.o.G1_DisplayModeSwitch = true;
        ResetMultiChart1Mode(*m, r.b);
    }
    if (chart == 2) {
        r.o.G2_DisplayModeSwitch = true;
        ResetMultiChart2Mode(*m, r.b);
    }
    if (chart == 3) {
        r.o.Channel_DisplayModeSwitch = true;
        ResetChannelChartMode(*m, r.b);
    }
    for (int s = 60; s < 100; ++s) {
        r.sample(s);
        QVERIFY2(NewestInWindow(*m, 1), qPrintable(QString("sample %1").arg(s)));
    }
    // A running window of its own from the first sample after the switch, scrolled on since.
    QVERIFY(qAbs(r.width(*m) - 31.5) < 1e-6);
    QVERIFY(qAbs(Secs(m->RangeLow(ScaleId::Scale1X)) - 69) < 1e-6);
    QCOMPARE(m->ItemCount(1), 2 * 31);
}

// The sum chart's mode switch restarts the time base of all four charts. A sensor chart that
// kept its old counter would scroll the reopened window at every sample from then on, with
// the newest point pinned to the left edge. Cancel switches it back: a second restart.
void TestLiveCharts::sumModeRestartRestartsTheOtherCounters_data()
{
    QTest::addColumn<int>("switches");
    QTest::newRow("switched once") << 1;
    QTest::newRow("switched and cancelled") << 2;
}
void TestLiveCharts::sumModeRestartRestartsTheOtherCounters()
{
    QFETCH(int, switches);
    Rec r(2, 2);
    r.header();
    for (int s = 0; s < 100; ++s) r.sample(s);
    for (int i = 0; i < switches; ++i) ResetSumChartMode(r.c.RChart1, r.b);
    for (int s = 100; s < 111; ++s) r.sample(s);
    for (const RChartModel* m : {&r.c.RChart1, &r.c.MultiChart1, &r.c.MultiChart2, &r.c.ChannelRChart}) {
        QVERIFY(NewestInWindow(*m, 1));
        // The window opened at the restart and has not moved: ten seconds in, 21.5 to go.
        QCOMPARE(m->RangeLow(ScaleId::Scale1X), kT0 + 100 * kSec);
        QVERIFY(qAbs(r.width(*m) - 31.5) < 1e-6);
    }
    QCOMPARE(r.b.DataCnt1, 11.0);
    QCOMPARE(r.b.DataCnt2, 11.0);
    QCOMPARE(r.b.DataCntChannel, 11.0);
}

// A display time raised or lowered in the middle of a running recording: the window takes the
// new width at the next sample and the newest point stays in view from then on.
void TestLiveCharts::displayTimeChangeResizesTheRunningWindow_data()
{
    QTest::addColumn<int>("chart"); // 0: sum, 1: CH1, 3: all channels
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("changeAt"); // sample
    QTest::newRow("sum chart raised after scrolling") << 0 << 30 << 120 << 100;
    QTest::newRow("sum chart lowered after scrolling") << 0 << 120 << 30 << 200;
    QTest::newRow("sum chart lowered before the window filled") << 0 << 120 << 30 << 60;
    QTest::newRow("CH1 chart lowered") << 1 << 120 << 30 << 200;
    QTest::newRow("CH1 chart raised") << 1 << 30 << 60 << 100;
    QTest::newRow("all-channels chart lowered") << 3 << 60 << 30 << 90;
}
void TestLiveCharts::displayTimeChangeResizesTheRunningWindow()
{
    QFETCH(int, chart);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, changeAt);
    Rec r(2, 2);
    int& d = chart == 0 ? r.o.DisplayTimeNumIO
        : chart == 1    ? r.o.G1_DisplayTimeNumIO
                        : r.o.Channel_DisplayTimeNumIO;
    const RChartModel& m = chart == 0 ? r.c.RChart1 : chart == 1 ? r.c.MultiChart1 : r.c.ChannelRChart;
    d = from;
    r.header();
    for (int s = 0; s < changeAt; ++s) r.sample(s);
    d = to;
    for (int s = changeAt; s < changeAt + 3 * to; ++s) {
        r.sample(s);
        QVERIFY2(NewestInWindow(m, 1), qPrintable(QString("sample %1").arg(s)));
        QVERIFY2(qAbs(r.width(m) - 1.05 * to) < 1e-3,
                 qPrintable(QString("sample %1: %2 s").arg(s).arg(r.width(m))));
    }
    // Long after the change the chart is a plain running chart of the new display time: its
    // newest point sits a twentieth of the display time short of the right edge.
    const double newest = m.Item(1, m.ItemCount(1) - 1).x;
    QVERIFY(qAbs((m.RangeHigh(ScaleId::Scale1X) - newest) / kSec - 0.05 * to) < 1.01);
}

void TestLiveCharts::runningModeKeepsDisplayTimePlusOneSegments()
{
    Rec r(3, 0);
    r.o.Multi1_CheckBox = {false, true, false, true, true}; // channels 1 and 3
    r.header();
    for (int s = 0; s < 40; ++s) r.sample(s);
    const RChartModel& sum = r.c.RChart1;
    // 31 segments (two items each) per trace: head value and temperature.
    QCOMPARE(sum.ItemCount(1), 62);
    QCOMPARE(sum.ItemCount(3), 62);
    QCOMPARE(r.b.DataCnt, 31.0);
    QVERIFY(qAbs(r.width(sum) - 31.5) < 1e-6);
    // Nine scroll steps of one second moved the window on from the start time.
    QVERIFY(qAbs(Secs(sum.RangeLow(ScaleId::Scale1X)) - 9) < 1e-6);
    // The oldest segment left is that of sample 10 (a move from sample 9's time).
    QVERIFY(qAbs(Secs(sum.Item(1, 0).x) - 8) < 1e-6);

    const RChartModel& ch1 = r.c.MultiChart1;
    QCOMPARE(ch1.ItemCount(1), 62);
    QCOMPARE(ch1.ItemCount(2), 0);
    QCOMPARE(ch1.ItemCount(3), 62);
    QVERIFY(qAbs(r.width(ch1) - 31.5) < 1e-6);
}

void TestLiveCharts::runningModeGapMovesWindowByTheGap()
{
    Rec r(1, 0);
    r.header();
    for (int s = 0; s < 35; ++s) r.sample(s);
    const double before = r.c.RChart1.RangeLow(ScaleId::Scale1X);
    const int items = r.c.RChart1.ItemCount();
    r.sample(39); // five seconds after the previous sample
    QVERIFY(qAbs((r.c.RChart1.RangeLow(ScaleId::Scale1X) - before) / kSec - 5) < 1e-6);
    QCOMPARE(r.c.RChart1.ItemCount(), items); // one sample's segments left, one came
}

void TestLiveCharts::noChannelCheckedStillCountsAndScrolls()
{
    Rec r(3, 0);
    r.o.Multi1_CheckBox = {false, false, false, false, false};
    r.header();
    for (int s = 0; s < 40; ++s) r.sample(s);
    QCOMPARE(r.c.MultiChart1.ItemCount(), 0);
    QCOMPARE(r.b.DataCnt1, 31.0);
    QVERIFY(qAbs(Secs(r.c.MultiChart1.RangeLow(ScaleId::Scale1X)) - 9) < 1e-6);
}

void TestLiveCharts::compressingModeTwentySecondsThenExtent()
{
    Rec r(1, 0);
    r.o.DisplayModeSwitch = false;
    r.o.G1_DisplayModeSwitch = false;
    r.header();
    r.sample(0);
    QCOMPARE(r.c.RChart1.RangeLow(ScaleId::Scale1X), kT0);
    QVERIFY(qAbs(r.width(r.c.RChart1) - 20) < 1e-6);
    for (int s = 1; s <= 600; ++s) r.sample(s);
    QCOMPARE(r.c.RChart1.RangeLow(ScaleId::Scale1X), kT0);
    QCOMPARE(r.c.RChart1.RangeHigh(ScaleId::Scale1X), kT0 + 600 * kSec);
    QCOMPARE(r.c.RChart1.ItemCount(1), 601 * 2); // nothing is removed
    QCOMPARE(r.c.MultiChart1.RangeHigh(ScaleId::Scale1X), kT0 + 600 * kSec);
}

void TestLiveCharts::sumChartRangesAutoAndFixed()
{
    Rec r(1, 1);
    r.o.CH2_AutoRangeSwitch = false;
    r.o.CH2_minRangeIO = 0;
    r.o.CH2_maxRangeIO = 200;
    r.header();
    const double v1[] = {2, 10, 4}, v2[] = {-300, 500, 1};
    for (int s = 0; s < 3; ++s) {
        r.KVR.Sensor1.Wert[0] = v1[s];
        r.KVR.Sensor2.Wert[0] = v2[s];
        r.KVR.Sensor1.Temp = 25;
        r.sample(s);
    }
    const RChartModel& c = r.c.RChart1;
    QCOMPARE(c.RangeLow(ScaleId::Scale1Y), -0.05);
    QVERIFY(qFuzzyCompare(c.RangeHigh(ScaleId::Scale1Y), 11.0));
    QCOMPARE(c.RangeLow(ScaleId::Scale2Y), 0.0);
    QCOMPARE(c.RangeHigh(ScaleId::Scale2Y), 200.0);
    // Temperatures are never fitted: layer 4 on layer 3's scale, 0 to 80 as the form sets it.
    QCOMPARE(c.RangeHigh(ScaleId::Scale3Y), 80.0);
    QCOMPARE(c.RangeHigh(ScaleId::Scale4Y), 80.0);
    QCOMPARE(c.ItemCount(4), 6);
    QCOMPARE(c.Item(4, 1).color, clNavy);
    QCOMPARE(int(c.Item(4, 1).pen), int(psDot));
    QCOMPARE(int(c.Item(4, 1).width), 1);
    QCOMPARE(c.Item(2, 1).color, clNavy);
    QCOMPARE(int(c.Item(2, 1).width), 2);
    // The first sample starts each trace with a vertical segment from 0 at the start time.
    QCOMPARE(c.Item(1, 0).x, kT0);
    QCOMPARE(c.Item(1, 0).y, 0.0);
    QCOMPARE(c.Item(1, 1).x, kT0);
    QCOMPARE(c.Item(1, 1).y, 2.0);
}

void TestLiveCharts::hiddenHeadValueStillDrawsTemperature()
{
    Rec r(1, 0);
    r.KVR.Sensor1.ShowSum = false;
    r.KVR.Sensor1.Temp = 30;
    r.header();
    for (int s = 0; s < 40; ++s) r.sample(s);
    const RChartModel& c = r.c.RChart1;
    QCOMPARE(c.ItemCount(1), 0);
    QCOMPARE(c.ItemCount(3), 62); // the scroll step removed only temperature items
    QCOMPARE(c.RangeLow(ScaleId::Scale1Y), -0.05);
    QCOMPARE(c.RangeHigh(ScaleId::Scale1Y), 0.05);
}

void TestLiveCharts::onlySensorTwoConnected()
{
    Rec r(0, 1);
    r.o.DisplayModeSwitch = false;
    r.header();
    for (int s = 0; s <= 60; ++s) {
        r.KVR.Sensor2.Wert[0] = s;
        r.sample(s);
    }
    const RChartModel& c = r.c.RChart1;
    QCOMPARE(c.ItemCount(1), 0);
    QCOMPARE(c.ItemCount(3), 0);
    QCOMPARE(c.ItemCount(2), 122);
    QCOMPARE(c.RangeHigh(ScaleId::Scale1X), kT0 + 60 * kSec);
    QCOMPARE(c.ActiveLayer(), 2);
}

// The trace that gives a compressing chart its time extent has no points: the axis follows
// the traces that are drawn, never freezes and never jumps to 1.7e308.
void TestLiveCharts::compressingWithoutTimeTraceKeepsFollowingData_data()
{
    QTest::addColumn<int>("chart"); // 0 sum chart, 1 CH1 chart
    QTest::addColumn<bool>("sensor2");
    QTest::newRow("sum chart, head value hidden") << 0 << false;
    QTest::newRow("sum chart, sensor 2 head hidden") << 0 << true;
    QTest::newRow("CH1 chart, channel 1 unchecked") << 1 << false;
}

void TestLiveCharts::compressingWithoutTimeTraceKeepsFollowingData()
{
    QFETCH(int, chart);
    QFETCH(bool, sensor2);
    Rec r(2, sensor2 ? 1 : 0);
    r.o.DisplayModeSwitch = false;
    r.o.G1_DisplayModeSwitch = false;
    r.o.Multi1_CheckBox[1] = false;
    if (chart == 0 && !sensor2) r.KVR.Sensor1.ShowSum = false;
    if (sensor2) r.KVR.Sensor2.ShowSum = false;
    r.header();
    for (int s = 0; s <= 100; ++s) r.sample(s);
    const RChartModel& c = chart == 0 ? r.c.RChart1 : r.c.MultiChart1;
    QCOMPARE(c.RangeLow(ScaleId::Scale1X), kT0);
    QCOMPARE(c.RangeHigh(ScaleId::Scale1X), kT0 + 100 * kSec);
}

// A channel switched off mid-recording: fewer items leave per sample, and they leave in
// order of age across the whole chart.
void TestLiveCharts::removalOrderWhenTraceStops()
{
    Rec r(2, 0);
    r.header();
    for (int s = 0; s < 40; ++s) r.sample(s);
    const RChartModel& c = r.c.MultiChart1;
    QCOMPARE(c.ItemCount(1), 62);
    QCOMPARE(c.ItemCount(2), 62);
    r.o.Multi1_CheckBox[2] = false;
    for (int s = 40; s < 60; ++s) r.sample(s);
    // 20 samples removed 20 pairs, alternately the oldest of layer 1 and of layer 2.
    QCOMPARE(c.ItemCount(), 124);
    QCOMPARE(c.ItemCount(2), 42);
    QCOMPARE(c.ItemCount(1), 82);
    QVERIFY(qAbs(Secs(c.Item(2, 1).x) - 19) < 1e-6);
    QVERIFY(qAbs(Secs(c.Item(1, 1).x) - 19) < 1e-6);
    // Layer 2 keeps losing a segment every second sample until it is empty.
    for (int s = 60; s < 101; ++s) r.sample(s);
    QCOMPARE(c.ItemCount(2), 2);
    r.sample(101);
    QCOMPARE(c.ItemCount(2), 0);
    QCOMPARE(c.ItemCount(1), 124);
}

// The all-channels chart has a counter of its own: with display times 60 and 120 both
// running charts keep their full windows.
void TestLiveCharts::channelChartsCountSeparately()
{
    Rec r(2, 1);
    r.o.G1_DisplayTimeNumIO = 60;
    r.o.Channel_DisplayTimeNumIO = 120;
    QVERIFY(r.o.AllChannelsInUse());
    r.header();
    for (int s = 0; s < 200; ++s) r.sample(s);
    QCOMPARE(r.b.DataCnt1, 61.0);
    QCOMPARE(r.b.DataCntChannel, 121.0);
    QCOMPARE(r.c.MultiChart1.ItemCount(1), 2 * 61);
    QCOMPARE(r.c.ChannelRChart.ItemCount(1), 2 * 121);
    QCOMPARE(r.c.ChannelRChart.ItemCount(3), 2 * 121);
    QVERIFY(qAbs(r.width(r.c.ChannelRChart) - 126) < 1e-6);
    // Reset with its own mode switch: its counter only.
    ResetChannelChartMode(r.c.ChannelRChart, r.b);
    QCOMPARE(r.b.DataCntChannel, 0.0);
    QCOMPARE(r.b.DataCnt1, 61.0);
}

// A stale value of the previous recording must not stay in a compressing chart's auto range.
void TestLiveCharts::headerZeroesEveryPreviousValue()
{
    Rec r(2, 2);
    r.o.DisplayModeSwitch = r.o.G1_DisplayModeSwitch = r.o.G2_DisplayModeSwitch = r.o.Channel_DisplayModeSwitch =
        false;
    auto setAll = [&](double v) {
        for (Sensor* s : {&r.KVR.Sensor1, &r.KVR.Sensor2}) {
            s->Wert.fill(v);
            s->Temp = v;
        }
    };
    r.header();
    setAll(1000);
    for (int s = 0; s < 5; ++s) r.sample(s);
    r.header();
    setAll(1);
    for (int s = 100; s < 105; ++s) r.sample(s);
    QCOMPARE(r.b.Save2, 1.0);
    // Fitted layers: the head values of the sum chart (temperatures are not fitted), two
    // channels on each sensor chart, four on the all-channels chart.
    const std::pair<const RChartModel*, int> fitted[] = {
        {&r.c.RChart1, 2}, {&r.c.MultiChart1, 2}, {&r.c.MultiChart2, 2}, {&r.c.ChannelRChart, 4}};
    for (const auto& [m, layers] : fitted)
        for (int l = 1; l <= layers; ++l) {
            QVERIFY2(qFuzzyCompare(m->YHigh(l), 1.1), qPrintable(QString::number(m->YHigh(l))));
            const MinMax mm = m->FindMinMax(l, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
            QCOMPARE(mm.MinY, 0.0);
        }
    const MinMax t = r.c.RChart1.FindMinMax(4, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
    QCOMPARE(t.MaxY, 1.0);
}

void TestLiveCharts::modeSwitchResetsItsChartOnly()
{
    Rec r(2, 0);
    r.header();
    r.KVR.Sensor1.Wert = {5, 6, 7, 0, 0};
    for (int s = 0; s < 3; ++s) r.sample(s);
    ResetSumChartMode(r.c.RChart1, r.b);
    QCOMPARE(r.c.RChart1.ItemCount(), 0);
    QCOMPARE(r.b.StartTime, 0.0);
    QCOMPARE(r.b.Save1, 0.0);
    QCOMPARE(r.b.TempSave1, 0.0);
    QVERIFY(r.c.MultiChart1.ItemCount() > 0);
    QCOMPARE(r.b.SaveMulti1[1], 6.0);
    ResetMultiChart1Mode(r.c.MultiChart1, r.b);
    QCOMPARE(r.c.MultiChart1.ItemCount(), 0);
    QCOMPARE(r.b.SaveMulti1[1], 0.0);
    // The next sample opens new windows on all charts.
    r.sample(10);
    QCOMPARE(r.b.StartTime1, kT0 + 10 * kSec);
    QCOMPARE(r.c.MultiChart1.RangeLow(ScaleId::Scale1X), kT0 + 10 * kSec);
}

void TestLiveCharts::allChannelsLayerOrder_data()
{
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<QList<double>>("values"); // value drawn on layers 1..4, 0 = none
    QTest::addColumn<QList<int>>("colours");   // 1x: Multi1_Color[x], 2x: Multi2_Color[x]
    QTest::addColumn<int>("margin");
    QTest::newRow("1+2") << 1 << 2 << QList<double>{10, 21, 22, 0} << QList<int>{11, 21, 22, 0} << 156;
    QTest::newRow("1+3") << 1 << 3 << QList<double>{10, 21, 22, 23} << QList<int>{11, 21, 22, 23} << 208;
    QTest::newRow("2+1") << 2 << 1 << QList<double>{11, 12, 20, 0} << QList<int>{11, 12, 21, 0} << 156;
    QTest::newRow("2+2") << 2 << 2 << QList<double>{11, 12, 21, 22} << QList<int>{11, 12, 21, 22} << 208;
    QTest::newRow("3+1") << 3 << 1 << QList<double>{11, 12, 13, 20} << QList<int>{11, 12, 13, 21} << 208;
}

void TestLiveCharts::allChannelsLayerOrder()
{
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, colours);
    QFETCH(int, margin);
    for (bool running : {true, false}) {
        Rec r(n1, n2);
        r.o.Channel_DisplayModeSwitch = running;
        r.o.Multi1_Color = {0, 0x11, 0x12, 0x13, 0x14};
        r.o.Multi2_Color = {0, 0x21, 0x22, 0x23, 0x24};
        r.o.Multi1_CheckBox = {false, false, false, false, false}; // not read by this chart
        r.KVR.Sensor1.Wert = {10, 11, 12, 13, 14};
        r.KVR.Sensor2.Wert = {20, 21, 22, 23, 24};
        for (int k = 0; k <= 4; ++k) {
            r.KVR.Sensor1.Einheit[std::size_t(k)] = QStringLiteral("u1.%1").arg(k);
            r.KVR.Sensor2.Einheit[std::size_t(k)] = QStringLiteral("u2.%1").arg(k);
        }
        QVERIFY(r.o.AllChannelsInUse());
        r.header();
        r.sample(0);
        const RChartModel& c = r.c.ChannelRChart;
        for (int l = 1; l <= 4; ++l) {
            const double v = values[l - 1];
            if (v == 0) {
                QCOMPARE(c.ItemCount(l), 0);
                continue;
            }
            QCOMPARE(c.ItemCount(l), 2);
            QCOMPARE(c.Item(l, 1).y, v);
            const int col = colours[l - 1];
            QCOMPARE(c.Item(l, 1).color, TColor(((col / 10) << 4) | (col % 10)));
        }
        SetupAllChannelScales(r.c.ChannelRChart, r.KVR.Sensor1, r.KVR.Sensor2, r.o.Multi1_Color, r.o.Multi2_Color);
        QCOMPARE(c.MarginLeft, margin);
        const ScaleId ids[] = {ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y, ScaleId::Scale4Y};
        for (int k = 1; k <= 4; ++k) {
            const RScale& s = c.Scale(ids[k - 1]);
            QCOMPARE(s.Visible, values[k - 1] != 0);
            if (!s.Visible) continue;
            const int col = colours[k - 1];
            // A one-channel sensor's scale carries its head unit.
            const bool single = (col / 10 == 1 ? n1 : n2) == 1;
            QCOMPARE(s.Caption, QStringLiteral("u%1.%2").arg(col / 10).arg(single ? 0 : col % 10));
            QCOMPARE(s.ColorScale, TColor(((col / 10) << 4) | (col % 10)));
        }
    }
}

void TestLiveCharts::channelChartScales()
{
    RChartModel c;
    SetupMultiChart1(c);
    Sensor s;
    s.NumberOfChannels = 3;
    s.Einheit = {QString(), "a", "b", "c", "d"};
    SetupChannelChartScales(c, s, {0, 1, 2, 3, 4});
    QCOMPARE(c.MarginLeft, 156);
    QCOMPARE(c.Scale(ScaleId::Scale3Y).Caption, QStringLiteral("c"));
    QVERIFY(c.Scale(ScaleId::Scale3Y).Visible);
    QVERIFY(!c.Scale(ScaleId::Scale4Y).Visible);
    QCOMPARE(c.Scale(ScaleId::Scale4Y).ColorScale, TColor(4));
    // An impossible count changes colours and margin but neither captions nor visibility.
    s.NumberOfChannels = 7;
    SetupChannelChartScales(c, s, {0, 5, 5, 5, 5});
    QCOMPARE(c.Scale(ScaleId::Scale3Y).Caption, QStringLiteral("c"));
    QVERIFY(!c.Scale(ScaleId::Scale4Y).Visible);
    QCOMPARE(c.Scale(ScaleId::Scale1Y).ColorScale, TColor(5));
}

// Sensor 2's sum scale stands beside sensor 1's only while that one is shown; otherwise it
// takes the first place, whatever an earlier file left there.
void TestLiveCharts::sumScalesAfterReplay_data()
{
    QTest::addColumn<bool>("on1");
    QTest::addColumn<bool>("sum1");
    QTest::addColumn<bool>("visible1");
    QTest::addColumn<int>("pos2");
    QTest::newRow("both sums: sensor 2's scale beside sensor 1's") << true << true << true << 52;
    QTest::newRow("sensor 1 shows no sum: sensor 2's scale at the plot") << true << false << false << 0;
    QTest::newRow("sensor 2 alone: its scale at the plot") << false << false << false << 0;
}

void TestLiveCharts::sumScalesAfterReplay()
{
    QFETCH(bool, on1);
    QFETCH(bool, sum1);
    Rec r(1, 1);
    r.KVR.Sensor1.connected = on1;
    r.KVR.Sensor1.ShowSum = sum1;
    r.c.RChart1.SetScalePos(ScaleId::Scale2Y, 52);
    r.b.StartTime = kT0;
    r.b.Zeit = kT0 + 10 * kSec;
    TextTable RL, M1, M2;
    const RowValueStore values(RL, M1, M2);
    RangeChartsAfterReplay(r.c, r.b, r.KVR, r.o, values);
    QTEST(r.c.RChart1.Scale(ScaleId::Scale1Y).Visible, "visible1");
    QVERIFY(r.c.RChart1.Scale(ScaleId::Scale2Y).Visible);
    QTEST(r.c.RChart1.Scale(ScaleId::Scale2Y).ScalePos, "pos2");
}

void TestLiveCharts::replayOfRows()
{
    Rec r(3, 1);
    r.o.Multi1_CheckBox = {false, true, false, true, true}; // the replay ignores them
    r.KVR.Sensor2.ShowSum = false;
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    M1.SetColCount(11);
    M2.SetColCount(8);
    RL.AddRow({"01.01.2026", "12:00:00", "abc", "7", "", "", "20", "21"});
    M1.AddRow({"01.01.2026", "12:00:00", "1", "", "", "2", "", "", "3,5"});
    M2.AddRow({"01.01.2026", "12:00:00"});
    FormatSettings().DecimalSeparator = ',';
    r.b.SaveMulti1 = {0, 9, 9, 9, 9};
    r.b.SaveChannel = {0, 8, 8, 8, 8};
    r.b.OldDateTime = kT0;
    r.b.Zeit = kT0 + kSec;

    const RowValueStore values(RL, M1, M2);
    ChartPaintGuard guard({&r.c.RChart1, &r.c.MultiChart1, &r.c.ChannelRChart});
    UpdateTempChartTime(r.c.RChart1, r.b, r.b.Zeit, 20, 21, false);
    UpdateChannelViewTime(r.c.ChannelRChart, r.b, r.KVR, r.o, values, r.b.Zeit, 1);
    UpdateChart1Time(r.c.MultiChart1, r.b, r.KVR, r.o, values, r.b.Zeit, 1);
    UpdateChartTimeAuto(r.c.RChart1, r.b, r.KVR, values, 1);

    const RChartModel& sum = r.c.RChart1;
    QCOMPARE(sum.ItemCount(3), 2);
    QCOMPARE(sum.ItemCount(4), 0); // Zwei false: only layer 3
    QCOMPARE(sum.Item(3, 1).color, clBlue);
    QCOMPARE(sum.Item(3, 1).y, 20.0);
    QCOMPARE(sum.Item(1, 1).y, 0.0); // "abc" is drawn as 0
    QCOMPARE(sum.ItemCount(2), 0);   // sensor 2's head value is hidden
    QCOMPARE(sum.Item(1, 0).x, kT0); // from OldDateTime
    QCOMPARE(sum.Item(1, 1).x, kT0 + kSec);
    const RChartModel& ch1 = r.c.MultiChart1;
    QCOMPARE(ch1.ItemCount(2), 2);   // unchecked, replayed all the same
    QCOMPARE(ch1.Item(2, 0).y, 9.0); // from the previous value it held
    QCOMPARE(ch1.Item(3, 1).y, 3.5);
    QCOMPARE(r.b.SaveMulti1[3], 3.5);
    const RChartModel& all = r.c.ChannelRChart;
    QCOMPARE(all.Item(4, 1).y, 7.0); // sensor 2's single trace from the sum table
    QCOMPARE(all.Item(4, 1).color, r.o.Multi2_Color[1]);
    // No fit, no removal, no counting.
    QCOMPARE(r.b.DataCnt, 0.0);
    QCOMPARE(sum.RangeHigh(ScaleId::Scale1Y), 21.0);
    QVERIFY(sum.PaintSuppressed());
}

void TestLiveCharts::replayBadCellSkipsOnlyItsTraceAndRestores()
{
    Rec r(1, 2);
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    RL.AddRow({"01.01.2026", "12:00:00", "abc", "7"});
    RL.AddRow({"01.01.2026", "12:00:01", "4", "7"});
    M2.SetColCount(8);
    M2.AddRow({"01.01.2026", "12:00:00", "1", "", "", "2"});
    M2.AddRow({"01.01.2026", "12:00:01", "1", "", "", "2"});
    const RowValueStore values(RL, M1, M2);
    FormatSettings().DecimalSeparator = ',';
    r.b.SaveChannel = {0, 5, 5, 5, 5};
    r.b.OldDateTime = kT0;
    r.b.Zeit = kT0 + kSec;
    {
        ChartPaintGuard guard({&r.c.RChart1, &r.c.MultiChart1, &r.c.MultiChart2, &r.c.ChannelRChart});
        FormatSettings().DecimalSeparator = '.';
        FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        UpdateChannelViewTime(r.c.ChannelRChart, r.b, r.KVR, r.o, values, r.b.Zeit, 1);
        r.b.OldDateTime = r.b.Zeit;
        r.b.Zeit += kSec;
        UpdateChannelViewTime(r.c.ChannelRChart, r.b, r.KVR, r.o, values, r.b.Zeit, 2);
        QVERIFY(r.c.ChannelRChart.PaintSuppressed());
    }
    const RChartModel& all = r.c.ChannelRChart;
    // Row 1's "abc" draws nothing; row 2 joins on from the last good value, at row 1's time.
    QCOMPARE(all.ItemCount(1), 2);
    QCOMPARE(all.Item(1, 0).x, kT0 + kSec);
    QCOMPARE(all.Item(1, 0).y, 5.0);
    QCOMPARE(all.Item(1, 1).y, 4.0);
    QCOMPARE(r.b.SaveChannel[1], 4.0);
    // The other traces of the bad row are drawn.
    QCOMPARE(all.ItemCount(2), 4);
    QCOMPARE(all.Item(2, 1).y, 1.0);
    QCOMPARE(all.ItemCount(3), 4);
    for (const RChartModel* m : {&r.c.RChart1, &r.c.MultiChart1, &r.c.MultiChart2, &r.c.ChannelRChart})
        QVERIFY(!m->PaintSuppressed());
    QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));
    QCOMPARE(FormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));
}

QTEST_GUILESS_MAIN(TestLiveCharts)
#include "test_live_charts.moc"
