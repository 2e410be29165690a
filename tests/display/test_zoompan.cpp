// The chart side of zoom, drag, cursor and Reset Zoom, without a widget: which chart takes
// which range, what keeps its Y, where the cursor reads, and what a reset brings back.
#include "display/zoompan.h"
#include "display/redraw.h"
#include "display/yrange.h"
#include "display/rowvalues.h"
#include "core/texttable.h"
#include <QtTest>
#include <stdexcept>

using namespace kvr;

namespace {
// Time values are counted in days, so one second is 1/86400 of a unit, and kT0 + i * kSec lies i
// seconds after kT0 on the same day.
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46000.5; // 12:00:00

// Two sensors of two channels each, 60 samples in compressing mode: the charts hold the
// whole series, as after a load or a stopped recording.
struct Series {
    // Set up first in the constructor, before the sensor records and options are touched, and then
    // filled one sample at a time.
    LiveCharts c;
    // Holds the recording's StartTime and the current sample time Zeit; the reset tests later pass
    // both to ResetZoomCharts and expect StartTime to read kT0.
    ChartBook b;
    Device KVR;
    ChartOptions o;

    // With sensor2 false, sensor 2 stays disconnected, its sum hidden and adding channels off;
    // samples is the count of one-second samples, 60 by default, so Zeit ends at kT0 + 59 s.
    explicit Series(bool sensor2 = true, int samples = 60)
    {
        SetupCharts(c);
        ResetSensorRecords(KVR);
        for (Sensor* s : {&KVR.Sensor1, &KVR.Sensor2}) {
            s->NumberOfChannels = 2;
            s->ShowSum = true;
        }
        KVR.Sensor1.connected = true;
        KVR.Sensor2.connected = sensor2;
        KVR.Sensor2.ShowSum = sensor2;
        o.DisplayModeSwitch = o.G1_DisplayModeSwitch = o.G2_DisplayModeSwitch = o.Channel_DisplayModeSwitch =
            false;
        o.AddChannelsEnabled = sensor2;
        // Leaves StartTime at 0, so the first pass of the loop below runs FirstSampleWindows
        // exactly once.
        ResetChartsForRecording(c, b);
        for (int i = 0; i < samples; ++i) {
            b.Zeit = kT0 + i * kSec;
            if (b.StartTime == 0) FirstSampleWindows(c, b, o);
            // Worked values: sensor 1's head runs 10..16 and sensor 2's 100..104; channel k of
            // sensor 1 is 3k + i % 4 (channel 1 3..6, channel 2 6..9), of sensor 2 50k + i % 3
            // (channel 1 50..52, channel 2 100..102).
            KVR.Sensor1.Wert[0] = 10 + i % 7;
            KVR.Sensor2.Wert[0] = 100 + i % 5;
            KVR.Sensor1.Temp = 25;
            KVR.Sensor2.Temp = 30;
            for (int k = 1; k <= 2; ++k) {
                KVR.Sensor1.Wert[k] = k * 3 + i % 4;
                KVR.Sensor2.Wert[k] = k * 50 + i % 3;
            }
            UpdateLiveCharts(c, b, KVR, o);
        }
    }
};

// One layer's X and Y range, taken as a snapshot so a later state can be compared with it.
struct Ranges {
    double xl, xh, yl, yh;
};
Ranges LayerRanges(const RChartModel& m, int l)
{
    return {m.XLow(l), m.XHigh(l), m.YLow(l), m.YHigh(l)};
}
// Exact equality, not a fuzzy compare: a range that is meant to stay untouched must come back bit
// for bit.
bool Same(const Ranges& a, const Ranges& b)
{
    return a.xl == b.xl && a.xh == b.xh && a.yl == b.yl && a.yh == b.yh;
}
} // namespace

class TestZoomPan : public QObject {
    Q_OBJECT
private slots:
    void followersInTableOrder_data();
    void followersInTableOrder();
    void zoomHandsTheWindowOnAndOnlyTheZoomedChartFitsItsY_data();
    void zoomHandsTheWindowOnAndOnlyTheZoomedChartFitsItsY();
    void dragKeepsTheGrabbedTimeUnderTheMouseAndEveryLayersY();
    void resetBringsEveryChartBackIncludingTheTemperatureScale();
    void resetWithSensor2AbsentLeavesItsChartAndScale();
    void resetScalePositions_data();
    void resetScalePositions();
    void resetBeforeAnyDataGivesEveryChartAnEmptyWindow();
    void resetFixedRangesOnTheChannelCharts();
    void resetGuardAllowsPaintingAgainAfterAnError();
    void wholeSeriesSpansEveryRowTime_data();
    void wholeSeriesSpansEveryRowTime();
    void redrawAndResetShowEverySampleOfTheSeries_data();
    void redrawAndResetShowEverySampleOfTheSeries();
    void cursorTextAndSeconds_data();
    void cursorTextAndSeconds();
    void cursorRowByFullDateTime_data();
    void cursorRowByFullDateTime();
    void sumReadoutPastTheLastRowShowsBlankAndUnit();
    void sumReadoutOfEachSensorReadsItsOwnColumn();
    void channelReadoutKeepsValuesThatDoNotConvert();
};

