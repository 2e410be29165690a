// The replay of a loaded file appends each trace in one pass into arrays that the chart and
// its view share. Whatever the rows hold, the chart must end up with exactly the items, the
// extremes, the order and the drawing state that appending item by item gives, the view
// must draw exactly the same points, and the replay exactly what replaying row by row
// through the drawing routines draws.
#include "core/texttable.h"
#include "display/livecharts.h"
#include "display/rchart_view.h"
#include "display/redraw.h"
#include <qcustomplot.h>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kvr;

namespace {

// One second in the day units the x values use, so kT0 + i * kSec places row i exactly i seconds
// after kT0.
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46023.5;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Compares bit patterns, so 0.0 and -0.0 count as different and infinities must match exactly; any
// two NaNs count as equal whatever their payload, which plain == would reject.
bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// The contract of AppendRows, spelt out as the calls it stands for.
void AppendByCalls(RChartModel& m, const PointArray& x, const std::vector<SeriesTrace>& traces)
{
    // prev holds each trace's last drawn y and starts at its startY, so a trace's first segment
    // rises from startY; next[k] is a cursor into trace k's row list, which the walk expects in
    // ascending order.
    std::vector<double> prev;
    std::vector<std::size_t> next(traces.size(), 0);
    for (const SeriesTrace& t : traces) prev.push_back(t.startY);
    for (std::size_t j = 0; j < x.size(); ++j) {
        for (std::size_t k = 0; k < traces.size(); ++k) {
            const SeriesTrace& t = traces[k];
            if (t.rows) {
                // A trace with a row list draws only the rows it lists. A skipped row leaves prev
                // unchanged, so the next drawn segment starts at the previous row's x but at the
                // last drawn y. Example: rows {1, 3} give (x[0], startY)->(x[1], y[1]), then
                // (x[2], y[1])->(x[3], y[3]).
                if (next[k] == t.rows->size() || (*t.rows)[next[k]] != j) continue;
                ++next[k];
            }
            // State is set again for every trace in every row, so the chart ends with the settings
            // of the last trace drawn.
            m.SetActiveLayer(t.layer);
            m.SetDataColor(t.color);
            m.SetLineWidth(t.width);
            m.SetPenStyle(TPenStyle(t.pen));
            // Row 0 has no earlier row, so its segment starts and ends at x[0].
            m.MoveTo(x[j ? j - 1 : 0], prev[k]);
            m.DrawTo(x[j], (*t.y)[j]);
            prev[k] = (*t.y)[j];
        }
    }
}

// Items, order, counters, extremes and drawing state of two charts agree.
void CompareCharts(const RChartModel& a, const RChartModel& b, const PointArray* x = nullptr)
{
    // Checks the total count and the layer of each item in the chart's overall order, then each
    // layer on its own.
    QCOMPARE(a.ItemCount(), b.ItemCount());
    for (int i = 0; i < a.ItemCount(); ++i) QCOMPARE(a.LayerOfItem(i), b.LayerOfItem(i));
    for (int l = 1; l <= RChartModel::kLayers; ++l) {
        QCOMPARE(a.ItemCount(l), b.ItemCount(l));
        // The per-layer appended and removed counters must agree as well as the items they leave
        // behind.
        QCOMPARE(a.Appended(l), b.Appended(l));
        QCOMPARE(a.Removed(l), b.Removed(l));
        for (int i = 0; i < a.ItemCount(l); ++i) {
            const ChartItem p = a.Item(l, i), q = b.Item(l, i);
            // Every field is compared exactly, and Same lets NaN coordinates match.
            if (!Same(p.x, q.x) || !Same(p.y, q.y) || p.color != q.color || p.width != q.width || p.pen != q.pen
                || p.line != q.line)
                QFAIL(qPrintable(QStringLiteral("layer %1 item %2: (%3, %4) against (%5, %6)")
                                     .arg(l)
                                     .arg(i)
                                     .arg(p.x)
                                     .arg(p.y)
                                     .arg(q.x)
                                     .arg(q.y)));
        }
        // Two boxes are always searched: the whole plane and the band y 0..50. With more than 20 x
        // values three x windows follow. For n = 203 they are x[3]..x[198] and x[50]..x[67], plus
        // one box whose left edge x[10] + kSec/2 lies right of its right edge x[10] + kSec/3.
        std::vector<std::array<double, 4>> boxes = {{-kNoLimit, -kNoLimit, kNoLimit, kNoLimit},
                                                    {-kNoLimit, 0, kNoLimit, 50}};
        if (x && x->size() > 20) {
            boxes.push_back({(*x)[3], -kNoLimit, (*x)[x->size() - 5], kNoLimit});
            boxes.push_back({(*x)[x->size() / 4], -kNoLimit, (*x)[x->size() / 3], kNoLimit});
            boxes.push_back({(*x)[10] + kSec / 2, -kNoLimit, (*x)[10] + kSec / 3, kNoLimit});
        }
        for (const auto& box : boxes) {
            // Both charts must give the same extremes, and a's FindMinMax must also agree with
            // FindMinMaxScan on the same chart.
            const MinMax p = a.FindMinMax(l, box[0], box[1], box[2], box[3]);
            const MinMax q = b.FindMinMax(l, box[0], box[1], box[2], box[3]);
            QVERIFY(Same(p.MinX, q.MinX) && Same(p.MaxX, q.MaxX) && Same(p.MinY, q.MinY) && Same(p.MaxY, q.MaxY));
            const MinMax s = a.FindMinMaxScan(l, box[0], box[1], box[2], box[3]);
            QVERIFY(Same(p.MinX, s.MinX) && Same(p.MaxX, s.MaxX) && Same(p.MinY, s.MinY) && Same(p.MaxY, s.MaxY));
        }
    }
    // The drawing state left behind must match too, not only the items.
    QCOMPARE(a.ActiveLayer(), b.ActiveLayer());
    QCOMPARE(a.DataColor(), b.DataColor());
    QCOMPARE(a.LineWidth(), b.LineWidth());
    QCOMPARE(int(a.PenStyle()), int(b.PenStyle()));
    QCOMPARE(a.PaintSuppressed(), b.PaintSuppressed());
}

std::shared_ptr<PointArray> Array(std::size_t n, const std::function<double(std::size_t)>& f)
{
    auto a = std::make_shared<PointArray>(n);
    for (std::size_t i = 0; i < n; ++i) (*a)[i] = f(i);
    return a;
}

// Indices are pushed in loop order, so the list is ascending, as AppendByCalls' cursor needs.
std::shared_ptr<RowList> Rows(std::size_t n, const std::function<bool(std::size_t)>& keep)
{
    auto r = std::make_shared<RowList>();
    for (std::size_t i = 0; i < n; ++i)
        if (keep(i)) r->push_back(std::uint32_t(i));
    return r;
}

// Defaults to width 2 and a solid pen; the width is stored as a uint8_t.
SeriesTrace Trace(int layer, TColor color, double startY, std::shared_ptr<const PointArray> y,
                  std::shared_ptr<const RowList> rows = nullptr, int width = 2, TPenStyle pen = psSolid)
{
    SeriesTrace t;
    t.layer = layer;
    t.color = color;
    t.width = std::uint8_t(width);
    t.pen = pen;
    t.startY = startY;
    t.y = std::move(y);
    t.rows = std::move(rows);
    return t;
}

struct Case {
    std::shared_ptr<PointArray> x;
    std::vector<SeriesTrace> traces;
    // When set, both charts get one segment on layer 5 before the traces are appended.
    bool itemsBefore = false; // the chart already holds items
};

} // namespace

