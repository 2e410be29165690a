// Hang-up soak, run by hand: the device hangs up in the middle of a recording, again and
// again, and the program is reconnected each time by choosing the port in the side menu.
//
//   bench_hangup_soak [cycles=100] [lines=40]
//
// One cycle: a fresh simulated device with two four-channel heads at the link's full rate;
// choose its port, power on, start a recording, wait for the data lines, hang up. Budgets:
// "Lost connection to KVR device" within 1 s every time; every row received before the
// hang-up still in the tables and saved to a data file; the resident memory, read at the
// same point of every cycle, grows by less than 5 MB from the first cycle to the last.
#include "app/mainform.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime.h"
#include "core/texttable.h"
#include "device/portlist.h"
#include "files/datafile_save.h"
#include "../tests/e2e/simulator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include "bench_common.h"

using namespace kvr;

namespace {

const QString kLost = QStringLiteral("Lost connection to KVR device");

class FixedName : public SaveDialogs {
public:
    QString name;
    QString AskFileName(QWidget*) override { return name; }
    bool ConfirmOverwrite(QWidget*, const QString&) override { return true; }
    void ShowSaveError(QWidget*, const QString& reason) override { error = reason; }
    QString error;
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int lines = argc > 2 ? std::max(1, atoi(argv[2])) : 40;

    QList<QPair<qint64, QString>> messages;
    QElapsedTimer clock;
    clock.start();
    SetMessageHandler([&](MsgKind, const QString& t) {
        messages.append({clock.elapsed(), t});
        return true;
    });
    QTemporaryDir out;
    FixedName dialogs;

    TMainForm f;
    f.resize(1280, 800);
    f.show();
    f.SaveQuestions = &dialogs;

    int failures = 0, saveArmed = 0;
    qint64 lostMax = 0, lostSum = 0;
    long rssFirst = 0, rssLast = 0, rssMax = 0;
    auto failed = [&](int cycle, const QString& why) {
        ++failures;
        std::printf("cycle %d: %s\n", cycle, qPrintable(why));
    };

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Simulator sim(QJsonObject{{"rate_ms", 29}}, QStringLiteral("four-four.json"));
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        f.RefreshPortList();
        f.RibbonComboBox1->setCurrentIndex(f.RibbonComboBox1->findText(sim.path()));
        f.RibbonComboBox1Click();
        if (!f.DeviceConnected) {
            // The console's last lines say whether the device answered late or not at all.
            const QStringList memo = f.USBDataMemo->Lines();
            failed(cycle,
                   QStringLiteral("no answer on the chosen port; console ends: ")
                       + memo.mid(std::max<qsizetype>(0, memo.size() - 12)).join(QStringLiteral(" | ")));
            continue;
        }
        f.PowerAction.action->trigger();
        if (!f.PowerOn) {
            failed(cycle, "power on failed");
            continue;
        }
        if (!f.TransferAction.handler) {
            failed(cycle, "no recording entry");
            continue;
        }
        f.TransferAction.action->trigger();
        if (!waitFor([&] { return f.RL->RowCount() >= lines; }, 10000)) {
            failed(cycle, QStringLiteral("%1 rows after 10 s").arg(f.RL->RowCount()));
            continue;
        }

        // What was received before the hang-up, as the tables hold it now.
        const int rows = f.RL->RowCount();
        const QStringList first = f.RL->Row(1), last = f.RL->Row(rows);
        const int rows1 = f.MultiRL1->RowCount(), rows2 = f.MultiRL2->RowCount();
        const int shownBefore = int(messages.size());
        const qint64 hangUpAt = clock.elapsed();
        sim.control(QStringLiteral("hangup"));
        auto lostAt = [&]() -> qint64 {
            for (int i = shownBefore; i < messages.size(); ++i)
                if (messages[i].second == kLost) return messages[i].first;
            return -1;
        };
        waitFor([&] { return lostAt() >= 0; }, 5000);
        QTest::qWait(100);
        const qint64 lost = lostAt() < 0 ? -1 : lostAt() - hangUpAt;
        if (lost < 0)
            failed(cycle, "no message after the hang-up");
        else if (lost > 1000)
            failed(cycle, QStringLiteral("message after %1 ms").arg(lost));
        if (lost >= 0) {
            lostMax = std::max(lostMax, lost);
            lostSum += lost;
        }
        if (messages.size() - shownBefore != 1)
            failed(cycle, QStringLiteral("%1 messages").arg(messages.size() - shownBefore));

        if (f.RL->RowCount() < rows || f.MultiRL1->RowCount() < rows1 || f.MultiRL2->RowCount() < rows2
            || f.RL->Row(1) != first || f.RL->Row(rows) != last)
            failed(cycle, "rows received before the hang-up are gone or changed");
        if (f.SaveAction1.action->text() == QLatin1String("Save")) ++saveArmed;
        dialogs.name = out.filePath(QStringLiteral("cycle%1.csv").arg(cycle));
        dialogs.error.clear();
        f.KVR_CSV_SaveClick();
        QFile saved(dialogs.name);
        int savedLines = 0;
        if (saved.open(QIODevice::ReadOnly)) savedLines = int(saved.readAll().count('\n'));
        if (!dialogs.error.isEmpty() || savedLines < rows)
            failed(cycle,
                   QStringLiteral("saved %1 lines for %2 rows %3").arg(savedLines).arg(rows).arg(dialogs.error));
        saved.remove();

        const long rss = bench::ResidentBytes();
        if (cycle == 1) rssFirst = rss;
        rssLast = rss;
        rssMax = std::max(rssMax, rss);
        if (cycle % 10 == 0 || cycle == 1)
            std::printf("cycle %3d: %d rows, message after %lld ms, resident %.1f MB\n", cycle, rows, lost,
                        rss / 1048576.0);
        std::fflush(stdout);
    }

    std::printf("cycles %d, failures %d\n", cycles, failures);
    std::printf("lost-connection message: mean %.0f ms, max %lld ms (budget 1000 ms)\n", double(lostSum) / cycles,
                lostMax);
    std::printf("Save entry armed after the hang-up: %d of %d cycles\n", saveArmed, cycles);
    // The console keeps its last 10,000 lines by design; until it is full it grows with
    // every cycle's lines, which accounts for most of the growth of a short soak.
    std::printf("console lines at the end: %d\n", f.USBDataMemo->document()->blockCount());
    std::printf("resident memory: first %.1f MB, last %.1f MB, max %.1f MB, growth %.2f MB (budget 5 MB)\n",
                rssFirst / 1048576.0, rssLast / 1048576.0, rssMax / 1048576.0, (rssLast - rssFirst) / 1048576.0);
    const bool ok = failures == 0 && rssLast - rssFirst < 5 * 1048576;
    return ok ? 0 : 1;
}
