// Live drawing of a day-long recording (86,400 samples at one per second) in compressing
// mode on all four charts, with one tab visible as in the program. Prints the time per
// sample spent in the drawing routines (model) and in painting (the event-loop pass that
// mirrors and repaints the visible chart) for samples 1,001-2,000 and for the last 1,000,
// and the peak memory.
//
//   bench_charts                run both configurations, each in a process of its own
//   bench_charts 4x4 [samples] [tab]   two four-channel sensors
//   bench_charts 2x2 [samples] [tab]   two two-channel sensors, "Show channels in one graph" on
// tab: Sum, CH1, CH2 or "All Channel" (default Sum).
//
// Budget: the last 1,000 no slower than twice samples 1,001-2,000, and under 5 ms per sample.
#include "display/livecharts.h"
#include "display/rchart_view.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <cmath>
#include <cstdio>
#include "bench_common.h"

using namespace kvr;

namespace {

struct Window {
    double model = 0, paint = 0;
    int n = 0;
};

int RunOne(const QString& config, int samples, const QString& tabName)
{
    const int nch = config == QLatin1String("2x2") ? 2 : 4;
    LiveCharts c;
    SetupCharts(c);
    ChartBook b;
    Device KVR;
    ResetSensorRecords(KVR);
    for (Sensor* s : {&KVR.Sensor1, &KVR.Sensor2}) {
        s->connected = true;
        s->ShowSum = true;
        s->NumberOfChannels = nch;
        for (int k = 0; k <= nch; ++k) s->Einheit[std::size_t(k)] = QStringLiteral("W/m²");
    }
    ChartOptions o;
    o.DisplayModeSwitch = o.G1_DisplayModeSwitch = o.G2_DisplayModeSwitch = o.Channel_DisplayModeSwitch = false;
    o.AddChannels = true;
    o.AddChannelsEnabled = 2 < 2 * nch && 2 * nch < 5;

    QTabWidget tabs;
    RChart* views[4] = {new RChart(c.RChart1), new RChart(c.MultiChart1), new RChart(c.MultiChart2),
                        new RChart(c.ChannelRChart)};
    const QString names[4] = {QStringLiteral("Sum"), QStringLiteral("CH1"), QStringLiteral("CH2"),
                              QStringLiteral("All Channel")};
    int visible = 0;
    for (int i = 0; i < 4; ++i) {
        tabs.addTab(views[i], names[i]);
        if (names[i] == tabName) visible = i;
    }
    tabs.setCurrentIndex(visible);
    tabs.resize(1200, 700);
    tabs.show();
    QCoreApplication::processEvents();

    ResetChartsForRecording(c, b);
    SetupChannelChartScales(c.MultiChart1, KVR.Sensor1, o.Multi1_Color);
    SetupChannelChartScales(c.MultiChart2, KVR.Sensor2, o.Multi2_Color);
    if (o.AllChannelsInUse())
        SetupAllChannelScales(c.ChannelRChart, KVR.Sensor1, KVR.Sensor2, o.Multi1_Color, o.Multi2_Color);

    const double t0 = std::floor(Now()) + 0.25;
    Window early, late;
    QElapsedTimer clock;
    for (int s = 0; s < samples; ++s) {
        b.Zeit = t0 + s / 86400.0;
        for (int k = 0; k <= nch; ++k) {
            KVR.Sensor1.Wert[std::size_t(k)] = 100 + 50 * std::sin(s / 600.0 + k) + (s % 17);
            KVR.Sensor2.Wert[std::size_t(k)] = 20 + 5 * std::cos(s / 900.0 + k);
        }
        KVR.Sensor1.Temp = 25 + std::sin(s / 3600.0);
        KVR.Sensor2.Temp = 27 + std::cos(s / 3600.0);

        clock.start();
        if (b.StartTime == 0) FirstSampleWindows(c, b, o);
        UpdateLiveCharts(c, b, KVR, o);
        const qint64 tm = clock.nsecsElapsed();
        clock.start();
        QCoreApplication::processEvents();
        const qint64 tp = clock.nsecsElapsed();

        Window* w = (s >= 1000 && s < 2000) ? &early : (s >= samples - 1000 ? &late : nullptr);
        if (w) {
            w->model += tm / 1e6;
            w->paint += tp / 1e6;
            ++w->n;
        }
    }

    auto per = [](const Window& w, double Window::*f) { return w.n ? w.*f / w.n : 0.0; };
    const double e = per(early, &Window::model) + per(early, &Window::paint);
    const double l = per(late, &Window::model) + per(late, &Window::paint);
    std::printf("%s: %d samples, compressing mode, %s, visible tab \"%s\"\n",
                config == QLatin1String("2x2") ? "two 2-channel sensors" : "two 4-channel sensors", samples,
                o.AllChannelsInUse() ? "all-channels chart on" : "all-channels chart not admitted",
                qPrintable(names[visible]));
    std::printf("  samples 1001-2000: model %.3f ms, painting %.3f ms per sample\n", per(early, &Window::model),
                per(early, &Window::paint));
    std::printf("  last 1000:         model %.3f ms, painting %.3f ms per sample\n", per(late, &Window::model),
                per(late, &Window::paint));
    std::printf("  items: sum %d, CH1 %d, CH2 %d, all channels %d\n", c.RChart1.ItemCount(),
                c.MultiChart1.ItemCount(), c.MultiChart2.ItemCount(), c.ChannelRChart.ItemCount());
    std::printf("  peak memory %ld KiB\n", bench::PeakKiB());
    const bool ok = l <= 2 * e && l < 5.0;
    std::printf("  budget (last <= 2 x early, < 5 ms): %s (%.3f vs %.3f ms)\n", ok ? "met" : "MISSED", l, e);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        int rc = 0;
        for (const char* cfg : {"4x4", "2x2"})
            rc |= QProcess::execute(app.applicationFilePath(), {QString::fromLatin1(cfg)});
        return rc;
    }
    const int samples = args.size() > 1 ? std::max(3000, args[1].toInt()) : 86400;
    const QString tab = args.size() > 2 ? args[2] : QStringLiteral("Sum");
    return RunOne(args[0], samples, tab);
}
