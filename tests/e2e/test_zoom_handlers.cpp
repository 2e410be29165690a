// The main window's chart handlers under synthetic mouse events: the cursor line and its
// read-out, the middle-button drag, the zoom window kept in step on the four charts, the
// right button doing nothing, Reset Zoom, and the handlers' absence during a recording.
#include <QtTest>

#include "e2e_fixture.h"
#include "app/mainform.h"
#include "core/globals.h"
#include "core/messages.h"
#include "device/portlist.h"
#include "display/inspector.h"
#include "display/livegrid.h"
#include "display/rchart_view.h"
#include "settings/setupform.h"

#include <qcustomplot.h>
#include <QLCDNumber>

using namespace kvr;

namespace {
// One second as a fraction of a day; the times here are day counts built by EncodeDate plus
// EncodeTime, so i * kSec steps one sample per second.
constexpr double kSec = 1.0 / 86400.0;
// Number of samples loaded. Rows 1 to 60 of each table hold i = 0 to 59, from 23:59:30 to
// 00:00:29.
constexpr int kRows = 60;

// Builds a mouse event at the widget-local point p, with the matching global position. sendEvent
// delivers it synchronously, so the chart's handlers have run before Send returns.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Moves over the chart's plot widget. The held mask tells the handlers which buttons are down, so
// a move with MiddleButton held counts as a pan step.
void Move(RChart* c, QPoint p, Qt::MouseButtons held = Qt::NoButton)
{
    Send(c->plot(), QEvent::MouseMove, Qt::NoButton, held, p);
}

// A press, four moves at quarter steps, then a release. For a = (100,20) and b = (400,200) the
// moves land at (175,65), (250,110), (325,155) and (400,200). The button stays in the held mask
// until the release, which carries no buttons.
void Drag(RChart* c, Qt::MouseButton button, QPoint a, QPoint b)
{
    Send(c->plot(), QEvent::MouseButtonPress, button, button, a);
    for (int i = 1; i <= 4; ++i) Move(c, a + (b - a) * i / 4, button);
    Send(c->plot(), QEvent::MouseButtonRelease, button, Qt::NoButton, b);
}

// The axis rect is the plotting area without the axes, in the plot widget's own pixel coordinates.
QRect Area(RChart* c)
{
    return c->plot()->axisRect()->rect();
}

// The pixel of a time on a chart's time axis, at the plot's middle height.
QPoint At(RChart* c, double t)
{
    const RChartModel& m = c->model();
    const QRect a = Area(c);
    const double lo = m.RangeLow(ScaleId::Scale1X), hi = m.RangeHigh(ScaleId::Scale1X);
    // Linear mapping of t across the area's width. With the window t0-30 s to t0+90 s and a width
    // of 1200 px, t0+10.6 s lands 406 px right of the left edge. Times outside the window give
    // pixels outside the area.
    return QPoint(a.left() + int(std::lround((t - lo) / (hi - lo) * a.width())), a.center().y());
}

// Lower bound of the shared time axis (Scale1X) of a chart model.
double Lo(const RChartModel& m)
{
    return m.RangeLow(ScaleId::Scale1X);
}
// Upper bound of the same time axis.
double Hi(const RChartModel& m)
{
    return m.RangeHigh(ScaleId::Scale1X);
}
} // namespace

// Each test gets a fresh main window from init() with the recording from load(), and cleanup()
// fails the test if any message was raised. Every check goes through mouse events sent to a
// chart's plot widget, or through emitting zoomPan directly.
class TestZoomHandlers : public E2eTest {
    Q_OBJECT
    std::unique_ptr<TMainForm> f;
    // Time of the first sample, set by load() and used to place the cursor by seconds from the
    // start.
    double t0 = 0;

