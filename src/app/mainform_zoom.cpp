// Examining the charts with the mouse: the zoom window, the middle-button drag, the cursor
// line with its read-out, the four charts kept on one time window, and "Reset Zoom". The
// arithmetic lives in display/zoompan; these handlers only route events and widgets.
#include "mainform.h"

#include "core/globals.h"
#include "core/messages.h"
#include "display/livegrid.h"
#include "display/rchart_view.h"
#include "display/zoompan.h"

#include <QLCDNumber>

namespace kvr {

namespace {
// The off branch of AttachChartMouseHandlers counts from kSum to kChannel through chartWidget, and
// chartWidget maps every value except the three others to RChart1.
constexpr int kSum = int(ChartId::RChart1);
constexpr int kMulti1 = int(ChartId::MultiChart1);
constexpr int kMulti2 = int(ChartId::MultiChart2);
constexpr int kChannel = int(ChartId::ChannelRChart);
} // namespace

// Any index other than the three named falls to the sum chart RChart1.
RChart* TMainForm::chartWidget(int chart) const
{
    switch (chart) {
    case kMulti1: return MultiChart1;
    case kMulti2: return MultiChart2;
    case kChannel: return ChannelRChart;
    default: return RChart1;
    }
}

// ---------------------------------------------------------------- bindings

void TMainForm::BindChartHandlers()
{
    // The zoom events and the sum chart's leave stay bound for the window's life; the mouse
    // handlers come and go with recordings.
    connect(RChart1, &RChart::zoomPan, this, [this] { Guarded([&] { RChart1ZoomPan(RChart1); }); });
    connect(MultiChart1, &RChart::zoomPan, this, [this] { Guarded([&] { MultiChart1ZoomPan(MultiChart1); }); });
    connect(MultiChart2, &RChart::zoomPan, this, [this] { Guarded([&] { MultiChart2ZoomPan(MultiChart2); }); });
    connect(ChannelRChart, &RChart::zoomPan, this,
            [this] { Guarded([&] { ChannelRChartZoomPan(ChannelRChart); }); });
    connect(RChart1, &RChart::mouseLeave, this, [this] { Guarded([&] { RChart1MouseLeave(); }); });
    // Attaching here makes the charts answer the mouse from the moment the window is built.
    AttachChartMouseHandlers(true);
}

void TMainForm::AttachChartMouseHandlers(bool on)
{
    // Dropping the previous connections first keeps two calls with true from binding every handler
    // twice, which would run each one twice per event.
    for (const QMetaObject::Connection& c : m_chartMouseLinks) disconnect(c);
    m_chartMouseLinks.clear();
    if (!on) {
        // A drag cut off by a recording must not resume with the next move after it.
        PanActive = false;
        // Cursors left over from a cut-off drag are reset on all four charts.
        for (int i = kSum; i <= kChannel; ++i)
            if (RChart* w = chartWidget(i)) w->unsetCursor();
        return;
    }
    using Down = void (TMainForm::*)(Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
    using Move = void (TMainForm::*)(bool, Qt::KeyboardModifiers, double, double);
    // Pairs a chart with its three member-function pointers so that one loop connects all four
    // charts the same way.
    struct Set {
        RChart* w;
        Down down;
        Down up;
        Move move;
    };
    const Set sets[] = {
        {RChart1, &TMainForm::RChart1MouseDown, &TMainForm::RChart1MouseUp, &TMainForm::RChart1MouseMoveInChart},
        {MultiChart1, &TMainForm::MultiChart1MouseDown, &TMainForm::MultiChart1MouseUp,
         &TMainForm::MultiChart1MouseMoveInChart},
        {MultiChart2, &TMainForm::MultiChart2MouseDown, &TMainForm::MultiChart2MouseUp,
         &TMainForm::MultiChart2MouseMoveInChart},
        {ChannelRChart, &TMainForm::ChannelRChartMouseDown, &TMainForm::ChannelRChartMouseUp,
         &TMainForm::ChannelRChartMouseMoveInChart},
    };
    for (const Set& s : sets) {
        // Each connection is kept so the next call can remove exactly these, leaving the zoomPan
        // and mouseLeave bindings in place.
        m_chartMouseLinks.push_back(
            connect(s.w, &RChart::mouseDown, this,
                    [this, f = s.down](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
                        // The member pointer is captured by value per chart, and the call runs
                        // inside Guarded like every other binding here.
                        Guarded([&] { (this->*f)(b, m, p); });
                    }));
        m_chartMouseLinks.push_back(connect(
            s.w, &RChart::mouseUp, this, [this, f = s.up](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
                Guarded([&] { (this->*f)(b, m, p); });
            }));
        m_chartMouseLinks.push_back(
            connect(s.w, &RChart::mouseMoveInChart, this,
                    [this, f = s.move](bool in, Qt::KeyboardModifiers m, double x, double y) {
                        Guarded([&] { (this->*f)(in, m, x, y); });
                    }));
    }
}

// ---------------------------------------------------------------- common steps

void TMainForm::chartMouseDown(int chart, Qt::MouseButton button, QPoint p)
{
    // Only the middle button starts a pan; other buttons are ignored here.
    if (button != Qt::MiddleButton) return;
    RChart* w = chartWidget(chart);
    PanActive = true;
    w->setCursor(Qt::SizeAllCursor);
    // M2R fills PanStartX and PanStartY from the press position; chartMouseMove later hands
    // PanStartX to PanStep as the anchor.
    w->M2R(1, p.x(), p.y(), PanStartX, PanStartY);
}

void TMainForm::chartMouseUp(int chart, Qt::MouseButton button, QObject* sender)
{
    if (button != Qt::MiddleButton) return;
    RChart* w = chartWidget(chart);
    PanActive = false;
    w->unsetCursor();
    // The chart returns to the maZoomWindPos mouse action before the panned window is spread to
    // the other charts.
    w->setMouseAction(maZoomWindPos);
    chartZoomPan(chart, sender);
}

void TMainForm::chartZoomPan(int chart, QObject* sender)
{
    // The chart index alone chooses the source window; sender plays no part.
    Q_UNUSED(sender);
    // ZoomPanCharts brings all charts onto the window of this one, and Integral then runs on that
    // window.
    ZoomPanCharts(Charts, ChartId(chart), CurrentChartOptions());
    Integral();
}

// The move handler of every chart; the sum chart's own guard and display run before it.
void TMainForm::chartMouseMove(int chart, bool inChart, double x, double y)
{
    RChart* w = chartWidget(chart);
    RChartModel& m = ChartModel(Charts, ChartId(chart));
    // Leaving the chart hides the cursor line, empties the sum read-out cells, ends any pan and
    // still spreads the window, so a pan cut off by leaving is shared like one ended by release.
    if (!inChart) {
        m.SetCrossHairMode(3, chOff);
        if (chart == kSum) {
            LiveGrid->SetCell(1, 1, QString());
            LiveGrid->SetCell(1, 2, QString());
        }
        w->setMouseAction(maZoomWindPos);
        w->unsetCursor();
        PanActive = false;
        chartZoomPan(chart, nullptr);
        return;
    }
    // PanActive is global, but leaving any chart clears it, so a drag never continues in another
    // chart with the old anchor.
    if (PanActive) PanStep(m, x, PanStartX);
    const CursorPoint p = CursorAt(x);
    CursorTime = p.timeOfDay;
    // The cursor time becomes the index of the first stored row not before it, which both
    // read-outs use.
    const int r = CursorRow(p.second);
    if (chart == kSum) {
        ZeitDisplay->display(p.text);
        // row1 and row2 say which grid cells got a value; a cell without one keeps its old text.
        const SumReadout s = SumCursorReadout(*RL, r, KVR);
        if (s.row1) LiveGrid->SetCell(1, 1, s.text1);
        if (s.row2) LiveGrid->SetCell(1, 2, s.text2);
    } else {
        KVR.Zeit = p.text;
        // The channel chart fills both sensors' read-outs, each multi chart only its own sensor.
        if (chart == kMulti1 || chart == kChannel) ChannelCursorReadout(KVR.Sensor1, CursorCells(1, r));
        if (chart == kMulti2 || chart == kChannel) ChannelCursorReadout(KVR.Sensor2, CursorCells(2, r));
    }
    // The cursor line is placed before its vertical mode is switched on, so it does not appear at
    // an old position.
    m.CrossHairSetPos(3, x, y);
    m.SetCrossHairMode(3, chVert);
    // The sum chart has no inspector to refresh here.
    if (chart == kMulti1)
        Multi1UpdateInspector();
    else if (chart == kMulti2)
        Multi2UpdateInspector();
    else if (chart == kChannel)
        Update_AllChannel_Insp();
}

// ---------------------------------------------------------------- the handlers

void TMainForm::RChart1MouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p)
{
    // The modifiers are dropped; each handler only adds its chart's index.
    chartMouseDown(kSum, b, p);
}
void TMainForm::MultiChart1MouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p)
{
    chartMouseDown(kMulti1, b, p);
}
void TMainForm::MultiChart2MouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p)
{
    chartMouseDown(kMulti2, b, p);
}
void TMainForm::ChannelRChartMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p)
{
    chartMouseDown(kChannel, b, p);
}

