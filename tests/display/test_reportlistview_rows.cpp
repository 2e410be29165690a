// How a result-table view learns of appended rows: in batches at most ReportListView::kBatchMs
// apart while it is shown, a row after a quiet spell at once, and not while it is hidden;
// every row in order, the view ending on the newest.
#include <QtTest>
#include <QAccessible>
#include <QElapsedTimer>
#include <QScrollBar>
#include <limits>
#include <QSignalSpy>
#include <QTabWidget>

#include "core/texttable.h"
#include "display/reportlistview.h"

using namespace kvr;

class TestReportListViewRows : public QObject {
    Q_OBJECT

    struct Fixture {
        TextTable table;
        QTabWidget tabs;
        QWidget* front = new QWidget;
        ReportListView* view = new ReportListView(&table);
        explicit Fixture(bool inBackground)
        {
            table.SetColCount(2);
            tabs.addTab(front, "Graph");
            tabs.addTab(view, "Table");
            tabs.resize(400, 300);
            tabs.setCurrentWidget(inBackground ? front : static_cast<QWidget*>(view));
            tabs.show();
        }
        void add(int rows)
        {
            for (int r = 0; r < rows; ++r) {
                table.AddRow({"14.12.2026", QString::number(table.RowCount())});
                view->ScrollToLastRow();
            }
        }
    };

    // Two quiet spells, each ended by one row, which goes in at once, and followed at once by
    // three more, which go in together with the next batch. heldUp: the three may have come
    // a batch's time after the first one's batch, when they no longer wait for another.
    static void rowsAfterQuietSpells(bool& heldUp)
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        for (int spell = 0; spell < 2; ++spell) {
            const int shown = 4 * spell;
            fx.add(1);
            QCOMPARE(fx.view->ShownRows(), shown);
            // Started before the row's batch, so that it measures no less than the time since.
            QElapsedTimer sinceBatch;
            sinceBatch.start();
            QCoreApplication::processEvents();
            QCOMPARE(fx.view->ShownRows(), shown + 1);
            QList<int> whileWaiting;
            for (int r = 0; r < 3; ++r) {
                fx.add(1);
                QCoreApplication::processEvents();
                whileWaiting << fx.view->ShownRows();
            }
            if (sinceBatch.elapsed() < ReportListView::kBatchMs)
                QCOMPARE(whileWaiting, QList<int>(3, shown + 1));
            else
                heldUp = true;
            QTRY_COMPARE(fx.view->ShownRows(), shown + 4);
            // The quiet spell.
            QTest::qWait(ReportListView::kBatchMs);
        }
        if (!heldUp) QCOMPARE(inserted.count(), 4);
        for (int r = 0; r < 8; ++r) QCOMPARE(fx.view->model()->index(r, 1).data().toString(), QString::number(r));
    }

