// Zoom, drag, cursor and Reset Zoom on a loaded recording of 1,000,000 rows (two four-channel
// sensors, decimal ',', one row per second): the main window's result tables are filled with
// the rows a data file holds and redrawn by ShowFile, as after Open.
//
//   bench_zoom [rows]        (default 1000000)
//
// Prints, each as median and maximum:
//   (a) zoom handler, middle-button drag (each of its moves), the release that ends the drag
//       and Reset Zoom, 50 operations each (200 drag moves), from the call until the visible
//       chart has repainted;
//   (b) 1,000 synthetic mouse moves over the Sum chart and over the CH1 chart, handler plus
//       repaint per move;
//   (c) for information, the first show of each chart tab after the load.
// Budget: (a) median and maximum under 50 ms; (b) median under 5 ms, maximum under 16 ms.
#include "app/mainform.h"
#include "core/globals.h"
#include "core/messages.h"
#include "device/portlist.h"
#include "display/rchart_view.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace kvr;

namespace {

constexpr double kSec = 1.0 / 86400.0;

struct Stats {
    double median = 0, max = 0;
};

Stats Of(std::vector<double> v)
{
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Runs the event loop's next passes: the chart's coalesced flush renders into the plot's
// buffers and asks for a paint, the second pass paints the widget.
void Repaint(RChart*)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void Fill(TMainForm& f, int rows)
{
    FormatSettings().DecimalSeparator = ',';
    for (Sensor* s : {&f.KVR.Sensor1, &f.KVR.Sensor2}) {
        s->connected = s->ShowSum = true;
        s->NumberOfChannels = 4;
        for (int k = 0; k <= 4; ++k)
            s->Einheit[std::size_t(k)] = s->DosisEinheit[std::size_t(k)] = QStringLiteral("W/m²");
    }
    f.RL->SetColCount(8);
    f.MultiRL1->SetColCount(14);
    f.MultiRL2->SetColCount(14);
    const double t0 = EncodeDate(2026, 12, 1) + EncodeTime(8, 0, 0, 0);
    QStringList r(8), m1(14), m2(14);
    for (int i = 0; i < rows; ++i) {
        const double t = t0 + i * kSec;
        const QString date = FormatDateTime(QStringLiteral("dd.mm.yyyy"), t);
        const QString time = FormatDateTime(QStringLiteral("hh:nn:ss"), t);
        r[0] = m1[0] = m2[0] = date;
        r[1] = m1[1] = m2[1] = time;
        const double a = 100 + 50 * std::sin(i / 600.0) + (i % 17);
        const double b = 20 + 5 * std::cos(i / 900.0);
        r[2] = FloatToStr(a);
        r[3] = FloatToStr(b);
        r[4] = FloatToStr(a * i);
        r[5] = FloatToStr(b * i);
        r[6] = FloatToStr(25 + std::sin(i / 3600.0));
        r[7] = FloatToStr(27 + std::cos(i / 3600.0));
        for (int k = 0; k < 4; ++k) {
            m1[2 + 3 * k] = FloatToStr(a + k);
            m1[3 + 3 * k] = FloatToStr((a + k) * i);
            m1[4 + 3 * k] = QStringLiteral("0");
            m2[2 + 3 * k] = FloatToStr(b + k);
            m2[3 + 3 * k] = FloatToStr((b + k) * i);
            m2[4 + 3 * k] = QStringLiteral("0");
        }
        f.RL->AddRow(r);
        f.MultiRL1->AddRow(m1);
        f.MultiRL2->AddRow(m2);
    }
}

void Print(const char* what, const Stats& s, double medianBudget, double maxBudget, bool& ok)
{
    const bool met = s.median < medianBudget && s.max < maxBudget;
    ok = ok && met;
    std::printf("  %-34s median %8.3f ms, max %8.3f ms  (budget %g / %g ms: %s)\n", what, s.median, s.max,
                medianBudget, maxBudget, met ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    QStringList messages;
    SetMessageHandler([&](MsgKind, const QString& t) {
        messages << t;
        return true;
    });
    SetPortListSource([] { return QStringList(); });
    const int rows = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;

    TMainForm f;
    f.resize(1400, 900);
    f.show();
    QCoreApplication::processEvents();
    for (ToggleSwitch* s : {f.SetupForm->DisplayModeSwitch, f.SetupForm->G1_DisplayModeSwitch,
                            f.SetupForm->G2_DisplayModeSwitch, f.SetupForm->Channel_DisplayModeSwitch})
        s->setOn(false);

    QElapsedTimer clock;
    clock.start();
    Fill(f, rows);
    const double fillMs = clock.nsecsElapsed() / 1e6;
    clock.start();
    f.ShowFile();
    double showMs = clock.nsecsElapsed() / 1e6;
    const char* how = "ShowFile";
    if (f.Charts.RChart1.ItemCount() == 0) {
        // A build without the redraw from the tables: the same samples through the live
        // drawing in compressing mode, which leaves the charts as the redraw does.
        how = "live drawing (no redraw from the tables in this build)";
        clock.start();
        ResetChartsForRecording(f.Charts, f);
        const HeaderOptions h = f.RecordingHeaderOptions();
        SetupChannelChartScales(f.Charts.MultiChart1, f.KVR.Sensor1, h.Multi1Color);
        SetupChannelChartScales(f.Charts.MultiChart2, f.KVR.Sensor2, h.Multi2Color);
        for (int i = 1; i <= rows; ++i) {
            f.Zeit = StrToDate(f.RL->Cell(1, i)) + StrToTime(f.RL->Cell(2, i));
            if (f.StartTime == 0) f.FirstSampleCharts();
            f.KVR.Sensor1.Wert[0] = StrToFloat(f.RL->Cell(3, i));
            f.KVR.Sensor2.Wert[0] = StrToFloat(f.RL->Cell(4, i));
            f.KVR.Sensor1.Temp = StrToFloat(f.RL->Cell(7, i));
            f.KVR.Sensor2.Temp = StrToFloat(f.RL->Cell(8, i));
            for (int k = 1; k <= 4; ++k) {
                f.KVR.Sensor1.Wert[std::size_t(k)] = StrToFloat(f.MultiRL1->Cell(3 * k, i));
                f.KVR.Sensor2.Wert[std::size_t(k)] = StrToFloat(f.MultiRL2->Cell(3 * k, i));
            }
            f.UpdateLiveCharts();
        }
        f.Integral();
        showMs = clock.nsecsElapsed() / 1e6;
    }
    std::printf("%d rows, two 4-channel sensors: tables filled in %.0f ms, drawn by %s in %.0f ms\n", rows, fillMs,
                how, showMs);

    // (c) first show of each chart tab
    std::printf("(c) first show of each chart tab after the load:\n");
    const struct {
        QWidget* page;
        RChart* chart;
        const char* name;
    } tabs[] = {{f.Graph, f.RChart1, "Sum"},
                {f.Multi1, f.MultiChart1, "CH1"},
                {f.Multi2, f.MultiChart2, "CH2"},
                {f.AdChannelSheet, f.ChannelRChart, "All Channel"}};
    for (const auto& t : tabs) {
        f.PageControl1->setTabVisible(f.PageControl1->indexOf(t.page), true);
        clock.start();
        f.PageControl1->setCurrentWidget(t.page);
        Repaint(t.chart);
        std::printf("  %-12s %8.1f ms\n", t.name, clock.nsecsElapsed() / 1e6);
    }
    f.PageControl1->setCurrentWidget(f.Graph);
    Repaint(f.RChart1);

    bool ok = true;
    std::mt19937 rng(7);
    const double lo0 = f.StartTime, span = f.Zeit - f.StartTime;
    std::uniform_real_distribution<double> where(0.0, 0.9), width(0.0005, 0.1);

    // (a) zoom handler after a zoom window on the Sum chart
    std::vector<double> zoom, dragMove, release, reset, zoomCall, dragMoveCall, releaseCall, resetCall, integral;
    for (int i = 0; i < 50; ++i) {
        const double a = lo0 + where(rng) * span, w = width(rng) * span;
        f.Charts.RChart1.SetRange(0, a, 0, a + w, 200);
        clock.start();
        f.RChart1ZoomPan(f.RChart1);
        zoomCall.push_back(clock.nsecsElapsed() / 1e6);
        Repaint(f.RChart1);
        zoom.push_back(clock.nsecsElapsed() / 1e6);
    }
    // (a) a middle-button drag: each move pans the chart and is timed with its repaint, then
    // the release that ends the drag
    RChart* c = f.RChart1;
    const QRect area = c->plot()->axisRect()->rect();
    for (int i = 0; i < 50; ++i) {
        const QPoint p0 = area.center(), p1 = p0 + QPoint((i % 2 ? -1 : 1) * 120, 10);
        Send(c->plot(), QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, p0);
        Repaint(c);
        for (int k = 1; k <= 4; ++k) {
            clock.start();
            Send(c->plot(), QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, p0 + (p1 - p0) * k / 4);
            dragMoveCall.push_back(clock.nsecsElapsed() / 1e6);
            Repaint(c);
            dragMove.push_back(clock.nsecsElapsed() / 1e6);
        }
        clock.start();
        Send(c->plot(), QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, p1);
        releaseCall.push_back(clock.nsecsElapsed() / 1e6);
        Repaint(c);
        release.push_back(clock.nsecsElapsed() / 1e6);
    }
    // (a) Reset Zoom, each after a zoom
    for (int i = 0; i < 50; ++i) {
        const double a = lo0 + where(rng) * span, w = width(rng) * span;
        f.Charts.RChart1.SetRange(0, a, 0, a + w, 200);
        f.RChart1ZoomPan(f.RChart1);
        Repaint(c);
        clock.start();
        f.ResetZoomExecute();
        resetCall.push_back(clock.nsecsElapsed() / 1e6);
        Repaint(c);
        reset.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        f.Integral();
        integral.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("(a) from the call until the visible chart has repainted, 50 each:\n");
    Print("zoom handler", Of(zoom), 50, 50, ok);
    Print("middle-button drag, each move", Of(dragMove), 50, 50, ok);
    Print("middle-button release", Of(release), 50, 50, ok);
    Print("Reset Zoom", Of(reset), 50, 50, ok);
    std::printf("  of which the handlers themselves (median / max): zoom %.3f / %.3f, drag move %.3f / %.3f,"
                " release %.3f / %.3f, Reset Zoom %.3f / %.3f ms; Integral over the whole series %.3f / %.3f ms\n",
                Of(zoomCall).median, Of(zoomCall).max, Of(dragMoveCall).median, Of(dragMoveCall).max,
                Of(releaseCall).median, Of(releaseCall).max, Of(resetCall).median, Of(resetCall).max,
                Of(integral).median, Of(integral).max);

    // (b) mouse moves: over the whole series, then over a one-hour window
    std::printf("(b) 1,000 mouse moves, handler plus repaint per move:\n");
    for (const auto& t : {tabs[0], tabs[1]}) {
        f.PageControl1->setCurrentWidget(t.page);
        f.ResetZoomExecute();
        Repaint(t.chart);
        const QRect a = t.chart->plot()->axisRect()->rect();
        std::vector<double> moves, handlers;
        for (int i = 0; i < 1000; ++i) {
            const QPoint p(a.left() + 1 + (i * 7919) % (a.width() - 2), a.top() + 1 + (i * 31) % (a.height() - 2));
            clock.start();
            Send(t.chart->plot(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton, p);
            handlers.push_back(clock.nsecsElapsed() / 1e6);
            Repaint(t.chart);
            moves.push_back(clock.nsecsElapsed() / 1e6);
        }
        Print(t.name, Of(moves), 5, 16, ok);
        std::vector<std::pair<double, int>> slow;
        for (int i = 0; i < int(moves.size()); ++i) slow.push_back({moves[std::size_t(i)], i});
        std::sort(slow.rbegin(), slow.rend());
        std::printf("    slowest moves:");
        for (int i = 0; i < 5; ++i)
            std::printf(" #%d %.1f ms (handler %.1f)", slow[std::size_t(i)].second, slow[std::size_t(i)].first,
                        handlers[std::size_t(slow[std::size_t(i)].second)]);
        std::printf("\n");
    }
    if (!messages.isEmpty()) std::printf("messages: %s\n", qPrintable(messages.join(QStringLiteral(" | "))));
    std::printf("budgets: %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