    // A stopped recording of two sensors of two channels, drawn in compressing mode: the
    // tables and the charts hold the same 60 samples, one per second from 23:59:30, so the
    // series passes midnight.
    void load()
    {
        f = std::make_unique<TMainForm>();
        f->resize(1300, 900);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        TMainForm& w = *f;
        // Turned off, these four switches give the compressing mode the comment above names.
        for (ToggleSwitch* s : {w.SetupForm->DisplayModeSwitch, w.SetupForm->G1_DisplayModeSwitch,
                                w.SetupForm->G2_DisplayModeSwitch, w.SetupForm->Channel_DisplayModeSwitch})
            s->setOn(false);
        // Both sensors count as connected, show their sum, and have two channels, so the channel
        // tabs and the all-channels chart have data to read.
        for (Sensor* s : {&w.KVR.Sensor1, &w.KVR.Sensor2}) {
            s->connected = s->ShowSum = true;
            s->NumberOfChannels = 2;
        }
        w.KVR.Sensor1.Einheit[0] = QStringLiteral("W/m²");
        w.KVR.Sensor2.Einheit[0] = QStringLiteral("mW/cm²");
        w.SetupForm->AddChannels->setEnabled(true);
        w.SetupForm->AddChannels->setChecked(true);
        w.ShowChannelTabs(1, true);
        w.ShowChannelTabs(2, true);
        w.PageControl1->setTabVisible(w.PageControl1->indexOf(w.AdChannelSheet), true);
        // Eight columns per table, date and time then six values. In the sum table these are the
        // two sensors' values, two zeros and the two temperatures.
        w.RL->SetColCount(8);
        w.MultiRL1->SetColCount(8);
        w.MultiRL2->SetColCount(8);
        // The charts are reset before the first sample arrives.
        ResetChartsForRecording(w.Charts, w);
        t0 = EncodeDate(2026, 12, 13) + EncodeTime(23, 59, 30, 0);
        for (int i = 0; i < kRows; ++i) {
            w.Zeit = t0 + i * kSec;
            // Runs once, on the first pass, while StartTime is still zero.
            if (w.StartTime == 0) w.FirstSampleCharts();
            w.KVR.Sensor1.Wert[0] = 10 + i;
            w.KVR.Sensor2.Wert[0] = 500 + i;
            w.KVR.Sensor1.Temp = w.KVR.Sensor2.Temp = 25;
            for (int k = 1; k <= 2; ++k) {
                w.KVR.Sensor1.Wert[k] = 100 * k + i;
                w.KVR.Sensor2.Wert[k] = 1000 * k + i;
            }
            // The charts take the sensor values just set, and the three tables below get the same
            // numbers as text. The cursor read-outs therefore have to agree with the values drawn.
            w.UpdateLiveCharts();
            const QString date = FormatDateTime(QStringLiteral("dd.mm.yyyy"), w.Zeit);
            const QString time = FormatDateTime(QStringLiteral("hh:nn:ss"), w.Zeit);
            w.RL->AddRow({date, time, FloatToStr(10 + i), FloatToStr(500 + i), "0", "0", "25", "25"});
            w.MultiRL1->AddRow({date, time, FloatToStr(100 + i), "0", "0", FloatToStr(200 + i), "0", "0"});
            w.MultiRL2->AddRow({date, time, FloatToStr(1000 + i), "0", "0", FloatToStr(2000 + i), "0", "0"});
        }
        // Sets every window to the whole series, StartTime to Zeit, as
        // resetZoomAfterAZoomBringsBackTheWholeSeries checks.
        w.ResetZoomExecute();
        flush();
    }
    void show(QWidget* page)
    {
        f->PageControl1->setCurrentWidget(page);
        flush();
    }
    void flush()
    {
        // Lets queued events run, then forces each chart's pending drawing so axis rects and
        // ranges are current before any pixel is computed.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        for (RChart* c : {f->RChart1, f->MultiChart1, f->MultiChart2, f->ChannelRChart}) c->FlushNow();
    }
    // Compares the time bounds of the three other charts to the sum chart's bounds, with exact
    // equality.
    void checkInStep()
    {
        const RChartModel& s = f->Charts.RChart1;
        for (const RChartModel* m : {&f->Charts.MultiChart1, &f->Charts.MultiChart2, &f->Charts.ChannelRChart}) {
            QCOMPARE(Lo(*m), Lo(s));
            QCOMPARE(Hi(*m), Hi(s));
        }
    }

private slots:
    void initTestCase()
    {
        setUpCase();
        // An empty port list, so no device shows up.
        SetPortListSource([] { return QStringList(); });
    }
    void init()
    {
        // Messages from earlier tests are cleared, because cleanup() fails on any message raised
        // during this one.
        m_messages.clear();
        load();
    }
    void cleanup()
    {
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        f.reset();
    }

