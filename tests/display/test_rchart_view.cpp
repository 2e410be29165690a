// The chart widget on the offscreen platform: it mirrors the model incrementally, paints
// only while shown, survives ranges the plotting library refuses, and labels its axes
// through the program's formats.
#include "display/livecharts.h"
#include "display/rchart_view.h"
#include "printed_text.h"
#include "display/timeaxis.h"
#include <qcustomplot.h>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace kvr;

namespace {
constexpr double kSec = 1.0 / 86400.0;
constexpr double kT0 = 46000.5;

// A sum chart with a minute of samples on its time axis.
void FillMinute(RChartModel& m)
{
    SetupSumChart(m);
    m.Scale(ScaleId::Scale1Y).Visible = true;
    m.SetActiveLayer(1);
    for (int i = 0; i < 60; ++i) {
        m.MoveTo(kT0 + i * kSec, i % 7);
        m.DrawTo(kT0 + (i + 1) * kSec, (i + 1) % 7);
    }
    m.SetRange(1, kT0, 0, kT0 + 60 * kSec, 7);
}

// The least width a label of this shape takes in `fm`: the axis chooses its step for a sample
// label of the same shape, and a face may draw some digits narrower than the sample's.
int NarrowestWidth(const QFontMetrics& fm, const QString& label)
{
    QChar narrowest('0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) < fm.horizontalAdvance(narrowest)) narrowest = QChar(d);
    int w = 0;
    for (QString line : label.split('\n')) {
        for (QChar& c : line)
            if (c.isDigit()) c = narrowest;
        w = std::max(w, fm.horizontalAdvance(line));
    }
    return w;
}

// Months since January of year 0 of a date-time, and whether it is midnight on a first.
int MonthOf(double t)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    return y * 12 + m - 1;
}
bool OnAFirst(double t)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    return t == std::floor(t) && d == 1;
}
} // namespace

class TestRChartView : public QObject {
    Q_OBJECT
private slots:
    void mirrorsRunningRecording();
    void hiddenChartCatchesUpWhenShown();
    void refusedRangesAndLabels();
    void longSeriesDrawnAtScreenResolution();
    void thinnedCatchUpKeepsTheEarliestOfEqualExtremes();
    void layerWithTimeAxisOfItsOwn();
    void printedTextsAreAtLeastSevenPoints_data();
    void printedTextsAreAtLeastSevenPoints();
    void printImageShowsNoCursor();
    void printedLinesKeepTheirWidth();
    void timeLabelsNeverRunIntoEachOther_data();
    void timeLabelsNeverRunIntoEachOther();
    void timeStepAndLabelTexts_data();
    void timeStepAndLabelTexts();
    void timeStepsAreRoundAndFitTheirLabels();
    void calendarStepsFallOnFirstsOfMonthsAndYears_data();
    void calendarStepsFallOnFirstsOfMonthsAndYears();
    void theChartTicksOnFirstsWithSubTicksOnMonthsQuartersOrYears_data();
    void theChartTicksOnFirstsWithSubTicksOnMonthsQuartersOrYears();
};

void TestRChartView::mirrorsRunningRecording()
{
    LiveCharts c;
    SetupCharts(c);
    ChartBook b;
    Device KVR;
    ResetSensorRecords(KVR);
    KVR.Sensor1.connected = KVR.Sensor1.ShowSum = true;
    ChartOptions o;
    RChart view(c.RChart1);
    view.resize(640, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ResetChartsForRecording(c, b);
    for (int s = 0; s < 40; ++s) {
        b.Zeit = kT0 + s * kSec;
        if (b.StartTime == 0) FirstSampleWindows(c, b, o);
        KVR.Sensor1.Wert[0] = s % 7;
        UpdateChartAuto(c.RChart1, b, KVR, o);
        if (s % 3 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // 31 segments that share their joints: the first start point and 31 end points.
    QCOMPARE(view.GraphPointCount(1), 32);
    QCOMPARE(view.GraphRunCount(1), 1);
    QCOMPARE(view.GraphPointCount(3), 32);
    const QCPRange x = view.plot()->xAxis->range();
    QCOMPARE(x.lower, c.RChart1.RangeLow(ScaleId::Scale1X));
    QCOMPARE(x.upper, c.RChart1.RangeHigh(ScaleId::Scale1X));

    // A colour change starts a run of its own; older segments keep their colour.
    c.RChart1.SetActiveLayer(1);
    c.RChart1.SetDataColor(0x0000FF);
    c.RChart1.MoveTo(b.Zeit, 3);
    c.RChart1.DrawTo(b.Zeit + kSec, 4);
    c.RChart1.ShowGraf();
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphRunCount(1), 2);
    // Removing the older run's items empties and drops it.
    while (c.RChart1.ItemCount(1) > 2) c.RChart1.RemoveFirstItem();
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphRunCount(1), 1);
    QCOMPARE(view.GraphPointCount(1), 2);

    const QImage img = view.ToImage();
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), view.plot()->size());
    c.RChart1.ClearGraf();
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphRunCount(1), 0);
}