// For each of the four charts, the followers are the other three in ascending id order, never the
// zoomed chart itself.
void TestZoomPan::followersInTableOrder_data()
{
    QTest::addColumn<int>("zoomed");
    QTest::addColumn<QList<int>>("followers");
    QTest::newRow("sum chart") << 0 << QList<int>{1, 2, 3};
    QTest::newRow("CH1 chart") << 1 << QList<int>{0, 2, 3};
    QTest::newRow("CH2 chart") << 2 << QList<int>{0, 1, 3};
    QTest::newRow("all-channels chart") << 3 << QList<int>{0, 1, 2};
}

void TestZoomPan::followersInTableOrder()
{
    QFETCH(int, zoomed);
    QFETCH(QList<int>, followers);
    const auto f = ZoomFollowers(ChartId(zoomed));
    QList<int> got;
    for (ChartId id : f) got << int(id);
    QCOMPARE(got, followers);
}

// Eight rows: each of the four charts zoomed once with automatic Y and once with fixed Y.
void TestZoomPan::zoomHandsTheWindowOnAndOnlyTheZoomedChartFitsItsY_data()
{
    QTest::addColumn<int>("zoomed");
    QTest::addColumn<bool>("automatic");
    for (int z = 0; z < 4; ++z) {
        QTest::addRow("chart %d, automatic Y", z) << z << true;
        QTest::addRow("chart %d, fixed Y", z) << z << false;
    }
}

void TestZoomPan::zoomHandsTheWindowOnAndOnlyTheZoomedChartFitsItsY()
{
    QFETCH(int, zoomed);
    QFETCH(bool, automatic);
    Series s;
    // Every chart's switch gets the same value, so whichever chart is zoomed reads automatic or
    // fixed Y as the row asks.
    s.o.CH1_AutoRangeSwitch = s.o.CH2_AutoRangeSwitch = s.o.G1_AutoRangeSwitch = s.o.G2_AutoRangeSwitch =
        s.o.Channel_AutoRangeSwitch = automatic;
    s.o.CH1_minRangeIO = s.o.G1_minRangeIO = s.o.G2_minRangeIO = s.o.Channel_minRangeIO = -7;
    s.o.CH1_maxRangeIO = s.o.G1_maxRangeIO = s.o.G2_maxRangeIO = s.o.Channel_maxRangeIO = 77;
    // CH2's fixed range differs from all the others, so the check can tell that the sum chart's
    // layer 2 reads CH2's range and its layer 1 CH1's.
    s.o.CH2_minRangeIO = -8;
    s.o.CH2_maxRangeIO = 88;
    RChartModel& own = ChartModel(s.c, ChartId(zoomed));
    // What the zoom window leaves: a narrower window, and odd Y ranges everywhere.
    const double lo = kT0 + 10 * kSec, hi = kT0 + 20 * kSec;
    // Gives layers 1..4 of every chart a distinct wide Y range and a one-second X window, so a
    // follower that refitted its Y, or kept its old X, would show.
    for (int id = 0; id < 4; ++id)
        for (int l = 1; l <= 4; ++l)
            ChartModel(s.c, ChartId(id)).SetRange(l, kT0, -1000 - l, kT0 + kSec, 1000 + l);
    // Layer 0 carries the zoom window; the checks below expect the zoomed chart's layers that are
    // not fitted (3 on the sum chart, 6 on a channel chart) to read -3..3 afterwards.
    own.SetRange(0, lo, -3, hi, 3);
    // Indexed by layer 1..4; index 0 stays unused.
    Ranges before[4][5];
    for (int id = 0; id < 4; ++id)
        for (int l = 1; l <= 4; ++l) before[id][l] = LayerRanges(ChartModel(s.c, ChartId(id)), l);

    ZoomPanCharts(s.c, ChartId(zoomed), s.o);

    // Followers take only the zoomed X window; each layer's Y must equal the snapshot taken before
    // the zoom.
    for (ChartId f : ZoomFollowers(ChartId(zoomed))) {
        const RChartModel& m = ChartModel(s.c, f);
        QCOMPARE(m.RangeLow(ScaleId::Scale1X), lo);
        QCOMPARE(m.RangeHigh(ScaleId::Scale1X), hi);
        for (int l = 1; l <= 4; ++l) {
            QCOMPARE(m.YLow(l), before[int(f)][l].yl);
            QCOMPARE(m.YHigh(l), before[int(f)][l].yh);
        }
    }
    QCOMPARE(own.RangeLow(ScaleId::Scale1X), lo);
    QCOMPARE(own.RangeHigh(ScaleId::Scale1X), hi);
    if (zoomed == 0) {
        // Layers 1 and 2 fitted, the temperature scale untouched.
        if (automatic) {
            // Head values 10..16 after the recording's start from 0: a 3 % margin of the
            // span at each end.
            QCOMPARE(own.YLow(1), -16 * 0.03);
            // Worked numbers for the 10..20 s window: a span of 0..16 gives margins of 0.48, so
            // -0.48..16.48; for layer 2, 0..104 gives a low of -3.12.
            QCOMPARE(own.YHigh(1), 16 + 16 * 0.03);
            QCOMPARE(own.YLow(2), -104 * 0.03);
        } else {
            QCOMPARE(own.YLow(1), -7.0);
            QCOMPARE(own.YHigh(1), 77.0);
            QCOMPARE(own.YLow(2), -8.0);
            QCOMPARE(own.YHigh(2), 88.0);
        }
        QCOMPARE(own.YLow(3), -3.0);
        QCOMPARE(own.YHigh(3), 3.0);
    } else {
        // Every layer of the zoomed channel chart; an empty one keeps its range when fitted.
        if (automatic) {
            // Within samples 10..20, i % 4 reaches 3 and i % 3 reaches 2: the top of channel 2 is
            // 9 on the CH1 chart and on the all-channels chart, and 102 on the CH2 chart, so the
            // expected highs are 9.27 and 105.06.
            const int top = zoomed == 1 ? 6 + 3 : (zoomed == 2 ? 100 + 2 : 6 + 3);
            QCOMPARE(own.YHigh(2), top + top * 0.03);
            QCOMPARE(own.YLow(6), -3.0);
        } else {
            // On the channel charts every fixed layer is expected at -7..77; CH2's -8..88 is
            // expected on no layer there.
            for (int k = 1; k <= 4; ++k) {
                QCOMPARE(own.YLow(k), -7.0);
                QCOMPARE(own.YHigh(k), 77.0);
            }
        }
    }
}