private slots:
    // Rows as the link brings them, one per pass of the event loop at its full rate: the view
    // is told of them in batches while they come, not once per row and not only at the end,
    // and ends on the newest with every row in its place.
    void rowsAtTheLinksPaceReachAShownViewInBatchesInOrder()
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        constexpr int kRows = 40;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            fx.add(1);
            if (fx.table.RowCount() == kRows) feed.stop();
        });
        feed.start(29);
        // A busy machine may bring the rows late, never fewer: the view is checked once all came.
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isActive(), 10000 * KVR_TEST_TIMEOUT_SCALE);
        QTRY_COMPARE(fx.view->ShownRows(), kRows);
        QVERIFY2(inserted.count() > 1 && inserted.count() < kRows, qPrintable(QString::number(inserted.count())));
        int next = 0;
        for (const QList<QVariant>& batch : inserted) {
            QCOMPARE(batch.at(1).toInt(), next);
            next = batch.at(2).toInt() + 1;
        }
        QCOMPARE(next, kRows);
        for (int r = 0; r < kRows; ++r)
            QCOMPARE(fx.view->model()->index(r, 1).data().toString(), QString::number(r));
        QScrollBar* sb = fx.view->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
        QVERIFY(!fx.view->selectionModel()->hasSelection());
    }

    void aShownViewGetsItsRowsInOneBatchAndFollowsTheNewest()
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        fx.add(200);
        QCOMPARE(fx.view->ShownRows(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(fx.view->ShownRows(), 200, 5 * ReportListView::kBatchMs);
        QCOMPARE(inserted.count(), 1);
        QScrollBar* sb = fx.view->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    // A row after a quiet spell reaches a shown view in the pass of the event loop that brought
    // it, without waiting for the batch timer; rows right after it wait and go in together.
    // Rows are right after it only while they come within kBatchMs of its batch: a busy machine
    // that holds the test up longer lets the next batch fall due and shows nothing of the wait.
    // Such a try is made again on a fresh view; when the machine holds up every try, the test
    // is skipped and says why.
    void aRowAfterAQuietSpellReachesAShownViewAtOnceAndRowsRightAfterItGoInTogether()
    {
        constexpr int kTries = 5;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            bool heldUp = false;
            rowsAfterQuietSpells(heldUp);
            if (QTest::currentTestFailed() || !heldUp) return;
        }
        QSKIP("the machine held up each try for longer than a batch, so rows were never seen waiting for theirs");
    }

    void aHiddenViewIsToldNothingUntilShownThenEverythingAtOnce()
    {
        Fixture fx(true);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        fx.add(150);
        QTest::qWait(3 * ReportListView::kBatchMs);
        QCOMPARE(fx.view->ShownRows(), 0);
        QCOMPARE(inserted.count(), 0);
        fx.tabs.setCurrentWidget(fx.view);
        QCOMPARE(fx.view->ShownRows(), 150);
        QCOMPARE(inserted.count(), 1);
        QScrollBar* sb = fx.view->verticalScrollBar();
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
    }

    // A new recording clears the tables while rows may still wait for their batch.
    void aClearWhileRowsWaitLeavesNoRowBehind()
    {
        Fixture fx(true);
        fx.add(40);
        fx.table.Clear();
        QCOMPARE(fx.view->ShownRows(), 0);
        QCOMPARE(fx.view->model()->rowCount(), 0);
        fx.add(5);
        fx.tabs.setCurrentWidget(fx.view);
        QCOMPARE(fx.view->ShownRows(), 5);
        QCOMPARE(fx.view->model()->index(4, 1).data().toString(), QString("4"));
    }

    // Column changes and cell changes of shown rows reach the view while rows wait.
    void columnsAndCellsPassWhileRowsWait()
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.add(3);
        QTRY_COMPARE_WITH_TIMEOUT(fx.view->ShownRows(), 3, 5 * ReportListView::kBatchMs);
        fx.add(2);
        fx.table.SetCell(2, 1, "changed");
        QCOMPARE(fx.view->model()->index(0, 1).data().toString(), QString("changed"));
        fx.table.SetColumnName(1, "Date");
        QCOMPARE(fx.view->model()->headerData(0, Qt::Horizontal).toString(), QString("Date"));
        fx.table.SetColCount(3);
        QCOMPARE(fx.view->model()->columnCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(fx.view->ShownRows(), 5, 5 * ReportListView::kBatchMs);
        fx.add(1);
        fx.view->FlushRows();
        QCOMPARE(fx.view->ShownRows(), 6);
    }

    // A client that has walked a long table makes every batch slow; after one such batch the
    // cells it was handed are let go, and what it asks for next still names the right rows.
    // A client that reads a few cells (batches stay quick) keeps the cells it holds.
    void aSlowBatchLetsGoOfTheCellsHandedOutAndTheTableStillAnswersRight_data()
    {
        QTest::addColumn<qint64>("slowBatchNs");
        QTest::addColumn<bool>("letGo");
        QTest::newRow("every batch slow") << qint64(0) << true;
        QTest::newRow("no batch slow") << std::numeric_limits<qint64>::max() << false;
    }
    void aSlowBatchLetsGoOfTheCellsHandedOutAndTheTableStillAnswersRight()
    {
        QFETCH(qint64, slowBatchNs);
        QFETCH(bool, letGo);
        // The bridge comes up a moment after the application.
        if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
            || !QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000))
            QSKIP("needs the accessibility bridge (run by with_accessibility.sh)");
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.view->SetSlowBatchNs(slowBatchNs);
        // Shows the rows waiting, as the batch timer would.
        auto flush = [&] { fx.view->FlushRows(); };
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(fx.view);
        QVERIFY(table && table->tableInterface());
        auto cellText = [&](int row, int column) {
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
            return cell ? cell->text(QAccessible::Name) : QString("(none)");
        };

        fx.add(20);
        flush();
        QCOMPARE(cellText(19, 1), QString("19"));
        const QAccessible::Id held = QAccessible::uniqueId(table->tableInterface()->cellAt(7, 1));
        fx.add(5);
        flush(); // slow or not, measured here
        fx.add(5);
        flush(); // let go of the cells here if the last batch was slow
        QCOMPARE(QAccessible::accessibleInterface(held) == nullptr, letGo);
        QCOMPARE(fx.view->ShownRows(), 30);
        QCOMPARE(table->tableInterface()->rowCount(), 30);
        for (int row : {0, 7, 19, 29}) QCOMPARE(cellText(row, 1), QString::number(row));
    }
};

QTEST_MAIN(TestReportListViewRows)
#include "test_reportlistview_rows.moc"