void TestRChartView::hiddenChartCatchesUpWhenShown()
{
    RChartModel m;
    SetupMultiChart1(m);
    RChart view(m);
    m.SetActiveLayer(2);
    for (int i = 0; i < 100; ++i) {
        m.MoveTo(kT0 + i * kSec, i);
        m.DrawTo(kT0 + (i + 1) * kSec, i + 1);
    }
    m.ShowGraf();
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphPointCount(2), 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphPointCount(2), 101);
    // Suspended painting holds the view back until painting is allowed again.
    m.SuppressPaint(true);
    m.MoveTo(kT0 + 200 * kSec, 5);
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphPointCount(2), 101);
    m.SuppressPaint(false);
    QCoreApplication::processEvents();
    QCOMPARE(view.GraphPointCount(2), 103); // a break and the new start point
}

void TestRChartView::refusedRangesAndLabels()
{
    RChartModel m;
    SetupSumChart(m);
    m.Scale(ScaleId::Scale1Y).Visible = true;
    RChart view(m);
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FormatSettings().DecimalSeparator = ',';
    m.SetRange(1, kT0, -0.05, kT0 + 31.5 * kSec, 0.05);
    view.FlushNow();
    const QStringList xs = view.plot()->xAxis->tickVectorLabels().toList();
    QVERIFY(!xs.isEmpty());
    for (const QString& s : xs)
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(s).hasMatch(), qPrintable(s));
    const QStringList ys = view.plot()->yAxis->tickVectorLabels().toList();
    QVERIFY(std::any_of(ys.begin(), ys.end(), [](const QString& s) { return s.contains(','); }));
    // Ranges the library refuses: drawn somehow, kept exactly in the model.
    const double bad[][4] = {
        {kT0, 5, kT0, 5}, {1.7e308, -1.7e308, 1.7e308, 1.7e308}, {qQNaN(), qQNaN(), 1, qInf()}, {2, 1, 1, 0}};
    for (const auto& r : bad) {
        m.SetRange(1, r[0], r[1], r[2], r[3]);
        m.SetActiveLayer(1);
        m.MoveTo(r[0], r[1]);
        m.DrawTo(r[2], r[3]);
        view.FlushNow();
        QVERIFY(QCPRange::validRange(view.plot()->xAxis->range()));
        QVERIFY(QCPRange::validRange(view.plot()->yAxis->range()));
    }
    QCOMPARE(m.RangeHigh(ScaleId::Scale1Y), 0.0);
    QCOMPARE(m.RangeLow(ScaleId::Scale1X), 2.0);
}

