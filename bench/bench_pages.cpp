// CPU cost of each page of the main window during a recording at the link's full rate: two
// four-channel heads, 34 lines a second fed to the main window's receive handler on a timer,
// the window shown. Each page is shown in turn for a while and the process's own CPU time is
// read over that while; the rounds repeat, and every figure is also given as a ratio to the
// Sum chart tab measured in the same round, so a machine busy with other work shows in the
// percentages more than in the ratios.
//
// Budgets: each result table ("Table Sum", "Table CH1", "Table CH2") at most 1.2 x the Sum tab
// and at most 12 % of one core; the service console ("Transfer") at most 1.2 x the Sum tab.
// And the console hidden costs no more than keeping its lines: the time its Add takes per
// line on a hidden console is given beside the time a plain list takes to keep them. Showing
// the console again, full, after 12,000 lines came while it was hidden (minutes at the
// link's full rate) takes at most 0.2 s of processor time and 30 MB of peak memory; the
// same after 9,000 lines (appended, the oldest cut) and after 500 is given beside it. The
// longest pass of the event loop meanwhile is the longest a received line, and the time
// stamp of its row, waited for the console. A row reaches a shown table within 100 ms of its
// line's arrival, and at once after a quiet spell: the waits are given for each table page
// and for the sum table fed one line a second, with the batches per second that brought them.
//
// Run it on a real display, once as it is and once with the accessibility bridge on:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/bench_pages [seconds per page=6] [rounds=3]
//       [preloaded rows=3000]
//   xvfb-run -a dbus-run-session -- sh -c 'dbus-send --session --print-reply --dest=org.a11y.Bus
//       /org/a11y/bus org.a11y.Bus.GetAddress; QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
//       build/bench/bench_pages'
// With the bridge on, a client is made to walk the tables once before the rounds, as a
// screen reader or a test driver does.
#include "app/mainform.h"
#include "core/texttable.h"
#include "display/consoleview.h"
#include "display/reportlistview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>
#include "bench_window.h"

using namespace kvr;

namespace {

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Nanoseconds per line that a hidden console takes to be told of lines, and that a plain
// list takes to keep as many, trimmed the same way.
std::pair<double, double> hiddenConsoleNs()
{
    constexpr int kLines = 200000, kKeep = 10000, kSlack = 1000;
    QStringList lines;
    for (int i = 0; i < 1000; ++i) lines << QStringLiteral("Rxd: ") + bench::TwoHeadDataLine(i).trimmed();
    // Best of a few runs of each, taken in turn.
    double consoleNs = 1e9, listNs = 1e9;
    for (int run = 0; run < 3; ++run) {
        ConsoleView console(kKeep, kSlack);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kLines; ++i) console.Add(lines[i % 1000]);
        consoleNs = std::min(consoleNs, double(t.nsecsElapsed()) / kLines);
        QStringList kept;
        t.restart();
        for (int i = 0; i < kLines; ++i) {
            kept.append(lines[i % 1000]);
            if (kept.size() > kKeep + kSlack) kept.erase(kept.begin(), kept.end() - kKeep);
        }
        listNs = std::min(listNs, double(t.nsecsElapsed()) / kLines);
    }
    return {consoleNs, listNs};
}

struct ShowCost {
    double cpuSeconds, wallSeconds;
    double longestPassSeconds; // the longest the event loop, and so the link, waited
    double peakMB;             // peak resident growth, 10^6 bytes; -1 where the peak mark cannot be lowered
};

