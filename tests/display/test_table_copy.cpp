// A result table copied to the clipboard: the exact TAB / LF text, counted at the moment of
// the copy, and "Copy" with Ctrl+C acting on the table that has the focus and on no other widget.
#include <QtTest>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "core/texttable.h"
#include "display/reportlistview.h"

using namespace kvr;

namespace {

// Sets the column count from the list, then names columns 1 to n, so names[c - 1] goes to column
// c. Calling it again with a longer list widens a table that already has rows.
void setNames(TextTable& t, const QStringList& names)
{
    t.SetColCount(int(names.size()));
    for (int c = 1; c <= names.size(); ++c) t.SetColumnName(c, names[c - 1]);
}

QString onClipboard()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestTableCopy : public QObject {
    Q_OBJECT

private slots:
    void clipboardText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("expected");
        // Every expected line starts with a TAB and ends with LF: the header, an empty line, a
        // line of one TAB per column, then one line per row. The eight names below, six of them
        // empty, give eight TABs in the header and in the third line.
        QTest::newRow("an empty table: header, empty line and a line of one TAB per column")
            << QStringList{"Date", "Time", "", "", "", "", "", ""} << QList<QStringList>{}
            << "\tDate\tTime\t\t\t\t\t\t\n\n\t\t\t\t\t\t\t\t\n";
        QTest::newRow("rows keep their texts: decimal commas, units, empty cells")
            << QStringList{"Date", "Time", "UVAB", "Dose UVAB"}
            << QList<QStringList>{{"14.12.2026", "10:00:00", "12,5", QString::fromUtf8("3,5 µJ/cm²")},
                                  {"14.12.2026", "10:00:01", "12,6", ""}}
            << QString::fromUtf8("\tDate\tTime\tUVAB\tDose UVAB\n\n\t\t\t\t\n"
                                 "\t14.12.2026\t10:00:00\t12,5\t3,5 µJ/cm²\n\t14.12.2026\t10:00:01\t12,6\t\n");
        // Neither a TAB nor a quote is escaped, so the cell "x\ty" adds a field when the text is
        // split on TABs again.
        QTest::newRow("no quoting: a TAB or quote in a cell goes out as it is")
            << QStringList{"A", "B"} << QList<QStringList>{{"x\ty", "\"q\""}} << "\tA\tB\n\n\t\t\n\tx\ty\t\"q\"\n";
    }
    void clipboardText()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QStringList>, rows);
        TextTable t;
        setNames(t, names);
        for (const QStringList& r : rows) t.AddRow(r);
        // The same text is checked twice: as TableClipboardText returns it, and as CopyToClipBoard
        // on a view of the table leaves it on the system clipboard.
        QTEST(TableClipboardText(t), "expected");
        ReportListView view(&t);
        view.CopyToClipBoard();
        QTEST(onClipboard(), "expected");
    }

    void columnsAndRowsAreCountedAtTheCopy()
    {
        TextTable t;
        setNames(t, {"Date", "Time"});
        t.AddRow({"14.12.2026", "10:00:00"});
        setNames(t, {"Date", "Time", "UVA Irradiance"});
        t.AddRow({"14.12.2026", "10:00:01", "1,5"});
        // The first row was added while the table had two columns, yet its line gets three fields,
        // the third empty. The columns are counted when the text is built, not when a row is
        // added.
        QCOMPARE(TableClipboardText(t),
                 QString("\tDate\tTime\tUVA "
                         "Irradiance\n\n\t\t\t\n\t14.12.2026\t10:00:00\t\n\t14.12.2026\t10:00:01\t1,5\n"));
    }

    void ctrlCCopiesTheFocusedTableAndLeavesOtherWidgetsTheirOwn()
    {
        TextTable sum, ch2;
        setNames(sum, {"Date", "Time", "UVAB"});
        sum.AddRow({"14.12.2026", "10:00:00", "1"});
        setNames(ch2, {"Date", "Time", "RED Irradiance"});
        ch2.AddRow({"14.12.2026", "10:00:00", "2"});
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* sumView = new ReportListView(&sum);
        auto* ch2View = new ReportListView(&ch2);
        auto* edit = new QLineEdit("console text");
        l->addWidget(sumView);
        l->addWidget(ch2View);
        l->addWidget(edit);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        ch2View->setFocus();
        // Focus can arrive only after the window system handles the request, so the check is
        // retried until it holds.
        QTRY_VERIFY(ch2View->hasFocus());
        QTest::keyClick(ch2View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(onClipboard(), TableClipboardText(ch2));

        sumView->setFocus();
        QTRY_VERIFY(sumView->hasFocus());
        sumView->selectRow(0);
        QTest::keyClick(sumView, Qt::Key_C, Qt::ControlModifier);
        // The whole table, not only the selected cell.
        QCOMPARE(onClipboard(), TableClipboardText(sum));

        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Selects the first seven characters of "console text", the word "console".
        edit->setSelection(0, 7);
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // The line edit still copies only its selection, so the views' Ctrl+C does not take the
        // key from it.
        QCOMPARE(onClipboard(), QString("console"));
    }

    void theContextMenuOffersCopyAndOpeningItCopiesNothing()
    {
        TextTable t;
        setNames(t, {"Date", "Time"});
        ReportListView view(&t);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A known text lets the last checks show that opening the menu wrote nothing to the
        // clipboard.
        QGuiApplication::clipboard()->setText("before");

        QStringList shown;
        // The timer is armed before the event is sent, so it fires while the menu is up even if
        // showing the menu blocks sendEvent. It records each action as "text|shortcut" and then
        // closes the menu.
        QTimer::singleShot(200, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions()) shown << a->text() + '|' + a->shortcut().toString();
                menu->close();
            }
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20),
                            view.viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view.viewport(), &e);
        QTRY_COMPARE(shown, QStringList{"Copy|Ctrl+C"});
        QCOMPARE(onClipboard(), QString("before"));
        // This context limits the action's Ctrl+C to the view and its children, which lets each
        // view above copy only its own table.
        QCOMPARE(view.CopyAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
};

QTEST_MAIN(TestTableCopy)
#include "test_table_copy.moc"