// A day of samples in a compressing chart: the plot gets about one point per pixel column,
// and the extremes of the series survive the thinning.
void TestRChartView::longSeriesDrawnAtScreenResolution()
{
    RChartModel m;
    SetupSumChart(m);
    RChart view(m);
    view.resize(800, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int n = 86400;
    m.SetActiveLayer(1);
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double v = std::sin(i / 500.0);
        if (i == 40000) v = 50;  // one spike up
        if (i == 70001) v = -20; // and one down
        m.MoveTo(kT0 + i * kSec, prev);
        m.DrawTo(kT0 + (i + 1) * kSec, v);
        prev = v;
    }
    m.SetRange(1, kT0, -25, kT0 + n * kSec, 55);
    view.FlushNow();
    QCOMPARE(view.GraphPointCount(1), n + 1);
    QCPGraph* g = view.plot()->graph(0);
    const int width = view.plot()->axisRect()->width();
    QVERIFY2(g->data()->size() <= width + 8, qPrintable(QString::number(g->data()->size())));
    bool found = false;
    const QCPRange vr = g->data()->valueRange(found);
    QVERIFY(found);
    QCOMPARE(vr.upper, 50.0);
    QCOMPARE(vr.lower, -20.0);
    // Zoomed in on a stretch of a few hundred samples: every point of it is handed over.
    m.SetRange(1, kT0 + 1000 * kSec, -25, kT0 + 1300 * kSec, 55);
    view.FlushNow();
    QVERIFY(g->data()->size() >= 301 && g->data()->size() <= 305);
}

// A hidden chart that catches up a long, already scrolled series at once: the thinning
// still shows each extreme once, at the earliest of equal samples, and the gaps.
void TestRChartView::thinnedCatchUpKeepsTheEarliestOfEqualExtremes()
{
    RChartModel m;
    SetupSumChart(m);
    RChart view(m);
    view.resize(800, 400);
    const int n = 200000;
    m.SetActiveLayer(1);
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double v = std::sin(i / 700.0);
        if (i == 39999 || i == 40000) v = 50;    // equal maxima, side by side
        if (i == 131070 || i == 131071) v = -20; // equal minima across a block border
        if (i == 90000) v = std::numeric_limits<double>::quiet_NaN();
        m.MoveTo(kT0 + i * kSec, prev);
        m.DrawTo(kT0 + (i + 1) * kSec, v);
        prev = v;
    }
    for (int i = 0; i < 3001; ++i) m.RemoveFirstItem();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    m.SetRange(1, kT0, -25, kT0 + n * kSec, 55);
    view.FlushNow();
    QCPGraph* g = view.plot()->graph(0);
    QVERIFY(g->data()->size() <= 3 * view.plot()->axisRect()->width() + 8);
    int highs = 0, lows = 0, gaps = 0;
    double highKey = 0, lowKey = 0;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        if (std::isnan(it->value)) ++gaps;
        if (it->value == 50) {
            ++highs;
            highKey = it->key;
        }
        if (it->value == -20 && lows++ == 0) lowKey = it->key;
    }
    QCOMPARE(highs, 1);
    QCOMPARE(highKey, kT0 + 40000 * kSec);
    QVERIFY(lows >= 1);
    QCOMPARE(lowKey, kT0 + 131071 * kSec);
    QVERIFY(gaps >= 1);
}

// A layer below 5 whose X is not joint to layer 1 is drawn against its own range.
void TestRChartView::layerWithTimeAxisOfItsOwn()
{
    RChartModel m;
    RChart view(m);
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    m.SetActiveLayer(3);
    for (int i = 0; i < 10; ++i) {
        m.MoveTo(kT0 + i * kSec, i);
        m.DrawTo(kT0 + (i + 1) * kSec, i + 1);
    }
    m.SetRange(3, kT0, 0, kT0 + 10 * kSec, 10);
    view.FlushNow();
    QCOMPARE(view.plot()->graphCount(), 1);
    QCPGraph* g = view.plot()->graph(0);
    QCOMPARE(g->keyAxis()->range().lower, kT0);
    QCOMPARE(g->keyAxis()->range().upper, kT0 + 10 * kSec);
    QCOMPARE(g->data()->size(), 11);
}

