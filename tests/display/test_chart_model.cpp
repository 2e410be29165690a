// The headless chart model: the Y-range rule, FindMinMax (fast path against a full scan),
// chart-wide removal order, joint axes, item styles and the repaint notification.
#include "display/rchart_model.h"
#include "display/yrange.h"
#include <QtTest>
#include <cmath>
#include <random>

using namespace kvr;

namespace {
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46000.5; // a date-time around midday

void DrawSeries(RChartModel& c, int layer, const QList<double>& values)
{
    c.SetActiveLayer(layer);
    double prev = 0, t = kT0;
    for (double v : values) {
        c.MoveTo(t, prev);
        c.DrawTo(t + kSec, v);
        prev = v;
        t += kSec;
    }
}

bool Same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

class TestChartModel : public QObject {
    Q_OBJECT
private slots:
    void yRangeRule_data();
    void yRangeRule();
    void findMinMaxStrictLimitsAndNoPoint();
    void findMinMaxMatchesFullScan_data();
    void findMinMaxMatchesFullScan();
    void findMinMaxAfterRedrawInRunningRecording();
    void sampleExtentCountsEverySampleButTheOpeningMove_data();
    void sampleExtentCountsEverySampleButTheOpeningMove();
    void removalIsChartWide();
    void itemsKeepTheirStyle();
    void itemsKeepTheirStyleWhenEveryItemHasItsOwn();
    void jointAxes();
    void autoRangeYOnly();
    void degenerateAndHugeRangesAreKept();
    void repaintNotification();
};

// Values are drawn as segments from 0, so every series also holds the point 0 (the first
// move), as a recording does.
void TestChartModel::yRangeRule_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << true << -0.05 << 0.05;
    QTest::newRow("positive 1..10") << QList<double>{1, 5, 10} << true << -0.05 << 11.0;
    QTest::newRow("small positive stays in band") << QList<double>{0.01, 0.04} << true << -0.05 << 0.05;
    QTest::newRow("negative -3..-1") << QList<double>{-3, -2, -1} << true << -3.0 << 0.05;
    QTest::newRow("mixed -3..10") << QList<double>{-3, 4, 10} << true << -3.0 << 11.0;
    QTest::newRow("huge but finite") << QList<double>{1e30, 2e30} << true << -0.05 << 2.2e30;
    QTest::newRow("beyond single precision is no point") << QList<double>{1e39, -1e39} << true << -0.05 << 0.05;
    QTest::newRow("not a number is no point") << QList<double>{qQNaN(), 2} << true << -0.05 << 2.2;
    QTest::newRow("fixed range whatever the data") << QList<double>{-500, 900} << false << 0.0 << 200.0;
}

void TestChartModel::yRangeRule()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, automatic);
    QFETCH(double, low);
    QFETCH(double, high);
    RChartModel c;
    DrawSeries(c, 1, values);
    const YRange r = LayerYRange(c, 1, -kNoLimit, kNoLimit, automatic, 0, 200);
    QCOMPARE(r.low, low);
    QVERIFY2(qFuzzyCompare(r.high, high), qPrintable(QString::number(r.high)));
}