// Lets QTest carry a Case through a data column.
Q_DECLARE_METATYPE(Case)

class TestReplayOnePass : public QObject {
    Q_OBJECT
private slots:
    void oneCallAppendsWhatTheCallsAppend_data();
    void oneCallAppendsWhatTheCallsAppend();
    void viewDrawsASharedLayerAsItsItems_data();
    void viewDrawsASharedLayerAsItsItems();
    void replayDrawsWhatTheRowByRowReplayDraws_data();
    void replayDrawsWhatTheRowByRowReplayDraws();
};

void TestReplayOnePass::oneCallAppendsWhatTheCallsAppend_data()
{
    QTest::addColumn<Case>("c");
    // 203 = 3 * 64 + 11: three full blocks and eleven items in a fourth.
    const std::size_t n = 203; // blocks of 64 items, and one left open
    auto x = Array(n, [](std::size_t i) { return kT0 + double(i) * kSec; });
    auto wave = Array(n, [](std::size_t i) { return std::sin(double(i) / 7) * 40 + double(i % 5); });
    auto ramp = Array(n, [](std::size_t i) { return double(i) * 0.5 - 20; });
    QTest::newRow("every row of two traces")
        << Case{x, {Trace(3, clBlue, 0, wave, nullptr, 1, psDot), Trace(1, clNavy, 7.5, ramp)}};
    // The first trace skips rows 0, 9, 18, … and the last row, 202; the second keeps only the odd
    // rows, so it misses row 0 as well.
    QTest::newRow("cells that do not convert leave gaps, the first and the last row among them")
        << Case{x,
                {Trace(2, 0x0000FF, 9, wave, Rows(n, [](std::size_t i) { return i % 9 != 0 && i != n - 1; })),
                 Trace(4, 0x00FF00, -3, ramp, Rows(n, [](std::size_t i) { return i % 2 == 1; }))}};
    // Time runs up to row 99 at 99 s, then row 100 falls back to 40 s and climbs again, so x is
    // not sorted.
    auto back = Array(n, [](std::size_t i) { return kT0 + double(i < 100 ? i : i - 60) * kSec; });
    // Four consecutive rows share each second, so x repeats in groups of four.
    auto flat = Array(n, [](std::size_t i) { return kT0 + double(i / 4) * kSec; });
    QTest::newRow("a clock set back") << Case{back, {Trace(1, clBlue, 0, wave), Trace(2, clNavy, 1, ramp)}};
    QTest::newRow("rows of one second")
        << Case{flat, {Trace(1, clBlue, 0, wave, Rows(n, [](std::size_t i) { return i % 3 != 1; }))}};
    // Rows 3, 5 and 7 of every eleven carry 1e39, -inf and NaN, and the trace starts from 1e300.
    auto wild = Array(n, [&](std::size_t i) {
        switch (i % 11) {
        case 3: return 1e39;
        case 5: return -kInf;
        case 7: return kNaN;
        default: return (*wave)[i];
        }
    });
    QTest::newRow("values outside the search box") << Case{x, {Trace(1, clBlue, 1e300, wild)}};
    // The empty row list draws nothing for the first trace, while the second trace still draws
    // every row.
    QTest::newRow("a trace that draws nothing") << Case{
        x, {Trace(1, clBlue, 0, wave, Rows(n, [](std::size_t) { return false; })), Trace(2, clNavy, 0, ramp)}};
    QTest::newRow("a chart already holding items") << Case{x, {Trace(1, clBlue, 0, wave)}, true};
    QTest::newRow("two traces on one layer") << Case{x, {Trace(1, clBlue, 0, wave), Trace(1, clNavy, 0, ramp)}};
}