// The report prints the chart pictures at their printed size; drawn at that size, a text of the
// chart's smallest font must not come out below 7 points on paper (at 1800 pixels shrunk onto
// 180 mm, the labels came out at about 3 points).
void TestRChartView::printedTextsAreAtLeastSevenPoints_data()
{
    QTest::addColumn<QSizeF>("mm");
    QTest::addColumn<double>("pixelsPerMm");
    QTest::newRow("sum chart picture") << QSizeF(180, 106) << 10.0;
    QTest::newRow("channel chart picture") << QSizeF(180, 129) << 10.0;
    QTest::newRow("at a printer's 600 dpi") << QSizeF(180, 106) << 600 / 25.4;
}
void TestRChartView::printedTextsAreAtLeastSevenPoints()
{
    QFETCH(QSizeF, mm);
    QFETCH(double, pixelsPerMm);
    RChartModel m;
    FillMinute(m);
    RChart view(m);
    view.resize(500, 300);
    const QImage img = view.PrintImage(mm, pixelsPerMm);
    QCOMPARE(img.size(), QSize(qRound(mm.width() * pixelsPerMm), qRound(mm.height() * pixelsPerMm)));
    const QFont font = view.plot()->xAxis->tickLabelFont();
    QVERIFY(view.plot()->xAxis->labelFont().pointSizeF() >= font.pointSizeF());
    const int labels = printed::LowestInkBand(img);
    const int sevenPoints = printed::TimeLabelHeight(font, 7, pixelsPerMm);
    QVERIFY2(labels >= sevenPoints, qPrintable(QString("%1 px < %2 px").arg(labels).arg(sevenPoints)));
    // A band of one line of labels, not the plot above it run together with them.
    QVERIFY2(labels < 3 * sevenPoints, qPrintable(QString("%1 px").arg(labels)));
    // The layout at the window's size is back for the mouse.
    QCOMPARE(view.plot()->axisRect()->outerRect().width(), view.plot()->width());
}

void TestRChartView::printImageShowsNoCursor()
{
    RChartModel m;
    FillMinute(m);
    RChart view(m);
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage clean = view.PrintImage(QSizeF(180, 106), 10);
    const QImage shownClean = view.ToImage();
    m.CrossHair(3).Color = 0x0000FF;
    m.CrossHair(3).Width = 3;
    m.CrossHairSetPos(3, kT0 + 30 * kSec, 3);
    m.SetCrossHairMode(3, chVert);
    QVERIFY(view.ToImage() != shownClean); // the cursor is drawn on the window's chart
    QVERIFY(view.PrintImage(QSizeF(180, 106), 10) == clean);
    QVERIFY(view.ToImage() != shownClean); // and is still there afterwards
}

// A trace 3 pixels wide on the screen is as wide on paper (0.8 mm), one solid line, not
// thin strokes that part when the picture is scaled.
void TestRChartView::printedLinesKeepTheirWidth()
{
    RChartModel m;
    FillMinute(m);
    m.SetActiveLayer(1);
    m.SetDataColor(0x0000FF); // red
    m.SetLineWidth(3);
    m.MoveTo(kT0, 3.5);
    m.DrawTo(kT0 + 60 * kSec, 3.5);
    RChart view(m);
    view.resize(500, 300);
    const QImage img = view.PrintImage(QSizeF(180, 106), 10);
    // Runs of red down a column that no other trace crosses there.
    auto red = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100; };
    const int x = img.width() * 2 / 3 + 7;
    QList<int> runs;
    for (int y = 0, run = 0; y <= img.height(); ++y) {
        if (y < img.height() && red(img.pixel(x, y))) {
            ++run;
        } else if (run) {
            runs << run;
            run = 0;
        }
    }
    QCOMPARE(runs.size(), 1);
    QVERIFY2(runs[0] >= 6, qPrintable(QString::number(runs[0])));
}

// Windows from a few seconds to weeks on charts from narrow to wide: neighbouring labels keep
// the gap the step promises, the axis still names at least two times where it has room for
// them, and a window longer than a day names the dates.
void TestRChartView::timeLabelsNeverRunIntoEachOther_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("width");
    const struct {
        const char* name;
        double seconds;
    } spans[] = {{"2 s", 2},
                 {"short series of 20 s", 20},
                 {"5 min", 300},
                 {"2 h", 7200},
                 {"a day and a quarter", 108000},
                 {"ten days", 864000},
                 {"a year", 3.2e7},
                 {"30 years", 9.5e8}};
    for (int width : {360, 520, 1200})
        for (const auto& s : spans) QTest::addRow("%s over %d px", s.name, width) << s.seconds << width;
    // Windows of a few days at tight widths: the labels carry their dates, the widest part.
    QTest::newRow("3 days over 350 px") << 3 * 86400.0 << 350;
    QTest::newRow("4 days over 400 px") << 4 * 86400.0 << 400;
}

