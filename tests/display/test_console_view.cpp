// The link's console: lines wait and go in together, in order, at most ConsoleView::kFlushMs
// after the first of them while it is shown, and when it is shown while it is hidden. Either
// way only the newest lines are kept, and what it holds reads the same whether lines wait.
#include <QtTest>
#include <QScrollBar>
#include <QTabWidget>

#include "display/consoleview.h"

using namespace kvr;

class TestConsoleView : public QObject {
    Q_OBJECT

    struct Fixture {
        QTabWidget tabs;
        QWidget* front = new QWidget;
        ConsoleView* console;
        explicit Fixture(bool inBackground, int keep = 100, int slack = 10) : console(new ConsoleView(keep, slack))
        {
            tabs.addTab(front, "Sum");
            tabs.addTab(console, "Transfer");
            tabs.resize(400, 200);
            tabs.setCurrentWidget(inBackground ? front : static_cast<QWidget*>(console));
            tabs.show();
        }
        void add(int from, int to)
        {
            for (int i = from; i < to; ++i) console->Add(QStringLiteral("Rxd: line %1").arg(i));
        }
        QStringList lines() const { return console->toPlainText().split('\n', Qt::SkipEmptyParts); }
        static QStringList expected(int from, int to)
        {
            QStringList l;
            for (int i = from; i < to; ++i) l << QStringLiteral("Rxd: line %1").arg(i);
            return l;
        }
    };

private slots:
    void hiddenLinesWaitUntilShownThenGoInTogether()
    {
        Fixture fx(true);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy changed(fx.console, &QPlainTextEdit::textChanged);
        fx.add(0, 60);
        QTest::qWait(3 * ConsoleView::kFlushMs);
        QCOMPARE(fx.console->WaitingLines(), 60);
        QCOMPARE(fx.lines(), QStringList());
        QCOMPARE(fx.console->Lines(), Fixture::expected(0, 60));
        fx.tabs.setCurrentWidget(fx.console);
        QCOMPARE(fx.console->WaitingLines(), 0);
        QCOMPARE(fx.lines(), Fixture::expected(0, 60));
        QCOMPARE(changed.count(), 1);
        QScrollBar* sb = fx.console->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    // Lines at the link's full rate on a shown console: put in while they come, a few at a
    // time rather than one by one, in order, the console following the newest.
    void linesAtTheLinksPaceGoInAShownConsoleInBatchesInOrder()
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy changed(fx.console, &QPlainTextEdit::textChanged);
        constexpr int kLines = 40;
        int n = 0;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            fx.add(n, n + 1);
            if (++n == kLines) feed.stop();
        });
        feed.start(29);
        QTRY_COMPARE_WITH_TIMEOUT(fx.lines(), Fixture::expected(0, kLines),
                                  kLines * 29 + 5 * ConsoleView::kFlushMs);
        QCOMPARE(fx.console->WaitingLines(), 0);
        QVERIFY2(changed.count() > 1 && changed.count() < kLines, qPrintable(QString::number(changed.count())));
        QScrollBar* sb = fx.console->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    // Lines that waited long (hidden) and briefly (shown) end the console the same way: the
    // newest ones kept, none lost between them, no more than the slack beyond what is kept.
    void onlyTheNewestLinesAreKeptHiddenOrShown_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }
    void onlyTheNewestLinesAreKeptHiddenOrShown()
    {
        QFETCH(bool, inBackground);
        Fixture fx(inBackground, 5, 2);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        for (int i = 0; i < 40; i += 4) {
            fx.add(i, i + 4);
            QVERIFY(fx.console->WaitingLines() <= 7);
            // Shown, some of them go in between.
            if (!inBackground) QTest::qWait(ConsoleView::kFlushMs / 2);
        }
        fx.tabs.setCurrentWidget(fx.console);
        QTRY_COMPARE(fx.console->WaitingLines(), 0);
        const QStringList l = fx.lines();
        QVERIFY2(l.size() >= 5 && l.size() <= 7, qPrintable(l.join(" | ")));
        QCOMPARE(l, Fixture::expected(40 - int(l.size()), 40));
    }

    // Lines that came while the console was hidden, many or few, reach it on show: the newest
    // at once, at the end; the rest in front of them over the next passes; lines added
    // meanwhile after them. It ends holding what keeping the newest lines gives, in order, and
    // what it reported holding before the show. The console holds more than a slice, so
    // lines go in over several passes.
    void hiddenLinesEndTheConsoleAsTheNewestLinesInOrder_data()
    {
        constexpr int kKeep = 2 * ConsoleView::kSliceLines + ConsoleView::kSliceLines / 2, kSlack = 250;
        QTest::addColumn<int>("before"); // lines in the console before it was hidden
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("after"); // lines added right after the show
        QTest::addColumn<int>("held");  // lines it then holds, the newest
        QTest::newRow("many times what it holds replace its text") << kKeep << 4 * kKeep << 0 << kKeep;
        QTest::newRow("exactly what it holds replace its text") << kKeep << kKeep << 0 << kKeep;
        QTest::newRow("fewer than it holds are appended, the oldest cut") << kKeep << kKeep - 700 << 0 << kKeep;
        QTest::newRow("fewer than it holds are appended within the slack")
            << kKeep - 100 << kSlack + 50 << 0 << kKeep + kSlack - 50;
        QTest::newRow("more than a slice into an empty console") << 0 << kKeep - 700 << 0 << kKeep - 700;
        QTest::newRow("lines added while the older ones go in come after them")
            << kKeep << 2 * kKeep << 40 << kKeep + 40;
    }
    void hiddenLinesEndTheConsoleAsTheNewestLinesInOrder()
    {
        QFETCH(int, before);
        QFETCH(int, hidden);
        QFETCH(int, after);
        QFETCH(int, held);
        constexpr int kKeep = 2 * ConsoleView::kSliceLines + ConsoleView::kSliceLines / 2;
        Fixture fx(false, kKeep, 250);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.add(0, before);
        QTRY_COMPARE(fx.console->WaitingLines(), 0);
        fx.tabs.setCurrentWidget(fx.front);
        fx.add(before, before + hidden);
        const int shown = before + hidden, total = shown + after;
        QCOMPARE(fx.console->Lines(), Fixture::expected(shown - (held - after), shown));

        fx.tabs.setCurrentWidget(fx.console);
        QCOMPARE(fx.lines().last(), QStringLiteral("Rxd: line %1").arg(shown - 1));
        QCOMPARE(fx.console->WaitingLines(), std::max(0, std::min(hidden, kKeep) - ConsoleView::kSliceLines));
        fx.add(shown, total);
        QTRY_COMPARE(fx.console->WaitingLines(), 0);
        QCOMPARE(fx.lines(), Fixture::expected(total - held, total));
        QCOMPARE(fx.console->Lines(), Fixture::expected(total - held, total));
        QScrollBar* sb = fx.console->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    void clearingDropsTheLinesStillWaiting()
    {
        Fixture fx(true);
        fx.add(0, 3);
        fx.console->Clear();
        fx.add(3, 5);
        QCOMPARE(fx.console->Lines(), Fixture::expected(3, 5));
        fx.tabs.setCurrentWidget(fx.console);
        QCOMPARE(fx.lines(), Fixture::expected(3, 5));
    }

    void clearingDropsTheOlderLinesStillGoingIn()
    {
        Fixture fx(true, 3 * ConsoleView::kSliceLines, 10);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.add(0, 3 * ConsoleView::kSliceLines);
        fx.tabs.setCurrentWidget(fx.console);
        QVERIFY(fx.console->WaitingLines() > 0);
        fx.console->Clear();
        fx.add(0, 2);
        QTRY_COMPARE(fx.lines(), Fixture::expected(0, 2));
        QTest::qWait(3 * ConsoleView::kFlushMs);
        QCOMPARE(fx.lines(), Fixture::expected(0, 2));
        QCOMPARE(fx.console->Lines(), Fixture::expected(0, 2));
    }
};

QTEST_MAIN(TestConsoleView)
#include "test_console_view.moc"