void TestReplayOnePass::oneCallAppendsWhatTheCallsAppend()
{
    QFETCH(Case, c);
    // Both charts start from the same non-default layer and colour, so the append must leave those
    // exactly as the calls would.
    RChartModel a, b;
    for (RChartModel* m : {&a, &b}) {
        m->SetActiveLayer(5);
        m->SetDataColor(0x123456);
        if (c.itemsBefore) {
            m->MoveTo(kT0 - kSec, 3);
            m->DrawTo(kT0, 4);
        }
    }
    a.AppendRows(c.x, c.traces);
    AppendByCalls(b, *c.x, c.traces);
    CompareCharts(a, b, c.x.get());

    // Taken on item by item: the oldest removed first, whatever the layer, then drawn on.
    for (int i = 0; i < 5; ++i) {
        // Five oldest items leave each chart, whatever their layer, and the counters must track
        // it.
        a.RemoveFirstItem();
        b.RemoveFirstItem();
    }
    for (RChartModel* m : {&a, &b}) {
        // Drawing continues on layer 1 past the last x, so the one-pass arrays must accept later
        // single appends.
        m->SetActiveLayer(1);
        m->MoveTo(c.x->back(), 1);
        m->DrawTo(c.x->back() + kSec, 2);
    }
    CompareCharts(a, b, c.x.get());
    // ClearGraf must empty both the whole chart and each layer.
    a.ClearGraf();
    QCOMPARE(a.ItemCount(), 0);
    QCOMPARE(a.ItemCount(1), 0);
}

void TestReplayOnePass::viewDrawsASharedLayerAsItsItems_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("gaps");
    QTest::addColumn<bool>("unordered");
    QTest::newRow("a few rows, each point handed over") << 300 << false << false;
    QTest::newRow("a long series, thinned to the screen") << 20000 << false << false;
    QTest::newRow("a long series with cells that do not convert") << 20000 << true << false;
    QTest::newRow("a long series whose clock went back") << 20000 << false << true;
}