void TestZoomPan::dragKeepsTheGrabbedTimeUnderTheMouseAndEveryLayersY()
{
    Series s;
    RChartModel& m = s.c.RChart1;
    // Layer 1 sets a 100 s window from kT0 with Y 0..20; layers 2 and 3 set only their own Y, and
    // layer 4 is never set here yet is expected at 80 below, like layer 3.
    m.SetRange(1, kT0, 0, kT0 + 100 * kSec, 20);
    m.SetRange(2, 0, 90, 0, 110);
    m.SetRange(3, 0, 0, 0, 80);
    // The chart's pixel mapping over a 1000-pixel plot, as the view reads it from the model.
    auto toX = [&](int px) {
        const double lo = m.RangeLow(ScaleId::Scale1X), hi = m.RangeHigh(ScaleId::Scale1X);
        return lo + px / 1000.0 * (hi - lo);
    };
    // Pixel 200 of 1000 in a 100 s window is kT0 + 20 s; it is both the grabbed time and the
    // drag's start.
    const double grabbed = toX(200);
    const double start = grabbed;
    // The mouse moves right, back left and far left; each PanStep gets the time now under the
    // mouse and the grabbed time.
    for (int px : {230, 260, 300, 280, 500, 100}) {
        PanStep(m, toX(px), start);
        // The grabbed time is under the mouse after every step.
        QVERIFY(qAbs(toX(px) - grabbed) < 1e-9);
    }
    // Panning never changes the window's width: it stays 100 s.
    QVERIFY(qAbs((m.RangeHigh(ScaleId::Scale1X) - m.RangeLow(ScaleId::Scale1X)) / kSec - 100) < 1e-6);
    // Worked end: at pixel 100 the grabbed kT0 + 20 s must sit 10 % into a 100 s window, so the
    // window starts at kT0 + 10 s.
    QVERIFY(qAbs(m.RangeLow(ScaleId::Scale1X) - (kT0 + 10 * kSec)) < 1e-9);
    // Only the time axis moved: the temperature scale is still 0..80, layer 2 still its own.
    QCOMPARE(m.YLow(1), 0.0);
    QCOMPARE(m.YHigh(1), 20.0);
    QCOMPARE(m.YLow(2), 90.0);
    QCOMPARE(m.YHigh(2), 110.0);
    QCOMPARE(m.YLow(3), 0.0);
    QCOMPARE(m.YHigh(3), 80.0);
    QCOMPARE(m.YHigh(4), 80.0);
}