void TestChartModel::findMinMaxStrictLimitsAndNoPoint()
{
    RChartModel c;
    c.SetActiveLayer(2);
    c.MoveTo(1, -3);
    c.DrawTo(2, -1);
    c.MoveTo(3, 7);
    // Limits are strict: points on them do not count.
    MinMax m = c.FindMinMax(2, 1, -kNoLimit, 3, kNoLimit);
    QCOMPARE(m.MinX, 2.0);
    QCOMPARE(m.MaxX, 2.0);
    QCOMPARE(m.MinY, -1.0);
    QCOMPARE(m.MaxY, -1.0);
    m = c.FindMinMax(2, 0, -3, 4, 7);
    QCOMPARE(m.MinY, -1.0);
    QCOMPARE(m.MaxY, -1.0);
    // The same strictness on the search that serves a trace whose clock stepped back (its
    // points no longer ascend in X), with and without Y limits.
    RChartModel back;
    back.SetActiveLayer(1);
    for (const auto& [x, y] : {std::pair{5.0, 50.0}, {6.0, 60.0}, {2.0, 20.0}, {3.0, 30.0}, {4.0, 40.0}})
        back.DrawTo(x, y);
    for (const MinMax& s : {back.FindMinMax(1, 2, -kNoLimit, 6, kNoLimit), back.FindMinMax(1, 2, 0, 6, 100)}) {
        QCOMPARE(s.MinX, 3.0);
        QCOMPARE(s.MaxX, 5.0);
        QCOMPARE(s.MinY, 30.0);
        QCOMPARE(s.MaxY, 50.0);
    }
    // Y limits on points exclude them as well.
    m = back.FindMinMax(1, 2, 30, 6, 50);
    QCOMPARE(m.MinY, 40.0);
    QCOMPARE(m.MaxY, 40.0);
    // Moves count as well as lines.
    m = c.FindMinMax(2, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
    QCOMPARE(m.MinX, 1.0);
    QCOMPARE(m.MaxX, 3.0);
    QCOMPARE(m.MaxY, 7.0);
    // No point: the sentinels 1.7e308 / -1.7e308, also for an empty layer and a layer out of range.
    for (const MinMax& n :
         {c.FindMinMax(2, 5, -kNoLimit, 9, kNoLimit), c.FindMinMax(1, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit),
          c.FindMinMax(17, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit)}) {
        QCOMPARE(n.MinX, 1.7e308);
        QCOMPARE(n.MinY, 1.7e308);
        QCOMPARE(n.MaxX, -1.7e308);
        QCOMPARE(n.MaxY, -1.7e308);
        QVERIFY(!n.found());
    }
}

// Random recordings: appends in time order (with occasional steps back, repeats, NaN and huge
// values), removals from the front, and queries with the limits the drawing uses and others.
void TestChartModel::findMinMaxMatchesFullScan_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("removeEvery"); // 0: never
    QTest::addColumn<bool>("backSteps");
    QTest::newRow("compressing, ordered") << 1 << 0 << false;
    QTest::newRow("running, ordered") << 2 << 1 << false;
    QTest::newRow("running, clock steps back") << 3 << 1 << true;
    QTest::newRow("compressing, clock steps back") << 4 << 0 << true;
    QTest::newRow("slow removal") << 5 << 3 << false;
}

void TestChartModel::findMinMaxMatchesFullScan()
{
    QFETCH(int, seed);
    QFETCH(int, removeEvery);
    QFETCH(bool, backSteps);
    std::mt19937 rng{static_cast<unsigned>(seed)};
    std::uniform_real_distribution<double> val(-50, 50);
    std::uniform_int_distribution<int> pick(0, 99);
    RChartModel c;
    double t = kT0, prev[3] = {0, 0, 0};
    int mismatches = 0;
    for (int s = 0; s < 3000; ++s) {
        const double step = (backSteps && pick(rng) < 3) ? -2 * kSec : (pick(rng) < 5 ? 0 : kSec);
        const double tNew = t + step;
        for (int l = 1; l <= 2; ++l) {
            double v = val(rng);
            const int r = pick(rng);
            if (r < 2)
                v = qQNaN();
            else if (r < 4)
                v = 1e39;
            else if (r < 5)
                v = 1e300;
            c.SetActiveLayer(l);
            c.MoveTo(t, prev[l]);
            c.DrawTo(tNew, v);
            prev[l] = v;
        }
        t = tNew;
        if (removeEvery && s > 200 && s % removeEvery == 0)
            for (int k = 0; k < 4; ++k) c.RemoveFirstItem();
        if (s % 7 != 0) continue;
        const double lo = t - 150 * kSec, hi = t + 5 * kSec;
        const double limits[][4] = {{-kNoLimit, -kNoLimit, kNoLimit, kNoLimit},
                                    {lo, -kNoLimit, hi, kNoLimit},
                                    {t - 3 * kSec, -kNoLimit, t, kNoLimit},
                                    {lo, -10, hi, 10},
                                    {-1.7e308, -kNoLimit, 1.7e308, kNoLimit}};
        for (int l = 1; l <= 2; ++l)
            for (const auto& q : limits) {
                const MinMax a = c.FindMinMax(l, q[0], q[1], q[2], q[3]);
                const MinMax b = c.FindMinMaxScan(l, q[0], q[1], q[2], q[3]);
                if (!(Same(a.MinX, b.MinX) && Same(a.MaxX, b.MaxX) && Same(a.MinY, b.MinY)
                      && Same(a.MaxY, b.MaxY)))
                    ++mismatches;
            }
    }
    QCOMPARE(mismatches, 0);
}