void TestReplayOnePass::viewDrawsASharedLayerAsItsItems()
{
    QFETCH(int, rows);
    QFETCH(bool, gaps);
    QFETCH(bool, unordered);
    const std::size_t n = std::size_t(rows);
    // With unordered set, each row past n/2 steps back n/4 seconds. For n = 20000, row 10000 sits
    // at 10000 s and row 10001 at 5001 s.
    auto x = Array(n, [&](std::size_t i) { return kT0 + double(unordered && i > n / 2 ? i - n / 4 : i) * kSec; });
    // Every 97th row, starting at row 13, jumps to 1e260; the rest follow a sine of amplitude 100.
    auto y = Array(n, [](std::size_t i) { return i % 97 == 13 ? 1e260 : std::sin(double(i) / 50) * 100; });
    // A sawtooth from 20 to 24.9 repeating every 50 rows.
    auto t = Array(n, [](std::size_t i) { return 20 + double(i % 50) * 0.1; });
    std::vector<SeriesTrace> traces = {
        Trace(3, clBlue, 0, t, nullptr, 1, psDot),
        Trace(1, clNavy, 5, y, gaps ? Rows(n, [](std::size_t i) { return i % 1000 != 7; }) : nullptr)};
    RChartModel a, b;
    a.AppendRows(x, traces);
    AppendByCalls(b, *x, traces);
    RChart va(a), vb(b);
    for (RChart* v : {&va, &vb}) {
        // Both views get the same size, so any thinning to the screen works on the same pixel
        // width.
        v->resize(640, 400);
        v->show();
        QVERIFY(QTest::qWaitForWindowExposed(v));
    }
    // Windows: all rows, 3000 s, 890 s, and the single second after the middle row's x.
    const double lo = x->front(), hi = (*x)[n / 2];
    const std::array<std::pair<double, double>, 4> windows = {{{lo, x->back()},
                                                               {lo + 100 * kSec, lo + 3100 * kSec},
                                                               {lo + 10 * kSec, lo + 900 * kSec},
                                                               {hi, hi + kSec}}};
    for (const auto& w : windows) {
        // Both models get the same x window with y from -200 to 200.
        for (RChartModel* m : {&a, &b}) m->SetRange(0, w.first, -200, w.second, 200);
        // Each view is made to redraw now, so the comparison sees the new window.
        va.FlushNow();
        vb.FlushNow();
        // Layers 1 and 3 are the two the traces draw on.
        for (int l : {1, 3}) QCOMPARE(va.GraphPointCount(l), vb.GraphPointCount(l));
        QCOMPARE(va.plot()->graphCount(), vb.plot()->graphCount());
        for (int g = 0; g < va.plot()->graphCount(); ++g) {
            const QCPGraph* ga = va.plot()->graph(g);
            const QCPGraph* gb = vb.plot()->graph(g);
            QCOMPARE(ga->pen(), gb->pen());
            QCOMPARE(ga->data()->size(), gb->data()->size());
            auto ia = ga->data()->constBegin();
            // ia moves in step with ib; the sizes were checked equal just above.
            for (auto ib = gb->data()->constBegin(); ib != gb->data()->constEnd(); ++ia, ++ib)
                QVERIFY(Same(ia->key, ib->key) && Same(ia->value, ib->value));
        }
    }
}

