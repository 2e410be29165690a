// CPU cost of a recording with the desktop's accessibility bridge active, as screen readers
// and test drivers switch it on. Two four-channel heads at the link's full rate (34 lines a
// second) are fed to the main window's receive handler on a timer, the window shown, and the
// process's own CPU time is read over the run. Budget: under 15 % of one core with the
// bridge active.
//
// The bridge exists only on a real display with an accessibility bus, and Qt only looks
// for a bus that is already running (start it with a GetAddress call); run it as
//   xvfb-run -a dbus-run-session -- env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
//       build/bench/bench_accessibility [seconds=20] [tab=table or chart] [preloaded rows=3000]
// where tab may also be the caption of any page ("CH1", "Table CH2", "Transfer", ...),
// and once without QT_LINUX_ACCESSIBILITY_ALWAYS_ON for the figure to compare with.
#include "app/mainform.h"
#include "core/runtime.h"
#include "core/texttable.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>
#include "bench_window.h"

using namespace kvr;

int main(int argc, char** argv)
{
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    const QString tab = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("table");
    const int preload = argc > 3 ? std::max(0, atoi(argv[3])) : 3000;
    int n = 0;
    constexpr int kPeriodMs = 29; // 34 lines a second

    TMainForm f;
    f.resize(1280, 800);
    f.show();
    // Shown before the recording starts, and again after it has, for the pages the start hides.
    auto showPage = [&] {
        int page = f.PageControl1->indexOf(f.Table);
        if (tab == QLatin1String("chart"))
            page = f.PageControl1->indexOf(f.Graph);
        else if (tab != QLatin1String("table"))
            for (page = f.PageControl1->count() - 1; page >= 0 && f.PageControl1->tabText(page) != tab;) --page;
        if (page < 0) return false;
        // The channel pages are hidden until a head with channels connects.
        f.PageControl1->setTabVisible(page, true);
        f.PageControl1->setCurrentIndex(page);
        return true;
    };
    if (!showPage()) {
        std::fprintf(stderr, "no page \"%s\"\n", qPrintable(tab));
        return 1;
    }
    if (!bench::StartTwoHeadRecording(f, preload, n)) return 1;
    const long walked = bench::WalkAccessibleTables(f);
    showPage();
    // Let the window settle (first paint, the bridge registering the window) before timing.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);

    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] { f.Parser.Receive(bench::TwoHeadDataLine(n++)); });
    // What a client asking the sum table for its newest row waits, once a second.
    std::vector<double> answers;
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (!QAccessible::isActive()) return;
        QElapsedTimer t;
        t.start();
        if (QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.RLView)) {
            const int c = table->childCount();
            if (QAccessibleInterface* cell = c > 0 ? table->child(c - 1) : nullptr) cell->text(QAccessible::Name);
        }
        answers.push_back(t.nsecsElapsed() / 1e6);
    });
    ask.start(1000);
    const double cpu0 = bench::ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    feed.start(kPeriodMs);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    feed.stop();
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    const double secs = wall.elapsed() / 1000.0;

    std::printf("platform %s, accessibility %s, page \"%s\" shown\n", qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "active" : "inactive",
                qPrintable(f.PageControl1->tabText(f.PageControl1->currentIndex())));
    std::printf("lines %d in %.1f s (%.1f per second) after %d preloaded, rows in the sum table %d\n", n - preload,
                secs, (n - preload) / secs, preload, f.RL->RowCount());
    std::printf("cells handed to the client before the run %ld\n", walked);
    if (!answers.empty())
        std::printf("asking for the newest row: mean %.2f ms, max %.2f ms\n",
                    std::accumulate(answers.begin(), answers.end(), 0.0) / answers.size(),
                    *std::max_element(answers.begin(), answers.end()));
    std::printf("CPU %.1f %% of one core (budget 15 %% with accessibility active)\n", 100.0 * cpu / secs);
    return 0;
}