// A redraw in the middle of a running recording leaves the whole recording in the chart;
// the window then covers only its end while removals go on at the front.
void TestChartModel::findMinMaxAfterRedrawInRunningRecording()
{
    RChartModel c;
    QList<double> values;
    for (int i = 0; i < 5000; ++i) values << std::sin(i / 50.0) * (i % 997 == 0 ? 90 : 10);
    DrawSeries(c, 1, values);
    const double end = kT0 + 5000 * kSec;
    for (int s = 0; s < 500; ++s) {
        c.SetActiveLayer(1);
        c.MoveTo(end + s * kSec, 1);
        c.DrawTo(end + (s + 1) * kSec, (s % 13) - 6.0);
        c.RemoveFirstItem();
        c.RemoveFirstItem();
        const double hi = end + (s + 1.5) * kSec, lo = hi - 31.5 * kSec;
        const MinMax a = c.FindMinMax(1, lo, -kNoLimit, hi, kNoLimit);
        const MinMax b = c.FindMinMaxScan(1, lo, -kNoLimit, hi, kNoLimit);
        QCOMPARE(a.MinY, b.MinY);
        QCOMPARE(a.MaxY, b.MaxY);
        QCOMPARE(a.MinX, b.MinX);
        QCOMPARE(a.MaxX, b.MaxX);
        const MinMax w = c.FindMinMax(1, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
        const MinMax ws = c.FindMinMaxScan(1, -kNoLimit, -kNoLimit, kNoLimit, kNoLimit);
        QCOMPARE(w.MinY, ws.MinY);
        QCOMPARE(w.MaxY, ws.MaxY);
    }
}

// A trace drawn as the replay draws it: the first move at the first sample's time, from the
// value the trace goes on from. Appended call by call and in one piece, the same answers.
void TestChartModel::sampleExtentCountsEverySampleButTheOpeningMove_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("removed"); // items removed from the front, as a running chart does
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("the peak on the last sample counts") << 0.0 << QList<double>{1, 2, 9} << 0 << 1.0 << 9.0;
    QTest::newRow("the low on the first sample counts") << 0.0 << QList<double>{-4, 2, 3} << 0 << -4.0 << 3.0;
    QTest::newRow("two samples give their own range") << 0.0 << QList<double>{5, 7} << 0 << 5.0 << 7.0;
    QTest::newRow("one sample") << 0.0 << QList<double>{3} << 0 << 3.0 << 3.0;
    QTest::newRow("a value drawn before the redraw is no sample")
        << 5000.0 << QList<double>{1, 2} << 0 << 1.0 << 2.0;
    QTest::newRow("once the oldest left, the first held move is a drawn sample")
        << 0.0 << QList<double>{100, 1, 2} << 2 << 1.0 << 100.0;
    QList<double> longSeries;
    for (int i = 0; i < 999; ++i) longSeries << 1 + i % 50;
    longSeries << 777;
    QTest::newRow("a long series: the last sample past the last whole block")
        << -9.0 << longSeries << 0 << 1.0 << 777.0;
}

