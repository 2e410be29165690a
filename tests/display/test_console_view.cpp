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
};

QTEST_MAIN(TestConsoleView)
#include "test_console_view.moc"