void TMainForm::RChart1MouseUp(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint)
{
    // The chart passed as sender is not used further down.
    chartMouseUp(kSum, b, RChart1);
}
void TMainForm::MultiChart1MouseUp(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint)
{
    chartMouseUp(kMulti1, b, MultiChart1);
}
void TMainForm::MultiChart2MouseUp(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint)
{
    chartMouseUp(kMulti2, b, MultiChart2);
}
void TMainForm::ChannelRChartMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers, QPoint)
{
    chartMouseUp(kChannel, b, ChannelRChart);
}

void TMainForm::RChart1MouseMoveInChart(bool InChart, Qt::KeyboardModifiers, double X, double Y)
{
    // During a recording the elapsed time and the live values own the display and the grid.
    if (ReadData) return;
    // The time read-out shows only while the pointer is inside the sum chart.
    ZeitDisplay->setVisible(InChart);
    chartMouseMove(kSum, InChart, X, Y);
}
void TMainForm::MultiChart1MouseMoveInChart(bool InChart, Qt::KeyboardModifiers, double X, double Y)
{
    chartMouseMove(kMulti1, InChart, X, Y);
}
void TMainForm::MultiChart2MouseMoveInChart(bool InChart, Qt::KeyboardModifiers, double X, double Y)
{
    chartMouseMove(kMulti2, InChart, X, Y);
}
void TMainForm::ChannelRChartMouseMoveInChart(bool InChart, Qt::KeyboardModifiers, double X, double Y)
{
    chartMouseMove(kChannel, InChart, X, Y);
}