namespace {

// The replay as the drawing routines do it, one row at a time.
void ReplayRowByRow(LiveCharts& c, ChartBook& b, const Device& KVR, const ChartOptions& o, const TextTable& RL,
                    const RowValueStore& values)
{
    // Counters are zeroed and the four charts cleared, so earlier drawing does not carry into the
    // replay.
    b.Save1 = b.Save2 = 0;
    b.TempSave1 = b.TempSave2 = 0;
    for (RChartModel* m : {&c.RChart1, &c.MultiChart1, &c.MultiChart2, &c.ChannelRChart}) m->ClearGraf();
    const int rows = values.RowCount();
    int first = 1;
    while (first <= rows && values.Seconds(first) == RowValueStore::kNoTime) ++first;
    if (first <= rows) {
        values.RowDateTime(first, b.Zeit);
        // The separator follows column 7 of that row; a cell holding both '.' and ',' ends on ',',
        // as the comma is checked second.
        const QString temp = RL.Cell(7, first);
        if (temp.contains(QLatin1Char('.'))) FormatSettings().DecimalSeparator = QLatin1Char('.');
        if (temp.contains(QLatin1Char(','))) FormatSettings().DecimalSeparator = QLatin1Char(',');
    }
    // If no row has a time, both start from whatever Zeit already held.
    b.StartTime = b.OldDateTime = b.Zeit;
    const Sensor& s1 = KVR.Sensor1;
    const Sensor& s2 = KVR.Sensor2;
    double t1 = 0, t2 = 0;
    for (int r = first; r <= rows; ++r) {
        // A row whose date and time do not read is skipped whole, and OldDateTime is not moved.
        if (!values.RowDateTime(r, b.Zeit)) continue;
        double v = 0;
        // A cell that does not convert keeps the sensor's previous value.
        if (s1.connected && values.Value(r, RowCell::Temp1, v)) t1 = v;
        if (s2.connected && values.Value(r, RowCell::Temp2, v)) t2 = v;
        // With neither sensor connected, t2 is drawn; it stays 0 because nothing assigns it.
        if (s1.connected && s2.connected)
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t1, t2, true);
        else if (s1.connected)
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t1, 0, false);
        else
            UpdateTempChartTime(c.RChart1, b, b.Zeit, t2, 0, false);
        if (o.AllChannelsInUse()) UpdateChannelViewTime(c.ChannelRChart, b, KVR, o, values, b.Zeit, r);
        if (s1.connected && s1.NumberOfChannels > 1) UpdateChart1Time(c.MultiChart1, b, KVR, o, values, b.Zeit, r);
        if (s2.connected && s2.NumberOfChannels > 1) UpdateChart2Time(c.MultiChart2, b, KVR, o, values, b.Zeit, r);
        UpdateChartTimeAuto(c.RChart1, b, KVR, values, r);
        // Set only after every update, so each routine sees the previous row's time.
        b.OldDateTime = b.Zeit;
    }
}

