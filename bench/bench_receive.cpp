// Feeds 100,000 data lines of two four-channel heads through the main window's receive
// handler, offscreen, with the window shown on its table tab so the table views scroll and
// paint as they would. Prints the cost per line early and late in the recording and the
// memory per table row. The per-line work must not grow with the rows already recorded.
// Then shows each chart tab once, so that every chart's view catches up as it does for a
// user who looks at it, and prints the peak memory growth per sample with a breakdown
// (tables, value store, chart models, chart views); budget: under 1.5 KiB per sample, the
// same as per row of a loaded file. The charts compress (keep every sample), the mode in
// which they grow with the recording; running, they hold only their display time.
#include "app/mainform.h"
#include "core/runtime.h"
#include "display/rchart_view.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include "bench_common.h"

using namespace kvr;

namespace {

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2] / 1000;
}

double mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x;
    return s / v.size() / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    QApplication app(argc, argv);
    // bench_receive [lines] [hidden]: a shorter run for a quick look (at least 3000 lines);
    // "hidden" leaves the window unshown, which times the receive path without painting.
    const int kLines = argc > 1 ? std::max(3000, atoi(argv[1])) : 100000;
    const bool shown = !(argc > 2 && QByteArray(argv[2]) == "hidden");

    TMainForm f;
    for (ToggleSwitch* running : {f.SetupForm->DisplayModeSwitch, f.SetupForm->G1_DisplayModeSwitch,
                                  f.SetupForm->G2_DisplayModeSwitch, f.SetupForm->Channel_DisplayModeSwitch})
        running->setOn(false);
    f.resize(1280, 800);
    if (shown) f.show();
    // Each chart tab shown once before: the plots' paint buffers are not growth per sample.
    const QList<QWidget*> chartTabs = {f.Graph, f.Multi1, f.Multi2, f.AdChannelSheet};
    for (QWidget* tab : chartTabs) {
        f.PageControl1->setCurrentWidget(tab);
        QApplication::processEvents();
    }
    f.PageControl1->setCurrentWidget(f.Table);
    for (Sensor* s : {&f.KVR.Sensor1, &f.KVR.Sensor2}) {
        s->connected = s->ShowSum = true;
        s->NumberOfChannels = 4;
    }
    f.CH1_Dose->blockSignals(true);
    f.CH1_Dose->setOn(true);
    f.Parser.Receive(bench::TwoHeadHeaderLine() + QStringLiteral("\r\n"));
    if (!f.ReadData) {
        std::fprintf(stderr, "header not taken\n");
        return 1;
    }
    QApplication::processEvents();

    // Lines are made up front so only the receive path is timed.
    QStringList lines;
    lines.reserve(kLines);
    for (int n = 0; n < kLines; ++n) lines.append(bench::TwoHeadDataLine(n));

    const long rssBefore = bench::ResidentBytes();
    const long peakBefore = bench::PeakKiB();
    // One line per pass of the event loop, as the port delivers them at the device's pace;
    // the pass is timed too, since the views scroll and paint there. The median shrugs off
    // the odd line that lost the CPU to another process.
    std::vector<double> early, late;
    QElapsedTimer t;
    for (int n = 0; n < kLines; ++n) {
        const bool timed = (n >= 1000 && n < 2000) || n >= kLines - 1000;
        if (timed) t.start();
        f.Parser.Receive(lines[n]);
        QApplication::processEvents();
        if (timed) (n < 2000 ? early : late).push_back(double(t.nsecsElapsed()));
    }
    const long rssAfter = bench::ResidentBytes();
    const long peakRun = bench::PeakKiB();
    for (QWidget* tab : chartTabs) {
        f.PageControl1->setCurrentWidget(tab);
        QApplication::processEvents();
    }
    const long peakCharts = bench::PeakKiB();

    const double rows = f.RL->RowCount();
    if (rows != kLines) {
        std::fprintf(stderr, "%g rows for %d lines\n", rows, kLines);
        return 1;
    }
    std::printf("lines                       %d, window %s\n", kLines, shown ? "shown" : "hidden");
    std::printf("per line, lines 1001-2000   mean %.1f us, median %.1f us\n", mean(early), median(early));
    std::printf("per line, last 1000         mean %.1f us, median %.1f us\n", mean(late), median(late));
    std::printf("ratio last / early          mean %.2f, median %.2f\n", mean(late) / mean(early),
                median(late) / median(early));
    std::printf("memory per row, sum table   %.1f bytes\n", f.RL->MemoryBytes() / rows);
    std::printf("memory per row, CH1 table   %.1f bytes\n", f.MultiRL1->MemoryBytes() / rows);
    std::printf("memory per row, CH2 table   %.1f bytes\n", f.MultiRL2->MemoryBytes() / rows);
    std::printf("memory per row, all three   %.1f bytes\n",
                (f.RL->MemoryBytes() + f.MultiRL1->MemoryBytes() + f.MultiRL2->MemoryBytes()) / rows);
    std::printf("process growth per row      %.1f bytes (resident, console log included)\n",
                (rssAfter - rssBefore) / rows);
    const double models = double(f.Charts.RChart1.MemoryBytes() + f.Charts.MultiChart1.MemoryBytes()
                                 + f.Charts.MultiChart2.MemoryBytes() + f.Charts.ChannelRChart.MemoryBytes());
    const double views = double(f.RChart1->MemoryBytes() + f.MultiChart1->MemoryBytes()
                                + f.MultiChart2->MemoryBytes() + f.ChannelRChart->MemoryBytes());
    std::printf("peak growth per sample      %.1f bytes (table tab shown)\n",
                (peakRun - peakBefore) * 1024.0 / rows);
    std::printf("  every chart drawn once    %.1f bytes (budget 1536)\n",
                (peakCharts - peakBefore) * 1024.0 / rows);
    std::printf("  tables                    %.1f bytes\n",
                (f.RL->MemoryBytes() + f.MultiRL1->MemoryBytes() + f.MultiRL2->MemoryBytes()) / rows);
    std::printf("  value store               %.1f bytes\n", f.RowValues->MemoryBytes() / rows);
    std::printf("  chart models              %.1f bytes\n", models / rows);
    std::printf("  chart views               %.1f bytes\n", views / rows);
    return 0;
}