void TestChartModel::sampleExtentCountsEverySampleButTheOpeningMove()
{
    QFETCH(double, opening);
    QFETCH(QList<double>, values);
    QFETCH(int, removed);
    QFETCH(double, low);
    QFETCH(double, high);
    auto x = std::make_shared<PointArray>();
    auto y = std::make_shared<PointArray>();
    for (int i = 0; i < values.size(); ++i) {
        x->push_back(kT0 + i * kSec);
        y->push_back(values[i]);
    }
    RChartModel byCalls, inOnePiece;
    byCalls.SetActiveLayer(3);
    double prev = opening;
    for (std::size_t i = 0; i < x->size(); ++i) {
        byCalls.MoveTo((*x)[i ? i - 1 : 0], prev);
        byCalls.DrawTo((*x)[i], (*y)[i]);
        prev = (*y)[i];
    }
    SeriesTrace t;
    t.layer = 3;
    t.startY = opening;
    t.y = y;
    inOnePiece.AppendRows(x, {t});
    for (RChartModel* c : {&byCalls, &inOnePiece}) {
        for (int i = 0; i < removed; ++i) c->RemoveFirstItem();
        const MinMax m = c->SampleExtent(3);
        QCOMPARE(m.MinY, low);
        QCOMPARE(m.MaxY, high);
        QCOMPARE(m.MaxX, x->back());
    }
    // A layer without items, and one out of range, report no sample.
    QVERIFY(!byCalls.SampleExtent(1).found());
    QVERIFY(!byCalls.SampleExtent(17).found());
}

void TestChartModel::removalIsChartWide()
{
    RChartModel c;
    c.SetActiveLayer(2);
    c.MoveTo(1, 1);
    c.SetActiveLayer(1);
    c.MoveTo(2, 2);
    c.DrawTo(3, 3);
    c.SetActiveLayer(2);
    c.DrawTo(4, 4);
    // Layer 1 is not active, yet the oldest item (layer 2's move) leaves first.
    c.SetActiveLayer(1);
    c.RemoveFirstItem();
    QCOMPARE(c.ItemCount(2), 1);
    QCOMPARE(c.Item(2, 0).x, 4.0);
    QCOMPARE(c.ItemCount(1), 2);
    c.RemoveFirstItem();
    QCOMPARE(c.ItemCount(1), 1);
    QCOMPARE(c.Item(1, 0).x, 3.0);
    c.RemoveFirstItem();
    c.RemoveFirstItem();
    c.RemoveFirstItem(); // empty chart: nothing happens
    QCOMPARE(c.ItemCount(), 0);
    // Layer numbers out of range leave the active layer alone.
    c.SetActiveLayer(17);
    c.SetActiveLayer(0);
    QCOMPARE(c.ActiveLayer(), 1);
}

void TestChartModel::itemsKeepTheirStyle()
{
    RChartModel c;
    c.SetActiveLayer(1);
    c.SetDataColor(0x0000FF);
    c.SetLineWidth(2);
    c.SetPenStyle(psSolid);
    c.MoveTo(0, 0);
    c.DrawTo(1, 1);
    c.SetDataColor(0x008000);
    c.SetLineWidth(1);
    c.SetPenStyle(psDot);
    c.MoveTo(1, 1);
    c.DrawTo(2, 2);
    QCOMPARE(c.Item(1, 1).color, TColor(0x0000FF));
    QCOMPARE(int(c.Item(1, 1).width), 2);
    QCOMPARE(int(c.Item(1, 1).pen), int(psSolid));
    QVERIFY(c.Item(1, 1).line);
    QVERIFY(!c.Item(1, 2).line);
    QCOMPARE(c.Item(1, 3).color, TColor(0x008000));
    QCOMPARE(int(c.Item(1, 3).pen), int(psDot));
}

// Items keep a number into a table of the styles in use; a colour changed with every item,
// far past the size of that table, while the oldest items leave, still draws each item in
// its own colour, width and pen.
void TestChartModel::itemsKeepTheirStyleWhenEveryItemHasItsOwn()
{
    RChartModel c;
    c.SetActiveLayer(2);
    const int n = 70000, kept = 20000;
    for (int i = 0; i < n; ++i) {
        c.SetDataColor(TColor(i));
        c.SetLineWidth(1 + i % 3);
        c.SetPenStyle(TPenStyle(i % 3));
        if (i % 2)
            c.DrawTo(i, -i);
        else
            c.MoveTo(i, -i);
        if (i >= kept) c.RemoveFirstItem();
    }
    QCOMPARE(c.ItemCount(2), kept);
    for (int k = 0; k < kept; ++k) {
        const ChartItem it = c.Item(2, k);
        const int i = n - kept + k;
        if (it.color != TColor(i) || it.width != 1 + i % 3 || it.pen != i % 3 || it.line != (i % 2 == 1)
            || it.x != i || it.y != -i)
            QFAIL(qPrintable(QStringLiteral("item %1 drawn with the style of another").arg(k)));
    }
}

