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
        QTRY_COMPARE_WITH_TIMEOUT(fx.view->ShownRows(), kRows, kRows * 29 + 5 * ReportListView::kBatchMs);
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
    void aRowAfterAQuietSpellReachesAShownViewAtOnceAndRowsRightAfterItGoInTogether()
    {
        Fixture fx(false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        bool busy = false; // a machine so busy that adding the rows took a batch's time
        for (int spell = 0; spell < 2; ++spell) {
            const int shown = 4 * spell;
            fx.add(1);
            QCOMPARE(fx.view->ShownRows(), shown);
            QCoreApplication::processEvents();
            QCOMPARE(fx.view->ShownRows(), shown + 1);
            QElapsedTimer sinceBatch;
            sinceBatch.start();
            for (int r = 0; r < 3; ++r) {
                fx.add(1);
                QCoreApplication::processEvents();
            }
            busy = busy || sinceBatch.elapsed() >= ReportListView::kBatchMs;
            if (!busy) QCOMPARE(fx.view->ShownRows(), shown + 1);
            QTRY_COMPARE(fx.view->ShownRows(), shown + 4);
            // The quiet spell.
            QTest::qWait(ReportListView::kBatchMs);
        }
        if (!busy) QCOMPARE(inserted.count(), 4);
        for (int r = 0; r < 8; ++r) QCOMPARE(fx.view->model()->index(r, 1).data().toString(), QString::number(r));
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