void TMainForm::RChart1ZoomPan(QObject* Sender)
{
    chartZoomPan(kSum, Sender);
}
void TMainForm::MultiChart1ZoomPan(QObject* Sender)
{
    chartZoomPan(kMulti1, Sender);
}
void TMainForm::MultiChart2ZoomPan(QObject* Sender)
{
    chartZoomPan(kMulti2, Sender);
}
void TMainForm::ChannelRChartZoomPan(QObject* Sender)
{
    chartZoomPan(kChannel, Sender);
}

void TMainForm::RChart1MouseLeave()
{
    // The same recording guard as the sum chart's move handler, since the grid then shows live
    // values.
    if (ReadData) return;
    LiveGrid->SetCell(1, 1, QString());
    LiveGrid->SetCell(1, 2, QString());
}

void TMainForm::ResetZoomExecute()
{
    // Painting resumes once, after the dose of the new window, also when that ends in an error.
    ResetZoomGuard paintOff(Charts);
    // The full time span of the loaded rows, from which ResetZoomCharts sets every chart's window.
    const TimeWindow whole = WholeSeries(*RowValues, StartTime, Zeit);
    ResetZoomCharts(Charts, KVR, CurrentChartOptions(), whole.low, whole.high);
    Integral();
}

// ---------------------------------------------------------------- rows and dose

int TMainForm::CursorRow(TDateTime t) const
{
    // The cursor time is converted to seconds for the row store's search.
    return RowValues->FirstRowNotBefore(RowValueStore::ToSeconds(t));
}

std::function<bool(int, double&)> TMainForm::CursorCells(int sensor, int row) const
{
    // Each cell under the separator it carries, as the dose and the redraw read it.
    return [this, sensor, row](int channel, double& v) {
        // Returns whether Value found a cell, and writes the value through v.
        return RowValues->Value(row, ChannelCell(sensor, channel), v);
    };
}

} // namespace kvr