void TestZoomPan::resetBringsEveryChartBackIncludingTheTemperatureScale()
{
    Series s;
    // A zoom window on the sum chart narrowed every scale, the temperature one too.
    for (int id = 0; id < 4; ++id) ChartModel(s.c, ChartId(id)).SetRange(0, kT0 + 5 * kSec, 1, kT0 + 9 * kSec, 2);
    s.c.RChart1.SetRange(3, 0, 20, 0, 30);
    // StartTime is kT0 and Zeit is kT0 + 59 s, the first and last sample.
    ResetZoomCharts(s.c, s.KVR, s.o, s.b.StartTime, s.b.Zeit);

    const double t1 = kT0, t2 = kT0 + 59 * kSec;
    for (int id = 0; id < 4; ++id) {
        const RChartModel& m = ChartModel(s.c, ChartId(id));
        QCOMPARE(m.RangeLow(ScaleId::Scale1X), t1);
        QCOMPARE(m.RangeHigh(ScaleId::Scale1X), t2);
    }
    // The value layers: the rule over the points strictly inside the window.
    for (int l = 1; l <= 2; ++l) {
        // FindMinMax over the whole window with no Y limit, then ApplyYRangeRule widens the pair
        // in place; the reset must land on exactly that pair.
        MinMax mm = s.c.RChart1.FindMinMax(l, t1, -kNoLimit, t2, kNoLimit);
        ApplyYRangeRule(mm.MinY, mm.MaxY);
        QCOMPARE(s.c.RChart1.YLow(l), mm.MinY);
        QCOMPARE(s.c.RChart1.YHigh(l), mm.MaxY);
    }
    // Reset uses the rule's 10 % above the top, 16 * 1.1 = 17.6, unlike the 3 % margins of a zoom
    // fit.
    QCOMPARE(s.c.RChart1.YHigh(1), 16 * 1.1);
    // The temperature scale returns to 0..80 although it was set to 20..30.
    QCOMPARE(s.c.RChart1.YLow(3), 0.0);
    QCOMPARE(s.c.RChart1.YHigh(3), 80.0);
    QCOMPARE(s.c.RChart1.YHigh(4), 80.0);
    // Channel layers by the rule: CH1 channel 2 runs 6..9, CH2 channel 2 100..102.
    QCOMPARE(s.c.MultiChart1.YHigh(2), 9 * 1.1);
    QCOMPARE(s.c.MultiChart2.YHigh(2), 102 * 1.1);
    // All-channels chart: sensor 1's two channels on layers 1-2, sensor 2's on 3-4.
    QCOMPARE(s.c.ChannelRChart.YHigh(2), 9 * 1.1);
    QCOMPARE(s.c.ChannelRChart.YHigh(4), 102 * 1.1);
    // Sensor 2's channel 2 runs 100..102, all above zero, yet the low is -0.05, the same floor
    // that empty data gets.
    QCOMPARE(s.c.ChannelRChart.YLow(4), -0.05);
}

void TestZoomPan::resetWithSensor2AbsentLeavesItsChartAndScale()
{
    Series s(false);
    // An arbitrary range that a reset must leave alone, because sensor 2 is not connected.
    s.c.MultiChart2.SetRange(1, 1, 2, 3, 4);
    const Ranges ch2 = LayerRanges(s.c.MultiChart2, 1);
    const RScale scale2 = s.c.RChart1.Scale(ScaleId::Scale2Y);
    ResetZoomCharts(s.c, s.KVR, s.o, s.b.StartTime, s.b.Zeit);
    QVERIFY(Same(LayerRanges(s.c.MultiChart2, 1), ch2));
    QCOMPARE(s.c.RChart1.Scale(ScaleId::Scale2Y).Visible, scale2.Visible);
    QCOMPARE(s.c.RChart1.Scale(ScaleId::Scale2Y).ScalePos, scale2.ScalePos);
    // Sensor 1's chart is still reset: its window starts at StartTime.
    QCOMPARE(s.c.MultiChart1.RangeLow(ScaleId::Scale1X), s.b.StartTime);
}

void TestZoomPan::resetScalePositions_data()
{
    QTest::addColumn<bool>("sum1");
    QTest::addColumn<bool>("sum2");
    QTest::addColumn<bool>("visible1");
    QTest::addColumn<bool>("visible2");
    QTest::addColumn<int>("pos2");
    // Scale 2 starts hidden at 52 pixels; a reset never hides a scale.
    QTest::newRow("both sums: both scales, the second 52 px out") << true << true << true << true << 52;
    // Scale 1 stays hidden with sensor 1's sum off, while scale 2 is shown and moved next to the
    // plot.
    QTest::newRow("only sensor 2's sum: its scale next to the plot") << false << true << false << true << 0;
    // With sensor 2's sum off, scale 2 keeps the hidden state and the 52 px it was given before
    // the reset.
    QTest::newRow("only sensor 1's sum: scale 2 untouched") << true << false << true << false << 52;
}