void TestChartModel::jointAxes()
{
    RChartModel c;
    c.SetJointX(2, 1);
    c.SetJointX(4, 1);
    c.SetJointY(4, 3);
    c.SetRange(1, 10, -1, 20, 21);
    QCOMPARE(c.XLow(2), 10.0);
    QCOMPARE(c.XHigh(4), 20.0);
    // A joint axis ignores the values passed; its own Y still takes them.
    c.SetRange(2, 99, 5, 100, 6);
    QCOMPARE(c.XLow(2), 10.0);
    QCOMPARE(c.YLow(2), 5.0);
    QCOMPARE(c.YHigh(2), 6.0);
    c.SetRange(3, 0, 0, 1, 80);
    QCOMPARE(c.YHigh(4), 80.0);
    c.SetRange(4, 0, -7, 1, 7);
    QCOMPARE(c.YHigh(4), 80.0);
    QCOMPARE(c.XLow(3), 0.0); // layer 3's X is its own here
    // Layer 0: every layer, each with its own joint rules.
    c.SetRange(0, 30, 1, 40, 2);
    QCOMPARE(c.XLow(2), 30.0);
    QCOMPARE(c.YHigh(4), 2.0);
    QCOMPARE(c.RangeLow(ScaleId::Scale1X), 30.0);
    QCOMPARE(c.RangeHigh(ScaleId::Scale4Y), 2.0);
    // A joint to itself or to a layer out of range is no joint.
    c.SetJointX(5, 5);
    c.SetJointY(5, 42);
    QCOMPARE(c.JointX(5), 0);
    QCOMPARE(c.JointY(5), 0);
}

void TestChartModel::autoRangeYOnly()
{
    RChartModel c;
    c.SetRange(0, 0, 0, 1, 200);
    DrawSeries(c, 1, {10, 20});
    c.SetJointY(3, 1);
    c.AutoRangeYOnly(1, 5.0);
    QCOMPARE(c.YLow(1), -1.0); // span 0..20, 5 % = 1
    QCOMPARE(c.YHigh(1), 21.0);
    QCOMPARE(c.XHigh(1), 1.0);  // X untouched
    QCOMPARE(c.YHigh(3), 21.0); // follows layer 1
    c.AutoRangeYOnly(2, 5.0);   // no points: keeps its range
    QCOMPARE(c.YLow(2), 0.0);
    QCOMPARE(c.YHigh(2), 200.0);
}

void TestChartModel::degenerateAndHugeRangesAreKept()
{
    RChartModel c;
    c.SetRange(1, kT0, 5, kT0, 5);
    QCOMPARE(c.RangeLow(ScaleId::Scale1X), kT0);
    QCOMPARE(c.RangeHigh(ScaleId::Scale1X), kT0);
    c.SetRange(1, 1.7e308, -1.7e308, 1.7e308, qInf());
    QCOMPARE(c.XLow(1), 1.7e308);
    QCOMPARE(c.YHigh(1), qInf());
    c.SetRange(1, 2, qQNaN(), 1, 0);
    QVERIFY(std::isnan(c.YLow(1)));
    QCOMPARE(c.XLow(1), 2.0);
    QCOMPARE(c.XHigh(1), 1.0);
}

void TestChartModel::repaintNotification()
{
    RChartModel c;
    int calls = 0;
    c.SetDirtyCallback([&] { ++calls; });
    c.SuppressPaint(true);
    c.MoveTo(0, 0);
    c.DrawTo(1, 1);
    c.SetRange(1, 0, 0, 1, 1);
    QCOMPARE(calls, 0);
    c.SuppressPaint(false);
    QCOMPARE(calls, 1);
    c.ShowGraf();
    c.DrawTo(2, 2);
    QCOMPARE(calls, 1); // once until the view has synced
    c.MarkSynced();
    c.ShowGraf();
    QCOMPARE(calls, 2);
    const auto gen = c.Generation();
    c.ClearGraf();
    QVERIFY(c.Generation() != gen);
    QCOMPARE(c.ItemCount(), 0);
}

QTEST_GUILESS_MAIN(TestChartModel)
#include "test_chart_model.moc"
