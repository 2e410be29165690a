// How a result-table view learns of appended rows: at once normally; in batches, and not
// while hidden, when rows are batched (as they are with an accessibility client attached).
#include <QtTest>
#include <QAccessible>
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
        Fixture(bool batching, bool inBackground)
        {
            table.SetColCount(2);
            tabs.addTab(front, "Graph");
            tabs.addTab(view, "Table");
            tabs.resize(400, 300);
            tabs.setCurrentWidget(inBackground ? front : static_cast<QWidget*>(view));
            view->ForceRowBatching(batching);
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
    void withoutBatchingEveryRowIsShownAtOnce()
    {
        Fixture fx(false, false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        QSignalSpy inserted(fx.view->model(), &QAbstractItemModel::rowsInserted);
        fx.add(30);
        QCOMPARE(fx.view->ShownRows(), 30);
        QCOMPARE(inserted.count(), 30);
        QCOMPARE(fx.view->model()->index(29, 1).data().toString(), QString("29"));
    }

    void aShownViewGetsItsRowsInOneBatchAndFollowsTheNewest()
    {
        Fixture fx(true, false);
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

    void aHiddenViewIsToldNothingUntilShownThenEverythingAtOnce()
    {
        Fixture fx(true, true);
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
        Fixture fx(true, true);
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
        Fixture fx(true, false);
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
        fx.view->ForceRowBatching(false);
        fx.add(1);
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
        Fixture fx(true, false);
        QVERIFY(QTest::qWaitForWindowExposed(&fx.tabs));
        fx.view->SetSlowBatchNs(slowBatchNs);
        // Shows the rows waiting, as the batch timer would.
        auto flush = [&] {
            fx.view->ForceRowBatching(false);
            fx.view->ForceRowBatching(true);
        };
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