void TestZoomPan::resetScalePositions()
{
    QFETCH(bool, sum1);
    QFETCH(bool, sum2);
    Series s;
    s.KVR.Sensor1.ShowSum = sum1;
    s.KVR.Sensor2.ShowSum = sum2;
    // Both scales start hidden and scale 2 starts at 52 px, so each row shows what the reset
    // turned on or moved.
    s.c.RChart1.SetScaleVisible(ScaleId::Scale1Y, false);
    s.c.RChart1.SetScaleVisible(ScaleId::Scale2Y, false);
    s.c.RChart1.SetScalePos(ScaleId::Scale2Y, 52);
    ResetZoomCharts(s.c, s.KVR, s.o, s.b.StartTime, s.b.Zeit);
    QTEST(s.c.RChart1.Scale(ScaleId::Scale1Y).Visible, "visible1");
    QTEST(s.c.RChart1.Scale(ScaleId::Scale2Y).Visible, "visible2");
    QTEST(s.c.RChart1.Scale(ScaleId::Scale2Y).ScalePos, "pos2");
}

void TestZoomPan::resetBeforeAnyDataGivesEveryChartAnEmptyWindow()
{
    LiveCharts c;
    SetupCharts(c);
    Device KVR;
    ResetSensorRecords(KVR);
    KVR.Sensor1.connected = KVR.Sensor2.connected = true;
    // StartTime and Zeit both 0, with default options, as before a first sample.
    ResetZoomCharts(c, KVR, ChartOptions{}, 0, 0);
    for (int id = 0; id < 4; ++id) {
        QCOMPARE(ChartModel(c, ChartId(id)).RangeLow(ScaleId::Scale1X), 0.0);
        QCOMPARE(ChartModel(c, ChartId(id)).RangeHigh(ScaleId::Scale1X), 0.0);
    }
    // With no points the value layer gets the rule's band of -0.05..0.05.
    QCOMPARE(c.RChart1.YLow(1), -0.05);
    QCOMPARE(c.RChart1.YHigh(1), 0.05);
}

void TestZoomPan::resetFixedRangesOnTheChannelCharts()
{
    Series s;
    // G1 holds the CH1 chart's fixed range (layers 1-2), Channel the all-channels chart's (layers
    // 1-4).
    s.o.G1_AutoRangeSwitch = s.o.Channel_AutoRangeSwitch = false;
    s.o.G1_minRangeIO = 1;
    s.o.G1_maxRangeIO = 2;
    s.o.Channel_minRangeIO = 3;
    s.o.Channel_maxRangeIO = 4;
    // The sum chart's switches are not consulted: its value layers take the data range.
    s.o.CH1_AutoRangeSwitch = false;
    ResetZoomCharts(s.c, s.KVR, s.o, s.b.StartTime, s.b.Zeit);
    for (int l = 1; l <= 2; ++l) {
        QCOMPARE(s.c.MultiChart1.YLow(l), 1.0);
        QCOMPARE(s.c.MultiChart1.YHigh(l), 2.0);
    }
    for (int l = 1; l <= 4; ++l) {
        QCOMPARE(s.c.ChannelRChart.YLow(l), 3.0);
        QCOMPARE(s.c.ChannelRChart.YHigh(l), 4.0);
    }
    QCOMPARE(s.c.RChart1.YHigh(1), 16 * 1.1);
}

// The guard holds painting off on all four charts while it exists; leaving its scope by an
// exception must turn painting back on.
void TestZoomPan::resetGuardAllowsPaintingAgainAfterAnError()
{
    LiveCharts c;
    SetupCharts(c);
    try {
        ResetZoomGuard g(c);
        for (int id = 0; id < 4; ++id) QVERIFY(ChartModel(c, ChartId(id)).PaintSuppressed());
        // Leaves the guard's scope only through stack unwinding, which runs its destructor.
        throw std::runtime_error("conversion");
    } catch (const std::runtime_error&) {
    }
    for (int id = 0; id < 4; ++id) QVERIFY(!ChartModel(c, ChartId(id)).PaintSuppressed());
}