    // Each row gives seconds after the first sample, the expected time read-out, and the expected
    // first value. At 10.6 s the time is 23:59:40.6, so row i = 10 applies and its value is 10+10
    // = 20. At -19.5 s, before the data, row 1 (10) is read. At 45.4 s, past midnight, it is
    // 00:00:15 and 55. At 80 s, past i = 59, the cell is blank.
    void sumCursorReadsTheRowOfItsSecond_data()
    {
        QTest::addColumn<double>("seconds"); // after the first sample
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell1");
        QTest::newRow("before the first sample reads row 1") << -19.5 << "23:59:10"
                                                             << "10";
        QTest::newRow("within a second reads that second's row") << 10.6 << "23:59:40"
                                                                 << "20";
        QTest::newRow("after midnight reads the row after midnight") << 45.4 << "00:00:15"
                                                                     << "55";
        QTest::newRow("past the last sample: blank and unit") << 80.0 << "00:00:50"
                                                              << "";
    }
    void sumCursorReadsTheRowOfItsSecond()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QFETCH(QString, cell1);
        RChartModel& m = f->Charts.RChart1;
        // Widened to 30 s before and 90 s after t0, so all four cursor positions fall inside the
        // plot area.
        m.SetRange(1, t0 - 30 * kSec, m.YLow(1), t0 + 90 * kSec, m.YHigh(1));
        flush();
        Move(f->RChart1, At(f->RChart1, t0 + seconds * kSec));
        QCOMPARE(f->LiveGrid->Cell(1, 1), cell1 + QStringLiteral(" W/m²"));
        // The second sensor's value is the first's plus 490 (500+i against 10+i), so "20" becomes
        // "510". A blank cell stays blank apart from the unit.
        const QString cell2 = cell1.isEmpty() ? QString() : FloatToStr(490 + cell1.toInt());
        QCOMPARE(f->LiveGrid->Cell(1, 2), cell2 + QStringLiteral(" mW/cm²"));
        QVERIFY(f->ZeitDisplay->isVisibleTo(f.get()));
        QCOMPARE(FormatDateTime(QStringLiteral("hh:nn:ss"), CursorTime), text);
        QCOMPARE(m.CrossHair(3).Mode, chVert);
        // Pixel rounding in At() moves the line by a fraction of a second, hence the 0.2 s
        // tolerance.
        QVERIFY(qAbs(m.CrossHair(3).PosX - (t0 + seconds * kSec)) < 0.2 * kSec);
    }

    void leavingThePlotAreaClearsAndRealignsTheCharts()
    {
        RChart* c = f->RChart1;
        // Puts MultiChart1 on an unrelated window, so that checkInStep after the leave shows the
        // leave realigned it.
        f->Charts.MultiChart1.SetRange(1, 1, 0, 2, 1); // out of step
        Move(c, Area(c).center());
        QVERIFY(!f->LiveGrid->Cell(1, 1).isEmpty());
        // A point 10 px left of the axis rect counts as leaving the plot area.
        Move(c, QPoint(Area(c).left() - 10, Area(c).center().y()));
        QCOMPARE(f->Charts.RChart1.CrossHair(3).Mode, chOff);
        QCOMPARE(f->LiveGrid->Cell(1, 1), QString());
        QCOMPARE(f->LiveGrid->Cell(1, 2), QString());
        QVERIFY(!f->ZeitDisplay->isVisibleTo(f.get()));
        checkInStep();
    }

    void channelCursorFillsValuesAndInspector()
    {
        show(f->Multi1);
        RChart* c = f->MultiChart1;
        // 5.5 s reads row i = 5: channel 1 gives 100+5 = 105, channel 2 gives 205, and the time is
        // 23:59:35.
        Move(c, At(c, t0 + 5.5 * kSec));
        QCOMPARE(f->KVR.Sensor1.Wert[1], 105.0);
        QCOMPARE(f->KVR.Sensor1.Wert[2], 205.0);
        QCOMPARE(f->KVR.Zeit, QStringLiteral("23:59:35"));
        QVERIFY(f->Multi_1_Insp->ShownText().join('\n').contains(QStringLiteral("23:59:35")));
        QCOMPARE(f->Charts.MultiChart1.CrossHair(3).Mode, chVert);

        // Past the last row nothing converts: the values stay, the line still follows.
        RChartModel& m = f->Charts.MultiChart1;
        // A 120 s window from t0, so t0+100 s is inside the plot but past the last row at 59 s.
        m.SetRange(1, t0, m.YLow(1), t0 + 120 * kSec, m.YHigh(1));
        flush();
        Move(c, At(c, t0 + 100 * kSec));
        QCOMPARE(f->KVR.Sensor1.Wert[1], 105.0);
        QVERIFY(qAbs(m.CrossHair(3).PosX - (t0 + 100 * kSec)) < 0.5 * kSec);
        // 23:59:30 plus 100 s; the time follows the line even where no row converts.
        QCOMPARE(f->KVR.Zeit, QStringLiteral("00:01:10"));
    }

    void allChannelsCursorReadsBothSensors()
    {
        show(f->AdChannelSheet);
        RChart* c = f->ChannelRChart;
        // 2.2 s reads row i = 2, so the chart shows both sensors' channels: 202, 1002 and 2002.
        Move(c, At(c, t0 + 2.2 * kSec));
        QCOMPARE(f->KVR.Sensor1.Wert[2], 202.0);
        QCOMPARE(f->KVR.Sensor2.Wert[1], 1002.0);
        QCOMPARE(f->KVR.Sensor2.Wert[2], 2002.0);
    }

    void middleDragMovesTheTimeAxisOfAllFourCharts()
    {
        RChart* c = f->RChart1;
        RChartModel& m = f->Charts.RChart1;
        const double lo = Lo(m), hi = Hi(m);
        // Seconds of time per pixel of width, to turn the 100 px drag into an expected shift.
        const double secPerPx = (hi - lo) / Area(c).width() / kSec;
        const double y2 = f->Charts.MultiChart1.YHigh(2);
        // b also moves 40 px down, so the Y checks at the end show a vertical drag component
        // leaves Y alone.
        const QPoint a = Area(c).center(), b = a + QPoint(100, 40);
        Send(c->plot(), QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, a);
        // PanActive is raised by the middle press and must drop on the release.
        QVERIFY(PanActive);
        for (int i = 1; i <= 5; ++i) Move(c, a + (b - a) * i / 5, Qt::MiddleButton);
        Send(c->plot(), QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, b);
        QVERIFY(!PanActive);
        // Dragged 100 px to the right: the window moved back by 100 px worth of time.
        QVERIFY(qAbs((lo - Lo(m)) / kSec - 100 * secPerPx) < secPerPx);
        // The window moved but kept its width, to 1e-9 of a day.
        QVERIFY(qAbs((hi - lo) - (Hi(m) - Lo(m))) < 1e-9);
        checkInStep();
        // The temperature scale kept its range, the other charts their Y.
        QCOMPARE(m.YLow(3), 0.0);
        QCOMPARE(m.YHigh(3), 80.0);
        QCOMPARE(f->Charts.MultiChart1.YHigh(2), y2);
    }

    void leftZoomWindowKeepsTheChartsInStep()
    {
        show(f->Multi2);
        RChart* c = f->MultiChart2;
        const double before = Hi(f->Charts.RChart1) - Lo(f->Charts.RChart1);
        const double y1 = f->Charts.RChart1.YHigh(1);
        // Counts zoomPan from all four charts. The dragged chart emits one, and passing its window
        // to the other three must add none.
        int zoomEvents = 0;
        for (RChart* w : {f->RChart1, f->MultiChart1, f->MultiChart2, f->ChannelRChart})
            connect(w, &RChart::zoomPan, this, [&] { ++zoomEvents; });
        Drag(c, Qt::LeftButton, Area(c).topLeft() + QPoint(100, 20), Area(c).topLeft() + QPoint(400, 200));
        // Handing the window on raised no further zoom event on any chart.
        QCOMPARE(zoomEvents, 1);
        const double after = Hi(f->Charts.MultiChart2) - Lo(f->Charts.MultiChart2);
        // 300 px of the area's width is taken as the window, so the span shrinks well below half.
        QVERIFY(after < before / 2);
        checkInStep();
        // The sum chart took the window and kept its Y.
        QCOMPARE(f->Charts.RChart1.YHigh(1), y1);
    }

    void everyZoomAndDragRecomputesTheWindowDose()
    {
        RChart* c = f->RChart1;
        auto expected = [&] {
            const RChartModel& m = f->Charts.RChart1;
            // Bounds and sample times are compared in whole seconds through ToSeconds, so a row
            // sitting on a bound counts. The expected dose sums sensor 1's first value, 10+i, over
            // the rows in the window.
            const auto lo = RowValueStore::ToSeconds(Lo(m)), hi = RowValueStore::ToSeconds(Hi(m));
            double sum = 0;
            for (int i = 0; i < kRows; ++i) {
                const auto s = RowValueStore::ToSeconds(t0 + i * kSec);
                if (s >= lo && s <= hi) sum += 10 + i;
            }
            return sum;
        };
        Drag(c, Qt::LeftButton, Area(c).topLeft() + QPoint(200, 20), Area(c).topLeft() + QPoint(500, 200));
        const double zoomed = expected();
        QVERIFY(zoomed > 0);
        QCOMPARE(f->KVR.Sensor1.Dosis[0], zoomed);
        // Only the leading three characters of the formatted dose are checked against the grid
        // cell.
        QVERIFY(f->LiveGrid->Cell(2, 1).startsWith(FloatToStr(zoomed).left(3)));
        Drag(c, Qt::MiddleButton, Area(c).center(), Area(c).center() + QPoint(80, 0));
        // The 80 px pan must change which rows lie in the window, or the following dose check
        // would prove nothing.
        QVERIFY(expected() != zoomed);
        QCOMPARE(f->KVR.Sensor1.Dosis[0], expected());
        f->ResetZoomExecute();
        QCOMPARE(f->KVR.Sensor1.Dosis[0], expected());
    }

    void channelCellsThatDoNotConvertKeepTheirValues()
    {
        show(f->Multi1);
        RChart* c = f->MultiChart1;
        // Column 3 (sensor 1's first channel), row 8, which holds sample i = 7 that the move below
        // reads.
        f->MultiRL1->SetCell(3, 8, QStringLiteral("1,5.0"));
        // A value that cannot come from the table, to see whether the cursor overwrites it.
        f->KVR.Sensor1.Wert[1] = -1;
        // A cell that is a number under neither separator: no number, no message, the line
        // still moves.
        Move(c, At(c, t0 + 7.5 * kSec));
        QCOMPARE(f->KVR.Sensor1.Wert[1], -1.0);
        QCOMPARE(f->KVR.Sensor1.Wert[2], 207.0);
        QCOMPARE(f->KVR.Zeit, QStringLiteral("23:59:37"));
        // A cell in the other separator than the one in force reads as the number it shows,
        // as the dose and the redraw read it.
        f->MultiRL1->SetCell(3, 8, QStringLiteral("1,5"));
        // With '.' in force, the comma in "1,5" belongs to the other separator. The move at 7.6 s
        // still reads row 8 and must give 1.5.
        FormatSettings().DecimalSeparator = '.';
        Move(c, At(c, t0 + 7.6 * kSec));
        QCOMPARE(f->KVR.Sensor1.Wert[1], 1.5);

        // A one-channel head whose channel table holds only date and time, on the
        // all-channels chart: its value stays.
        show(f->AdChannelSheet);
        // Sensor 2 becomes a one-channel head. Its table is rebuilt from the sum table's rows 1 to
        // 60, keeping only date and time.
        f->KVR.Sensor2.NumberOfChannels = 1;
        f->KVR.Sensor2.Wert[1] = 42;
        f->MultiRL2->ClearAll();
        f->MultiRL2->SetColCount(2);
        for (int i = 0; i < kRows; ++i) f->MultiRL2->AddRow(f->RL->Row(i + 1).mid(0, 2));
        Move(f->ChannelRChart, At(f->ChannelRChart, t0 + 3.5 * kSec));
        QCOMPARE(f->KVR.Sensor2.Wert[1], 42.0);
        // Sensor 1 is still read from its own table: i = 3 gives 203.
        QCOMPARE(f->KVR.Sensor1.Wert[2], 203.0);
        QCOMPARE(f->Charts.ChannelRChart.CrossHair(3).Mode, chVert);
    }

    void rightButtonDoesNothing()
    {
        RChart* c = f->RChart1;
        // Window before the drag, which the right button must leave exactly as it is.
        const double lo = Lo(f->Charts.RChart1), hi = Hi(f->Charts.RChart1);
        Drag(c, Qt::RightButton, Area(c).topLeft() + QPoint(100, 20), Area(c).topLeft() + QPoint(400, 200));
        QVERIFY(!PanActive);
        QCOMPARE(Lo(f->Charts.RChart1), lo);
        QCOMPARE(Hi(f->Charts.RChart1), hi);
    }

    void resetZoomAfterAZoomBringsBackTheWholeSeries()
    {
        RChart* c = f->RChart1;
        Drag(c, Qt::LeftButton, Area(c).topLeft() + QPoint(100, 20), Area(c).topLeft() + QPoint(400, 200));
        // The left zoom also narrowed the temperature scale, so the reset has to bring 0 to 80
        // back.
        QVERIFY(f->Charts.RChart1.YHigh(3) < 80);
        // The action's handler is called directly, not through ResetZoomExecute.
        f->ResetZoom.handler();
        for (const RChartModel* m :
             {&f->Charts.RChart1, &f->Charts.MultiChart1, &f->Charts.MultiChart2, &f->Charts.ChannelRChart}) {
            QCOMPARE(Lo(*m), f->StartTime);
            QCOMPARE(Hi(*m), f->Zeit);
            QVERIFY(!m->PaintSuppressed());
        }
        QCOMPARE(f->Charts.RChart1.YLow(3), 0.0);
        QCOMPARE(f->Charts.RChart1.YHigh(3), 80.0);
    }

    void duringARecordingOnlyZoomAndLeaveStayBound()
    {
        RChart* c = f->RChart1;
        // The recording entry's start, with no device on the line.
        MeasurementOpen = 0;
        f->TransferActionExecute();
        QCOMPARE(MeasurementOpen, 1);
        f->ReadData = true;
        // A marker in the grid; any cursor read-out or clear would overwrite it.
        f->LiveGrid->SetCell(1, 1, QStringLiteral("live"));
        const double lo = Lo(f->Charts.RChart1);
        Move(c, Area(c).center());
        Drag(c, Qt::MiddleButton, Area(c).center(), Area(c).center() + QPoint(100, 0));
        Drag(c, Qt::LeftButton, Area(c).topLeft() + QPoint(100, 20), Area(c).topLeft() + QPoint(400, 200));
        // Neither the middle nor the left drag moved the window, and no cursor line appeared.
        QCOMPARE(Lo(f->Charts.RChart1), lo);
        QCOMPARE(f->Charts.RChart1.CrossHair(3).Mode, chOff);
        QCOMPARE(f->LiveGrid->Cell(1, 1), QStringLiteral("live"));
        // The leave handler is bound but quiet while the samples arrive.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c->plot(), &leave);
        QCOMPARE(f->LiveGrid->Cell(1, 1), QStringLiteral("live"));
        // The zoom event still keeps the charts in step.
        f->Charts.RChart1.SetRange(1, lo + kSec, 0, lo + 9 * kSec, 1);
        emit c->zoomPan();
        checkInStep();

        // After the stop: the cursor reads again, a drag moves the window.
        f->TransferActionExecute();
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f->ReadData);
        f->ResetZoomExecute();
        flush();
        Move(c, At(c, t0 + 3.5 * kSec));
        // 3.5 s reads row i = 3: 10+3 = 13 W/m².
        QCOMPARE(f->LiveGrid->Cell(1, 1), QStringLiteral("13 W/m²"));
        QEvent leave2(QEvent::Leave);
        QApplication::sendEvent(c->plot(), &leave2);
        QCOMPARE(f->LiveGrid->Cell(1, 1), QString());
        Drag(c, Qt::MiddleButton, Area(c).center(), Area(c).center() + QPoint(100, 0));
        // A 100 px drag to the right pulls the window start back before the first sample.
        QVERIFY(Lo(f->Charts.RChart1) < f->StartTime);
    }
};

// Generates main(), which runs initTestCase once, then init, each test (once per data row) and
// cleanup in turn.
QTEST_MAIN(TestZoomHandlers)
#include "test_zoom_handlers.moc"