// What showing the service console costs when it holds its full count of lines and `hidden`
// more came while another page was shown: from the show until every line is in and drawn.
// The feed is stopped, so nothing else runs.
template <typename ShowPage>
ShowCost consoleShownAgain(TMainForm& f, const ShowPage& showPage, int hidden)
{
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) f.MemoAdd(bench::TwoHeadDataLine(i).chopped(2));
    };
    showPage(QStringLiteral("Transfer"));
    add(TMainForm::kMemoLines);
    runFor(3 * ConsoleView::kFlushMs);
    showPage(QStringLiteral("Sum"));
    runFor(200);
    add(hidden);
    QApplication::processEvents();
    const bool peakReset = bench::ResetPeak();
    const long peakBefore = bench::ResidentKiB();
    const double cpu0 = bench::ProcessCpuSeconds();
    QElapsedTimer wall, pass;
    wall.start();
    pass.start();
    showPage(QStringLiteral("Transfer"));
    double longest = pass.nsecsElapsed() / 1e9;
    // The console's first paint, the lines that go in after it, its last paint.
    for (int after = 0; after < 2;) {
        pass.restart();
        QApplication::processEvents();
        longest = std::max(longest, pass.nsecsElapsed() / 1e9);
        if (f.USBDataMemo->WaitingLines() == 0) ++after;
    }
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    const double peak = peakReset ? (bench::PeakKiB() - peakBefore) * 1024 / 1e6 : -1;
    return {cpu, wallSeconds, longest, peak};
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 6;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int preload = argc > 3 ? std::max(0, atoi(argv[3])) : 3000;
    const QStringList pages{"Sum", "CH1", "Table Sum", "Table CH1", "Table CH2", "Transfer"};
    int n = 0;
    constexpr int kPeriodMs = 29; // 34 lines a second

    TMainForm f;
    f.resize(1280, 800);
    f.show();
    auto showPage = [&](const QString& caption) {
        int page = f.PageControl1->count() - 1;
        while (page >= 0 && f.PageControl1->tabText(page) != caption) --page;
        if (page < 0) return false;
        // The channel pages are hidden until a head with channels connects.
        f.PageControl1->setTabVisible(page, true);
        f.PageControl1->setCurrentIndex(page);
        return true;
    };
    if (!bench::StartTwoHeadRecording(f, preload, n)) return 1;
    long walked = 0;
    if (QAccessible::isActive()) {
        for (const QString& p : pages) showPage(p);
        QApplication::processEvents();
        walked = bench::WalkAccessibleTables(f);
    }
    for (const QString& p : pages)
        if (!showPage(p)) {
            std::fprintf(stderr, "no page \"%s\"\n", qPrintable(p));
            return 1;
        }
    showPage(pages.first());
    runFor(1500);

    // When each row's line arrived, by table; how long the rows waited for the view of the
    // table page being measured, and in how many batches they reached it.
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::pair<TextTable*, QAbstractItemView*>> tables{
        {f.RL, f.RLView}, {f.MultiRL1, f.MultiRL1View}, {f.MultiRL2, f.MultiRL2View}};
    std::map<const TextTable*, std::vector<qint64>> arrived;
    for (const auto& [table, view] : tables) arrived[table].assign(table->RowCount(), -1);
    QString measured;
    std::map<QString, std::vector<double>> waitMs;
    std::map<QString, int> batches;
    for (const auto& [table, view] : tables)
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted,
                         [&, table = table, view = view](const QModelIndex&, int from, int to) {
                             if (measured.isEmpty() || !view->isVisible()) return;
                             const qint64 now = clock.nsecsElapsed();
                             ++batches[measured];
                             const std::vector<qint64>& a = arrived[table];
                             for (int r = from; r <= to && r < int(a.size()); ++r)
                                 if (a[r] >= 0) waitMs[measured].push_back((now - a[r]) / 1e6);
                         });
    auto receive = [&] {
        const qint64 now = clock.nsecsElapsed();
        f.Parser.Receive(bench::TwoHeadDataLine(n++));
        for (const auto& [table, view] : tables) arrived[table].resize(table->RowCount(), now);
    };

    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, receive);
    feed.start(kPeriodMs);
    std::map<QString, std::vector<double>> percent, ratio;
    const int first = n;
    QElapsedTimer all;
    all.start();
    for (int r = 0; r < rounds; ++r) {
        double sum = 0;
        for (const QString& p : pages) {
            showPage(p);
            // The page's first paint and the catching up of a view shown again are not the
            // steady cost.
            runFor(700);
            const double cpu0 = bench::ProcessCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            measured = p;
            runFor(seconds * 1000);
            measured.clear();
            const double pc = 100.0 * (bench::ProcessCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
            if (p == pages.first()) sum = pc;
            percent[p].push_back(pc);
            ratio[p].push_back(sum > 0 ? pc / sum : 0);
        }
    }
    feed.stop();
    const double secs = all.elapsed() / 1000.0;
    // One line a second: every row comes after a quiet spell.
    const QString slow = QStringLiteral("Table Sum, one line a second");
    showPage(QStringLiteral("Table Sum"));
    runFor(700);
    feed.start(1000);
    measured = slow;
    const int slowSeconds = std::max(6, seconds);
    runFor(slowSeconds * 1000 + 500);
    measured.clear();
    feed.stop();

    std::printf("platform %s, accessibility %s, cells handed to the client before the rounds %ld\n",
                qPrintable(QGuiApplication::platformName()), QAccessible::isActive() ? "active" : "inactive",
                walked);
    std::printf("lines %d in %.1f s (%.1f per second) after %d preloaded; %d rounds of %d s per page\n", n - first,
                secs, (n - first) / secs, preload, rounds, seconds);
    std::printf("%-10s %8s %10s   per round (%% of one core)\n", "page", "median %", "x Sum tab");
    for (const QString& p : pages) {
        std::printf("%-10s %8.1f %10.2f  ", qPrintable(p), median(percent[p]), median(ratio[p]));
        for (double v : percent[p]) std::printf(" %5.1f", v);
        std::printf("\n");
    }
    std::printf("budgets: tables <= 1.20 x Sum and <= 12 %%; Transfer <= 1.20 x Sum\n");
    std::printf("%-30s %6s %8s %8s %8s %8s %10s   (ms from a line's arrival to its row in the shown view)\n",
                "rows", "count", "median", "90 %", "max", "> 100", "batches/s");
    for (const QString& p :
         {QStringLiteral("Table Sum"), QStringLiteral("Table CH1"), QStringLiteral("Table CH2"), slow}) {
        std::vector<double> w = waitMs[p];
        std::sort(w.begin(), w.end());
        if (w.empty()) continue;
        const double over = std::count_if(w.begin(), w.end(), [](double v) { return v > 100; });
        std::printf("%-30s %6zu %8.1f %8.1f %8.1f %7.1f%% %10.1f\n", qPrintable(p), w.size(), w[w.size() / 2],
                    w[w.size() * 9 / 10], w.back(), 100 * over / w.size(),
                    batches[p] / double(p == slow ? slowSeconds : rounds * seconds));
    }
    const auto [consoleNs, listNs] = hiddenConsoleNs();
    std::printf("hidden console: %.0f ns per line; keeping them in a list: %.0f ns per line\n", consoleNs, listNs);
    for (int hidden : {12000, 9000, 500}) {
        const ShowCost c = consoleShownAgain(f, showPage, hidden);
        std::printf("console shown again, full, after %5d hidden lines: processor %.3f s, wall %.3f s, "
                    "longest pass %.3f s, peak memory +%.1f MB\n",
                    hidden, c.cpuSeconds, c.wallSeconds, c.longestPassSeconds, c.peakMB);
    }
    std::printf("budget: after 12000 hidden lines <= 0.200 s processor and <= 30 MB\n");
    return 0;
}