// Times are seconds after 10:00:00 on 1 Feb 2026; an empty time text leaves a row without one.
void TestZoomPan::wholeSeriesSpansEveryRowTime_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<bool>("timeBase"); // false: StartTime is 0
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("zeit");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // A window spans the earliest of the row times and StartTime to the latest of the row times
    // and Zeit.
    QTest::newRow("rows in order: first to last")
        << QStringList{"10:00:00", "10:00:01", "10:00:02"} << true << 0.0 << 2.0 << 0.0 << 2.0;
    // Worked: rows at 5, 6, 1 and 2 s give 1..6; StartTime 5 and Zeit 2 lie inside, so they change
    // nothing.
    QTest::newRow("a clock set back: earliest to latest, not first to last")
        << QStringList{"10:00:05", "10:00:06", "10:00:01", "10:00:02"} << true << 5.0 << 2.0 << 1.0 << 6.0;
    // StartTime 0.25 s is later than the first row and so leaves the low at 0; Zeit 1.75 s is
    // later than the last row and so raises the high to 1.75.
    QTest::newRow("a recording's sample times to the millisecond widen it")
        << QStringList{"10:00:00", "10:00:01"} << true << 0.25 << 1.75 << 0.0 << 1.75;
    // With StartTime 0, Zeit is ignored too: Zeit 9 s does not widen the 0..1 s of the rows.
    QTest::newRow("no time base yet: the rows alone")
        << QStringList{"10:00:00", "10:00:01"} << false << 0.0 << 9.0 << 0.0 << 1.0;
    QTest::newRow("rows without a time are passed over")
        << QStringList{"", "10:00:03", ""} << true << 3.0 << 3.0 << 3.0 << 3.0;
    QTest::newRow("no rows: StartTime to Zeit") << QStringList{} << true << 3.0 << 7.0 << 3.0 << 7.0;
}

void TestZoomPan::wholeSeriesSpansEveryRowTime()
{
    QFETCH(QStringList, times);
    QFETCH(bool, timeBase);
    QFETCH(double, start);
    QFETCH(double, zeit);
    QFETCH(double, low);
    QFETCH(double, high);
    const TDateTime base = EncodeDate(2026, 2, 1) + EncodeTime(10, 0, 0, 0);
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    // Each row: date, time text, then the value columns.
    for (const QString& t : times) RL.AddRow({"01.02.2026", t, "1", "1", "0", "0", "20", "20"});
    RowValueStore store(RL, M1, M2);
    // A missing time base is passed as 0.
    const TimeWindow w = WholeSeries(store, timeBase ? base + start * kSec : 0, base + zeit * kSec);
    QCOMPARE(w.low, base + low * kSec);
    QCOMPARE(w.high, base + high * kSec);
}

// Sensor 1 with two channels (channel k holds k times the head value), sensor 2 absent. The
// charts held a zoom and, on the sensor chart, the values of an earlier series.
void TestZoomPan::redrawAndResetShowEverySampleOfTheSeries_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("two rows do not make a band of +/-0.05")
        << QStringList{"10:00:00", "10:00:01"} << QList<double>{5, 7};
    QTest::newRow("a peak on the last row")
        << QStringList{"10:00:00", "10:00:01", "10:00:02", "10:00:03"} << QList<double>{1, 2, 3, 50};
    QTest::newRow("a low on the first row")
        << QStringList{"10:00:00", "10:00:01", "10:00:02"} << QList<double>{-40, 2, 3};
    QTest::newRow("a clock set back: the rows before the first in view")
        << QStringList{"10:00:05", "10:00:06", "10:00:01", "10:00:02"} << QList<double>{1, 2, 30, -3};
}