// Deterministic in r and k, so both tables are built the same on every run.
QString Cell(int r, int k, char sep)
{
    // Mostly numbers; now and then a cell that converts under neither or only one separator.
    if ((r * 7 + k * 3) % 23 == 0) return QStringLiteral("abc");
    if ((r + k) % 31 == 0) return QStringLiteral("-");
    // "1.5" converts only under a '.' separator.
    if ((r * 5 + k) % 37 == 0) return QStringLiteral("1.5");
    // Values run from -10 to 39.75 in steps of 0.25. Example: r = 2, k = 1 gives (26 + 17) % 200 =
    // 43, so 43/4 - 10 = 0.75, written "0.75" or "0,75".
    QString s = QString::number(double((r * 13 + k * 17) % 200) / 4 - 10, 'f', 2);
    if (sep == ',') s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

void TestReplayOnePass::replayDrawsWhatTheRowByRowReplayDraws_data()
{
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<bool>("on1");
    QTest::addColumn<bool>("on2");
    QTest::addColumn<bool>("sum1");
    QTest::addColumn<bool>("allChannels");
    QTest::addColumn<char>("sep");
    QTest::newRow("two four-channel heads, decimal comma") << 4 << 4 << true << true << true << false << ',';
    QTest::newRow("three channels and one, one chart for all") << 3 << 1 << true << true << true << true << '.';
    QTest::newRow("one channel and two, one chart for all") << 1 << 2 << true << true << false << true << ',';
    QTest::newRow("only sensor 2") << 2 << 3 << false << true << true << false << ',';
    QTest::newRow("no sensor at all") << 2 << 2 << false << false << true << true << '.';
}

void TestReplayOnePass::replayDrawsWhatTheRowByRowReplayDraws()
{
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(bool, on1);
    QFETCH(bool, on2);
    QFETCH(bool, sum1);
    QFETCH(bool, allChannels);
    QFETCH(char, sep);
    TextTable RL, M1, M2;
    RL.SetColCount(8);
    M1.SetColCount(12);
    M2.SetColCount(12);
    for (int r = 1; r <= 180; ++r) {
        // Rows run one second apart from 43200 s (12:00:00); row 121 falls to 43291 s after row
        // 120 at 43320 s.
        const int s = 43200 + r - (r > 120 ? 30 : 0); // the clock set back once
        QString date = QStringLiteral("01.01.2026");
        QString time = QStringLiteral("%1:%2:%3")
                           .arg(s / 3600, 2, 10, QLatin1Char('0'))
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'));
        // Row 1 has no time, so the first timed row is row 2.
        if (r == 1 || r % 29 == 0) time = QStringLiteral("0"); // rows without a time
        // Every 41st row names a day that does not exist.
        if (r % 41 == 0) date = QStringLiteral("31.02.2026");
        QStringList sum = {date,      time,      Cell(r, 1, sep), Cell(r, 2, sep),
                           QString(), QString(), Cell(r, 3, sep), Cell(r, 4, sep)};
        // Column 7 of row 2 is written with the row's separator, so the separator guess sees it.
        if (r == 2) sum[6] = sep == ',' ? QStringLiteral("20,5") : QStringLiteral("20.5"); // the first with a time
        RL.AddRow(sum);
        for (TextTable* t : {&M1, &M2}) {
            QStringList row = {date, time};
            // M2's cells use k + 20, so the two channel tables differ.
            for (int k = 3; k <= 12; ++k) row << Cell(r, k + (t == &M2 ? 20 : 0), sep);
            if (t == &M2 && r > 170) row = row.mid(0, 4); // a table cut short
            t->AddRow(row);
        }
    }
    // The same parsed values feed both replays.
    RowValueStore values(RL, M1, M2);

    auto setUp = [&](LiveCharts& c, ChartBook& b, Device& KVR, ChartOptions& o) {
        SetupCharts(c);
        ResetSensorRecords(KVR);
        KVR.Sensor1.connected = on1;
        KVR.Sensor2.connected = on2;
        KVR.Sensor1.NumberOfChannels = n1;
        KVR.Sensor2.NumberOfChannels = n2;
        KVR.Sensor1.ShowSum = sum1;
        KVR.Sensor2.ShowSum = true;
        o.AddChannels = true;
        o.AddChannelsEnabled = allChannels;
        // The save arrays start from nonzero values, so their contents after the replay are
        // compared, not only their defaults.
        b.SaveMulti1 = {0, 1, 2, 3, 4};
        b.SaveMulti2 = {0, 5, 6, 7, 8};
        b.SaveChannel = {0, 9, 10, 11, 12};
        b.Zeit = kT0;
        // Something drawn before: the replay clears it.
        c.MultiChart1.MoveTo(kT0, 1);
        c.MultiChart1.DrawTo(kT0 + kSec, 2);
    };
    LiveCharts ca, cb;
    ChartBook ba, bb;
    Device ka, kb;
    ChartOptions oa, ob;
    setUp(ca, ba, ka, oa);
    setUp(cb, bb, kb, ob);
    // Set to '/' before each replay, so each must choose its own separator and the two choices can
    // be compared.
    FormatSettings().DecimalSeparator = QLatin1Char('/');
    ReplayTables(ca, ba, ka, oa, RL, values);
    const QChar sepA = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = QLatin1Char('/');
    ReplayRowByRow(cb, bb, kb, ob, RL, values);
    QCOMPARE(sepA, FormatSettings().DecimalSeparator);

    CompareCharts(ca.RChart1, cb.RChart1);
    CompareCharts(ca.MultiChart1, cb.MultiChart1);
    CompareCharts(ca.MultiChart2, cb.MultiChart2);
    CompareCharts(ca.ChannelRChart, cb.ChannelRChart);
    // Keeps the comparison from passing when both replays draw nothing.
    QVERIFY(ca.RChart1.ItemCount() > 0);
    QCOMPARE(ba.Zeit, bb.Zeit);
    QCOMPARE(ba.StartTime, bb.StartTime);
    QCOMPARE(ba.OldDateTime, bb.OldDateTime);
    QCOMPARE(ba.Save1, bb.Save1);
    QCOMPARE(ba.Save2, bb.Save2);
    QCOMPARE(ba.TempSave1, bb.TempSave1);
    QCOMPARE(ba.TempSave2, bb.TempSave2);
    QVERIFY(ba.SaveMulti1 == bb.SaveMulti1);
    QVERIFY(ba.SaveMulti2 == bb.SaveMulti2);
    QVERIFY(ba.SaveChannel == bb.SaveChannel);
}

QTEST_MAIN(TestReplayOnePass)
#include "test_replay_one_pass.moc"