void TestRChartView::timeLabelsNeverRunIntoEachOther()
{
    QFETCH(double, seconds);
    QFETCH(int, width);
    RChartModel m;
    SetupSumChart(m);
    // Three value scales on the left, as on the sum chart of two sensors, narrow the plot.
    for (ScaleId s : {ScaleId::Scale1Y, ScaleId::Scale2Y, ScaleId::Scale3Y}) m.Scale(s).Visible = true;
    RChart view(m);
    view.resize(width, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    m.SetRange(1, kT0, 0, kT0 + seconds * kSec, 100);
    view.FlushNow();
    QCPAxis* x = view.plot()->xAxis;
    const QVector<double> ticks = x->tickVector();
    const QVector<QString> labels = x->tickVectorLabels();
    QCOMPARE(labels.size(), ticks.size());
    const QFontMetrics fm(x->tickLabelFont());
    auto widthOf = [&](const QString& label) {
        int w = 0;
        for (const QString& line : label.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    for (int i = 1; i < ticks.size(); ++i) {
        const double gap = x->coordToPixel(ticks[i]) - x->coordToPixel(ticks[i - 1]);
        const double needed =
            (NarrowestWidth(fm, labels[i]) + NarrowestWidth(fm, labels[i - 1])) / 2.0 + kTimeLabelGap;
        QVERIFY2(gap >= needed,
                 qPrintable(QString("'%1' and '%2' %3 px apart, %4 needed")
                                .arg(labels[i - 1], labels[i])
                                .arg(gap)
                                .arg(needed)));
    }
    int inside = 0;
    for (double t : ticks) inside += (t >= kT0 && t <= kT0 + seconds * kSec) ? 1 : 0;
    // Room for five labels: two of them at least name times inside the window.
    if (seconds >= 2 && !labels.isEmpty() && x->axisRect()->width() >= 5 * (widthOf(labels[0]) + kTimeLabelGap))
        QVERIFY2(inside >= 2, qPrintable(labels.toList().join(" | ")));
    const QRegularExpression date("\\d\\d\\.\\d\\d\\.\\d{4}");
    for (const QString& l : labels) QCOMPARE(date.match(l).hasMatch(), seconds > 86400);
}

void TestRChartView::timeStepAndLabelTexts_data()
{
    QTest::addColumn<double>("tick");
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("label");
    const double t = EncodeDate(2024, 3, 15) + EncodeTime(10, 0, 1, 0);
    QTest::newRow("a time of day") << t << false << kSec << "10:00:01";
    // A tick made by adding steps may land a hair before its second.
    QTest::newRow("a hair before the second") << t - 1e-11 << false << kSec << "10:00:01";
    QTest::newRow("a window of days: date over time") << t << true << 3600 * kSec << "15.03.2024\n10:00:01";
    QTest::newRow("steps of whole days: the date alone")
        << double(EncodeDate(2024, 3, 15)) << true << 1.0 << "15.03.2024";
    QTest::newRow("outside the years a date can name") << 1e300 << true << 1.0 << "";
    QTest::newRow("not a number") << qQNaN() << false << kSec << "";
}

void TestRChartView::timeStepAndLabelTexts()
{
    QFETCH(double, tick);
    QFETCH(bool, withDate);
    QFETCH(double, step);
    QFETCH(QString, label);
    QCOMPARE(TimeAxisLabel(tick, withDate, step), label);
}

// The steps: at least a second, round, and wide enough for their labels.
void TestRChartView::timeStepsAreRoundAndFitTheirLabels()
{
    QCOMPARE(TimeAxisStep(0.5 * kSec, 800, 50).days, kSec);
    QCOMPARE(TimeAxisStep(qQNaN(), 800, 50).days, kMinTimeWindow);
    QCOMPARE(TimeAxisStep(20 * kSec, 360, 50).days, 5 * kSec);
    QCOMPARE(TimeAxisStep(20 * kSec, 1400, 50).days, 1 * kSec);
    QCOMPARE(TimeAxisStep(10.0, 800, 60).days, 1.0);
    QCOMPARE(TimeAxisStep(30.0, 800, 60).days, 3.0);
    QCOMPARE(TimeAxisStep(60.0, 800, 60).days, 7.0);
    QCOMPARE(TimeAxisStep(60.0, 800, 60).months, 0);
    QVERIFY(std::isfinite(TimeAxisStep(1e300, 800, 60).days));
    QVERIFY(TimeAxisStep(1e6, 800, 60).days >= 1e6 / (800 / 60));
    // Far beyond any year a label names, the ticks are still few and finite.
    const TimeAxisStepping huge = TimeAxisStep(1e300, 800, 60);
    const QVector<double> ticks = TimeAxisTicks(-5e299, 5e299, huge);
    QVERIFY(ticks.size() >= 2 && ticks.size() <= 800 / 60 + 2);
    QVERIFY(TimeAxisTicks(qQNaN(), 1, huge).isEmpty());
}

// Windows of months and years step by whole months (1, 2, 3, 6) and years (1, 2, 5 times a
// power of ten) from the first of a month or 1 January, wide enough for their labels also
// across the shortest months. The labels here are 60 px wide. Where a step would bring two
// labels closer than that across its shortest stretch (February; January and February; the
// first quarter; the first half year), the next longer step is taken.
void TestRChartView::calendarStepsFallOnFirstsOfMonthsAndYears_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("months");
    QTest::addColumn<QString>("firstLabel");
    const double year = 365.2425;
    QTest::newRow("a year over 1400 px: every month") << year << 1400 << 1 << "01.06.2026";
    QTest::newRow("a year over 800 px: every 2 months") << year << 800 << 2 << "01.07.2026";
    QTest::newRow("a year over 400 px: every quarter") << year << 400 << 3 << "01.07.2026";
    QTest::newRow("a year over 250 px: every half year") << year << 250 << 6 << "01.07.2026";
    QTest::newRow("a year over 936 px: every 2 months, as February is too short for a label")
        << year << 936 << 2 << "01.07.2026";
    QTest::newRow("a year over 440 px: every quarter, as January and February are too short")
        << year << 440 << 3 << "01.07.2026";
    QTest::newRow("363 days over 288 px: every half year, as the first quarter is too short")
        << 363.0 << 288 << 6 << "01.07.2026";
    QTest::newRow("363 days over 144 px: every year, as the first half year is too short")
        << 363.0 << 144 << 12 << "01.01.2027";
    QTest::newRow("two years over 250 px: every year") << 2 * year << 250 << 12 << "01.01.2027";
    QTest::newRow("ten years over 800 px: every year") << 10 * year << 800 << 12 << "01.01.2027";
    QTest::newRow("ten years over 450 px: every 2 years") << 10 * year << 450 << 24 << "01.01.2028";
    QTest::newRow("30 years over 800 px: every 5 years") << 30 * year << 800 << 60 << "01.01.2030";
    QTest::newRow("a century over 800 px: every 10 years") << 100 * year << 800 << 120 << "01.01.2030";
    QTest::newRow("two centuries over 800 px: every 20 years") << 200 * year << 800 << 240 << "01.01.2040";
}

void TestRChartView::calendarStepsFallOnFirstsOfMonthsAndYears()
{
    QFETCH(double, days);
    QFETCH(int, width);
    QFETCH(int, months);
    QFETCH(QString, firstLabel);
    const int label = 60;
    const double low = EncodeDate(2026, 5, 17) + 0.3, high = low + days;
    const TimeAxisStepping step = TimeAxisStep(days, width, label);
    QCOMPARE(step.months, months);
    const QVector<double> ticks = TimeAxisTicks(low, high, step);
    QVERIFY(ticks.size() >= 2);
    QVERIFY(ticks.front() <= low && ticks.back() >= high);
    QVERIFY(ticks[1] > low);
    QCOMPARE(TimeAxisLabel(ticks[1], true, step.days), firstLabel);
    for (int i = 0; i < ticks.size(); ++i) {
        int y = 0, m = 0, d = 0;
        DecodeDate(ticks[i], y, m, d);
        const QString at = TimeAxisLabel(ticks[i], true, step.days);
        QCOMPARE(ticks[i], std::floor(ticks[i]));
        QVERIFY2(d == 1 && ((y * 12 + m - 1) % months) == 0, qPrintable(at));
        if (i == 0) continue;
        // Each tick the step's months after the one before, and the labels a gap apart.
        int py = 0, pm = 0, pd = 0;
        DecodeDate(ticks[i - 1], py, pm, pd);
        QCOMPARE((y * 12 + m) - (py * 12 + pm), months);
        const double pixels = (ticks[i] - ticks[i - 1]) / days * width;
        QVERIFY2(pixels >= label + kTimeLabelGap, qPrintable(QString("%1: %2 px").arg(at).arg(pixels)));
    }
}

// What the chart's own axis shows, not only what the functions it calls return: the ticks of a
// calendar step at midnight on firsts of months, the step's months apart, and sub ticks between
// them on the months, on the quarters of a yearly step, on the years of steps up to ten years,
// and none for a step of a month or of more than ten years.
void TestRChartView::theChartTicksOnFirstsWithSubTicksOnMonthsQuartersOrYears_data()
{
    // The window gets this many days for every label the axis has room for: well inside the
    // stretch of one step, so that the step is the row's whatever face draws the labels.
    QTest::addColumn<double>("daysPerLabel");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("subMonths"); // 0: none
    QTest::newRow("every month, no sub ticks") << 21.0 << 1 << 0;
    QTest::newRow("every 2 months, sub ticks on the months") << 45.0 << 2 << 1;
    QTest::newRow("every quarter, sub ticks on the months") << 75.0 << 3 << 1;
    QTest::newRow("every half year, sub ticks on the months") << 135.0 << 6 << 1;
    QTest::newRow("every year, sub ticks on the quarters") << 270.0 << 12 << 3;
    QTest::newRow("every 2 years, sub ticks on the years") << 550.0 << 24 << 12;
    QTest::newRow("every 10 years, sub ticks on the years") << 2740.0 << 120 << 12;
    QTest::newRow("every 20 years, no sub ticks") << 5475.0 << 240 << 0;
}

void TestRChartView::theChartTicksOnFirstsWithSubTicksOnMonthsQuartersOrYears()
{
    QFETCH(double, daysPerLabel);
    QFETCH(int, months);
    QFETCH(int, subMonths);
    RChartModel m;
    SetupSumChart(m);
    RChart view(m);
    view.resize(800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const double low = EncodeDate(2026, 5, 17) + 0.3;
    m.SetRange(1, low, 0, low + 1, 100);
    view.FlushNow();
    QCPAxis* x = view.plot()->xAxis;
    const int room = x->axisRect()->width()
        / (QFontMetrics(x->tickLabelFont()).horizontalAdvance(DateToStr(low)) + kTimeLabelGap);
    QVERIFY2(room >= 4, qPrintable(QString::number(room)));
    m.SetRange(1, low, 0, low + daysPerLabel * room, 100);
    view.FlushNow();

    const QVector<double> ticks = x->tickVector();
    QVERIFY(ticks.size() >= 2);
    for (int i = 0; i < ticks.size(); ++i) {
        QVERIFY2(OnAFirst(ticks[i]) && MonthOf(ticks[i]) % months == 0, qPrintable(DateToStr(ticks[i])));
        if (i > 0) QCOMPARE(MonthOf(ticks[i]) - MonthOf(ticks[i - 1]), months);
    }
    // The axis keeps its sub ticks to itself; its ticker makes them again for the same range.
    QVector<double> again, subTicks;
    x->ticker()->generate(x->range(), QLocale::c(), 'g', 6, again, &subTicks, nullptr);
    QCOMPARE(again, ticks);
    if (subMonths == 0) {
        QVERIFY2(subTicks.isEmpty(), qPrintable(DateToStr(subTicks.value(0))));
        return;
    }
    for (double t : subTicks)
        QVERIFY2(OnAFirst(t) && MonthOf(t) % subMonths == 0 && !ticks.contains(t), qPrintable(DateToStr(t)));
    for (int i = 1; i < ticks.size(); ++i) {
        const auto between = std::count_if(subTicks.begin(), subTicks.end(),
                                           [&](double t) { return t > ticks[i - 1] && t < ticks[i]; });
        QCOMPARE(int(between), months / subMonths - 1);
    }
}

QTEST_MAIN(TestRChartView)
#include "test_rchart_view.moc"