void TestZoomPan::redrawAndResetShowEverySampleOfTheSeries()
{
    QFETCH(QStringList, times);
    QFETCH(QList<double>, values);
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    M1.SetColCount(8);
    M2.SetColCount(8);
    // Both start at 0, so every expected value range includes zero.
    double lowest = 0, highest = 0;
    // 1e9 days lies above any date used here, so the first row always sets earliest.
    TDateTime earliest = 1e9, latest = 0;
    for (int i = 0; i < times.size(); ++i) {
        const QString v = FloatToStr(values[i]), v2 = FloatToStr(2 * values[i]);
        RL.AddRow({"01.02.2026", times[i], v, "0", "0", "0", "20", "20"});
        // The sensor's channel 1 sits in column 2 and channel 2 in column 5, counting from 0.
        M1.AddRow({"01.02.2026", times[i], v, "0", "0", v2, "0", "0"});
        // Sensor 2 is absent, so its table holds only date and time.
        M2.AddRow({"01.02.2026", times[i]});
        lowest = std::min(lowest, values[i]);
        highest = std::max(highest, values[i]);
        const QStringList hms = times[i].split(':');
        const TDateTime t = EncodeDate(2026, 2, 1) + EncodeTime(hms[0].toInt(), hms[1].toInt(), hms[2].toInt(), 0);
        earliest = std::min(earliest, t);
        latest = std::max(latest, t);
    }
    RowValueStore store(RL, M1, M2);
    LiveCharts c;
    SetupCharts(c);
    ChartBook b;
    // None of these 9000s may reach a range: the checks bound every layer by the table's values.
    b.SaveMulti1 = {0, 9000, 9000, 0, 0};
    Device KVR;
    ResetSensorRecords(KVR);
    KVR.Sensor1.connected = KVR.Sensor1.ShowSum = true;
    KVR.Sensor1.NumberOfChannels = 2;
    ChartOptions o;
    // A leftover zoom on every chart that both the redraw and the reset must replace.
    for (int id = 0; id < 4; ++id) ChartModel(c, ChartId(id)).SetRange(0, 1, 20, 2, 30);

    auto check = [&](const char* when) {
        for (int id = 0; id < 2; ++id) {
            const RChartModel& m = ChartModel(c, ChartId(id));
            // Fuzzy, because the expected times are rebuilt from the text through EncodeDate and
            // EncodeTime.
            QVERIFY2(qFuzzyCompare(m.RangeLow(ScaleId::Scale1X), earliest), when);
            QVERIFY2(qFuzzyCompare(m.RangeHigh(ScaleId::Scale1X), latest), when);
        }
        const double margin = 1.1;
        // Worked: values 5 and 7 give -0.05..7.7; a low of -40 on the first row gives -40 as the
        // low.
        QCOMPARE(c.RChart1.YLow(1), std::min(lowest, -0.05));
        QCOMPARE(c.RChart1.YHigh(1), std::max(highest * margin, 0.05));
        QCOMPARE(c.MultiChart1.YLow(1), std::min(lowest, -0.05));
        QCOMPARE(c.MultiChart1.YHigh(1), std::max(highest * margin, 0.05));
        QCOMPARE(c.MultiChart1.YLow(2), std::min(2 * lowest, -0.05));
        QCOMPARE(c.MultiChart1.YHigh(2), std::max(2 * highest * margin, 0.05));
        QCOMPARE(c.RChart1.YLow(3), 0.0);
        QCOMPARE(c.RChart1.YHigh(3), 80.0);
    };
    ReplayTables(c, b, KVR, o, RL, store);
    // Ranging runs after the replay, over the replayed table.
    RangeChartsAfterReplay(c, b, KVR, o, store);
    check("after the redraw");
    // A one-second window at StartTime, so the reset has a zoom to undo.
    for (int id = 0; id < 4; ++id) ChartModel(c, ChartId(id)).SetRange(0, b.StartTime, 20, b.StartTime + kSec, 30);
    // The reset takes its window from the table through WholeSeries, not from StartTime and Zeit
    // alone.
    const TimeWindow w = WholeSeries(store, b.StartTime, b.Zeit);
    ResetZoomCharts(c, KVR, o, w.low, w.high);
    check("after Reset Zoom");
}

void TestZoomPan::cursorTextAndSeconds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("second");
    const double day = 46000;
    QTest::newRow("a whole second") << day + 0.5 << "12:00:00" << day + 0.5;
    // The second is cut, not rounded: 5.999 s reads as second 5.
    QTest::newRow("999 ms after a second reads that second")
        << day + 0.5 + 5.999 * kSec << "12:00:05" << day + EncodeTime(12, 0, 5, 0);
    QTest::newRow("just before midnight") << day + 86399.5 * kSec << "23:59:59" << day + EncodeTime(23, 59, 59, 0);
    // One day added: the second keeps the new date, not just its time of day.
    QTest::newRow("after midnight keeps the new date")
        << day + 1 + 3.2 * kSec << "00:00:03" << day + 1 + EncodeTime(0, 0, 3, 0);
    // 0.25 of a day is six hours; the value comes back unchanged.
    QTest::newRow("start of a chart that never had data") << 0.25 << "06:00:00" << 0.25;
    // Neither NaN nor a value beyond any date yields a time: both read as 00:00:00 with second 0.
    QTest::newRow("no number at all reads as the epoch") << qQNaN() << "00:00:00" << 0.0;
    QTest::newRow("a range far beyond any date") << 1e200 << "00:00:00" << 0.0;
}

void TestZoomPan::cursorTextAndSeconds()
{
    QFETCH(double, x);
    const CursorPoint p = CursorAt(x);
    QTEST(p.text, "text");
    QTEST(p.second, "second");
    // CursorTime is the text read back as a time of day.
    QCOMPARE(p.timeOfDay, StrToTime(p.text));
}

void TestZoomPan::cursorRowByFullDateTime_data()
{
    QTest::addColumn<QString>("cursor"); // date and time, with milliseconds
    QTest::addColumn<int>("row");
    // Rows: 23:59:58, 23:59:59, the clock set back to 23:59:00, then past midnight.
    QTest::newRow("before every row") << "13.12.2026 23:00:00.000" << 1;
    // The cursor time is cut to 23:59:59 and matches row 2 exactly.
    QTest::newRow("a row's own second, 999 ms in") << "13.12.2026 23:59:59.999" << 2;
    // Cut to 23:59:00; row 1, at 23:59:58, is the first in table order that is not earlier, so row
    // 3's exact match is never reached.
    QTest::newRow("a clock set back: the first row in table order not earlier") << "13.12.2026 23:59:00.500" << 1;
    QTest::newRow("after midnight reads the row after midnight, not row 1") << "14.12.2026 00:00:01.000" << 5;
    // Past the last row the answer is the row count plus one.
    QTest::newRow("past the last row") << "14.12.2026 00:00:03.000" << 6;
}

