// The result-table views bring their newest row into view with no row selected, also a view
// on a tab in the background once its tab is shown.
#include <QtTest>
#include <QScrollBar>
#include <QTabWidget>

#include "core/texttable.h"
#include "display/reportlistview.h"

using namespace kvr;

class TestTableScroll : public QObject {
    Q_OBJECT

    static void addRows(TextTable& t, ReportListView& v, int rows)
    {
        // Each call starts the times again at 10:00:00, with minute r / 60 % 60 and second r % 60,
        // so r = 75 gives "10:01:15". ScrollToLastRow follows every row, as during a recording.
        for (int r = 0; r < rows; ++r) {
            t.AddRow({"14.12.2026", QString::asprintf("10:%02d:%02d", r / 60 % 60, r % 60)});
            v.ScrollToLastRow();
        }
    }

private slots:
    void newestRowInView_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("shown") << false;
        QTest::newRow("tab in the background") << true;
    }
    void newestRowInView()
    {
        QFETCH(bool, inBackground);
        TextTable t;
        t.SetColCount(2);
        QTabWidget tabs;
        auto* front = new QWidget;
        auto* view = new ReportListView(&t);
        tabs.addTab(front, "Graph");
        tabs.addTab(view, "Table");
        tabs.resize(400, 300);
        tabs.setCurrentWidget(inBackground ? front : static_cast<QWidget*>(view));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));

        addRows(t, *view, 50);
        // Row 3 is selected between the two batches; the 150 later rows must clear that selection
        // and still end at the bottom.
        view->selectRow(3);
        addRows(t, *view, 150);
        QTest::qWait(20);
        // A view on a background tab had no visible size while its rows came in, so the scroll
        // must still land once its tab is shown.
        if (inBackground) {
            tabs.setCurrentWidget(view);
            QCoreApplication::processEvents();
        }
        QScrollBar* sb = view->verticalScrollBar();
        // The scroll range grows only after layout, so both checks are retried.
        QTRY_VERIFY(sb->maximum() > 0);
        QTRY_COMPARE(sb->value(), sb->maximum());
        QVERIFY(!view->selectionModel()->hasSelection());
    }
};

QTEST_MAIN(TestTableScroll)
#include "test_table_scroll.moc"
