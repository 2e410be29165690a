// The link's console: lines added while it is hidden wait, when they are let wait (as they are
// with an accessibility client attached), and all go in, in order, once it is shown; otherwise
// every line is in the console at once. Either way only the newest lines are kept.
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
        Fixture(bool deferral, bool inBackground, int keep = 100, int slack = 10)
            : console(new ConsoleView(keep, slack))
        {
            tabs.addTab(front, "Sum");
            tabs.addTab(console, "Transfer");
            tabs.resize(400, 200);
            tabs.setCurrentWidget(inBackground ? front : static_cast<QWidget*>(console));
            console->ForceDeferral(deferral);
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
    void linesAreInTheConsoleAtOnceUnlessHiddenAndLetWait_data()
    {
        QTest::addColumn<bool>("deferral");
        QTest::addColumn<bool>("inBackground");
        QTest::addColumn<bool>("waits");
        QTest::newRow("shown") << false << false << false;
        QTest::newRow("hidden, lines not let wait") << false << true << false;
        QTest::newRow("shown, lines let wait") << true << false << false;
        QTest::newRow("hidden, lines let wait") << true << true << true;
    }
    void linesAreInTheConsoleAtOnceUnlessHiddenAndLetWait()
    {
        QFETCH(bool, deferral);
        QFETCH(bool, inBackground);
        QFETCH(bool, waits);
        Fixture fx(deferral, inBackground);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.add(0, 60);
        QCOMPARE(fx.console->WaitingLines(), waits ? 60 : 0);
        QCOMPARE(fx.lines(), waits ? QStringList() : Fixture::expected(0, 60));
        fx.tabs.setCurrentWidget(fx.console);
        QCOMPARE(fx.console->WaitingLines(), 0);
        QCOMPARE(fx.lines(), Fixture::expected(0, 60));
        QScrollBar* sb = fx.console->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    // Lines that waited and lines that did not end the console the same way: the newest
    // ones kept, none lost between them, no more than the slack beyond what is kept.
    void onlyTheNewestLinesAreKeptWhetherLinesWaitedOrNot_data()
    {
        QTest::addColumn<bool>("deferral");
        QTest::newRow("at once") << false;
        QTest::newRow("waited") << true;
    }
    void onlyTheNewestLinesAreKeptWhetherLinesWaitedOrNot()
    {
        QFETCH(bool, deferral);
        Fixture fx(deferral, true, 5, 2);
        fx.add(0, 40);
        QVERIFY(fx.console->WaitingLines() <= 7);
        fx.tabs.setCurrentWidget(fx.console);
        const QStringList l = fx.lines();
        QVERIFY2(l.size() >= 5 && l.size() <= 7, qPrintable(l.join(" | ")));
        QCOMPARE(l, Fixture::expected(40 - int(l.size()), 40));
    }

    void clearingDropsTheLinesStillWaiting()
    {
        Fixture fx(true, true);
        fx.add(0, 3);
        fx.console->Clear();
        fx.add(3, 5);
        fx.tabs.setCurrentWidget(fx.console);
        QCOMPARE(fx.lines(), Fixture::expected(3, 5));
    }
};

QTEST_MAIN(TestConsoleView)
#include "test_console_view.moc"