void TestZoomPan::cursorRowByFullDateTime()
{
    QFETCH(QString, cursor);
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    for (const char* t : {"23:59:58", "23:59:59", "23:59:00"}) RL.AddRow({"13.12.2026", t, "1"});
    for (const char* t : {"00:00:00", "00:00:01"}) RL.AddRow({"14.12.2026", t, "1"});
    RowValueStore store(RL, M1, M2);
    const QStringList parts = cursor.split(' ');
    // Splits on both ':' and '.' to get hours, minutes, seconds and milliseconds.
    const QStringList hms = parts[1].split(QRegularExpression("[:.]"));
    const double x =
        StrToDate(parts[0]) + EncodeTime(hms[0].toInt(), hms[1].toInt(), hms[2].toInt(), hms[3].toInt());
    // The cursor's whole second, in seconds, picks the row.
    QTEST(store.FirstRowNotBefore(RowValueStore::ToSeconds(CursorAt(x).second)), "row");
}

void TestZoomPan::sumReadoutPastTheLastRowShowsBlankAndUnit()
{
    TextTable RL;
    RL.SetColCount(8);
    // Sensor 1's sum is in column 2 and sensor 2's in column 3; the values stay text with comma
    // decimals.
    RL.AddRow({"14.12.2026", "12:00:00", "1,5", "2,5"});
    Device KVR;
    ResetSensorRecords(KVR);
    KVR.Sensor1.ShowSum = true;
    KVR.Sensor1.Einheit[0] = "mW/cm²";
    KVR.Sensor2.Einheit[0] = "W/m²";
    // Row numbers start at 1, and this is the table's only row.
    SumReadout r = SumCursorReadout(RL, 1, KVR);
    QVERIFY(r.row1);
    QVERIFY(!r.row2);
    QCOMPARE(r.text1, QString("1,5 mW/cm²"));
    KVR.Sensor2.ShowSum = true;
    // Row 2 is past the table's end: each readout keeps its unit after an empty value.
    r = SumCursorReadout(RL, 2, KVR);
    QCOMPARE(r.text1, QString(" mW/cm²"));
    QCOMPARE(r.text2, QString(" W/m²"));
}

void TestZoomPan::sumReadoutOfEachSensorReadsItsOwnColumn()
{
    TextTable RL;
    RL.SetColCount(8);
    RL.AddRow({"14.12.2026", "12:00:00", "1,5", "2,5"});
    Device KVR;
    ResetSensorRecords(KVR);
    KVR.Sensor1.ShowSum = true;
    KVR.Sensor2.ShowSum = true;
    KVR.Sensor1.Einheit[0] = "mW/cm²";
    KVR.Sensor2.Einheit[0] = "W/m²";
    SumReadout r = SumCursorReadout(RL, 1, KVR);
    QCOMPARE(r.text1, QString("1,5 mW/cm²"));
    QCOMPARE(r.text2, QString("2,5 W/m²"));
    // With sensor 1's sum hidden, sensor 2's value stays on its own line rather than moving up to
    // the first.
    KVR.Sensor1.ShowSum = false;
    r = SumCursorReadout(RL, 1, KVR);
    QVERIFY(!r.row1 && r.row2);
    QCOMPARE(r.text2, QString("2,5 W/m²"));
}

void TestZoomPan::channelReadoutKeepsValuesThatDoNotConvert()
{
    Sensor s;
    s.NumberOfChannels = 4;
    // Index 0 is the head value and indexes 1..4 the channels.
    s.Wert = {9, 9, 9, 9, 9};
    // Channel 1 converts, channel 2's cell is empty, 3 is no number, 4 converts.
    const QMap<int, double> cells{{1, 1.5}, {4, 4.25}};
    QList<int> asked;
    // The callback is asked for a channel's value; on false, that channel's Wert keeps its old
    // value.
    ChannelCursorReadout(s, [&](int col, double& v) {
        asked << col;
        if (!cells.contains(col)) return false;
        v = cells[col];
        return true;
    });
    // Every channel is asked once and in order, even after a failed one.
    QCOMPARE(asked, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(s.Wert[0], 9.0);
    QCOMPARE(s.Wert[1], 1.5);
    QCOMPARE(s.Wert[2], 9.0);
    QCOMPARE(s.Wert[3], 9.0);
    QCOMPARE(s.Wert[4], 4.25);
    // A count the arrays cannot hold reads four channels, no more.
    s.NumberOfChannels = 7;
    asked.clear();
    ChannelCursorReadout(s, [&](int col, double&) {
        asked << col;
        return false;
    });
    QCOMPARE(asked.size(), 4);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestZoomPan)
#include "test_zoompan.moc"
