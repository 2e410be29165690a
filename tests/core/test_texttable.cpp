// The table store: a cell holds any bytes and never moves to another column.
#include <QtTest>

#include "core/texttable.h"

using namespace kvr;

// Every test builds its own TextTable and sets the column count before adding any rows.
class TestTextTable : public QObject {
    Q_OBJECT
private slots:
    void cellsKeepAnyTextInTheirColumn_data()
    {
        // The rows cover separator control characters, an embedded zero, line ends and non-ASCII
        // text. They also include lengths just below and above 128, and a very long cell.
        QTest::addColumn<QString>("odd");
        QTest::newRow("unit separator") << QStringLiteral("1\x1f"
                                                          "5");
        QTest::newRow("only a unit separator") << QStringLiteral("\x1f");
        // The explicit length of 4 keeps the zero byte that a plain C string would stop at.
        QTest::newRow("record separator and zero") << QString::fromUtf8("a\x1e\0b", 4);
        QTest::newRow("line ends") << QStringLiteral("a\r\nb");
        QTest::newRow("non-ASCII") << QString::fromUtf8("200 µW/cm² – °C");
        QTest::newRow("127 bytes") << QString(127, 'x');
        QTest::newRow("128 bytes, a two-byte length") << QString(128, 'x');
        QTest::newRow("20000 bytes, a three-byte length") << QString(20000, 'y');
        QTest::newRow("empty") << QString();
    }

    void cellsKeepAnyTextInTheirColumn()
    {
        QFETCH(QString, odd);
        TextTable t;
        t.SetColCount(5);
        const QStringList row{"01.02.2025", "10:00:00", odd, "7", ""};
        // The odd cell sits in the middle column of three identical rows. If any of its bytes
        // spilled over, later cells or rows would shift.
        for (int i = 0; i < 3; ++i) t.AddRow(row);
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(t.Row(r), row);
            QCOMPARE(t.Cell(4, r), QStringLiteral("7"));
            QCOMPARE(t.Cell(3, r), odd);
        }
        // A rewritten cell keeps its neighbours too.
        t.SetCell(2, 2, odd);
        // Rewriting column 2 of row 2 must leave columns 1, 3, 4 and 5 untouched.
        QCOMPARE(t.Row(2), (QStringList{"01.02.2025", odd, odd, "7", ""}));
        QCOMPARE(t.Row(3), row);
    }

    void rowsAreCutOrFilledToTheColumnCount()
    {
        TextTable t;
        t.SetColCount(3);
        t.AddRow({"a"});
        t.AddRow({"a", "b", "c", "d"});
        QCOMPARE(t.Row(1), (QStringList{"a", "", ""}));
        QCOMPARE(t.Row(2), (QStringList{"a", "b", "c"}));
        const QByteArrayView cells[] = {"x", "y\x1fz"};
        // Two raw UTF-8 cells are padded to three, and the 0x1f byte is kept as cell text.
        t.AppendRowUtf8(cells, 2);
        QCOMPARE(t.RowCount(), 3);
        QCOMPARE(t.Row(3), (QStringList{"x", "y\x1fz", ""}));
        QCOMPARE(t.Cell(4, 3), QString());
        QCOMPARE(t.Cell(1, 4), QString());

        QByteArrayView raw[4];
        // RawCells returns the number of views it filled, at most the given maximum. A padded cell
        // gives an empty view, and a row that does not exist gives 0.
        QCOMPARE(t.RawCells(3, raw, 4), 3);
        QCOMPARE(raw[1], QByteArrayView("y\x1fz"));
        QCOMPARE(raw[2], QByteArrayView());
        QCOMPARE(t.RawCells(3, raw, 2), 2);
        QCOMPARE(t.RawCells(4, raw, 4), 0);
    }

    void assignHandsOverNamesAndRowsWithOneReset()
    {
        TextTable from, to;
        to.SetColCount(2);
        to.AddRow({"old", "row"});
        from.SetColCount(3);
        from.SetColumnName(1, "Date");
        for (int i = 0; i < 3000; ++i) from.AddRow({QString::number(i), "b", "c"});
        QSignalSpy resets(&to, &QAbstractItemModel::modelReset);
        // Assign moves the table: the target gets the names and rows, and the source is left with
        // no rows and no columns. Exactly one modelReset is emitted.
        to.Assign(from);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(to.ColCount(), 3);
        QCOMPARE(to.ColumnName(1), QStringLiteral("Date"));
        QCOMPARE(to.RowCount(), 3000);
        // The target's old row is gone, so row 2999 holds the number 2998.
        QCOMPARE(to.Cell(1, 2999), QStringLiteral("2998"));
        QCOMPARE(from.RowCount(), 0);
        QCOMPARE(from.ColCount(), 0);
        // Both go on working.
        from.SetColCount(1);
        from.AddRow({"again"});
        to.AddRow({"new", "b", "c"});
        QCOMPARE(from.Cell(1, 1), QStringLiteral("again"));
        QCOMPARE(to.Cell(1, 3001), QStringLiteral("new"));
    }

    // Parts of a file are filled into tables of their own and joined in order; the joined
    // table goes on taking rows, and a small table stays small.
    void takenRowsFollowInOrderWithoutCopies()
    {
        TextTable whole, part1, part2;
        for (TextTable* t : {&whole, &part1, &part2}) t->SetColCount(2);
        // A table with no rows or with one row must stay under 16 KiB.
        QVERIFY(whole.MemoryBytes() < 16 * 1024);
        whole.AddRow({"w", "0"});
        for (int i = 0; i < 40000; ++i) part1.AddRow({"a", QString::number(i)});
        part2.AddRow({"b", QString(300, 'z')});
        QVERIFY(whole.MemoryBytes() < 16 * 1024);
        // The room for all the rows is reserved before the two parts are taken in.
        whole.ReserveRows(40002);
        // TakeRows appends the other table's rows in order and empties it.
        whole.TakeRows(part1);
        whole.TakeRows(part2);
        QCOMPARE(part1.RowCount(), 0);
        QCOMPARE(whole.RowCount(), 40002);
        QCOMPARE(whole.Row(1), (QStringList{"w", "0"}));
        QCOMPARE(whole.Row(2), (QStringList{"a", "0"}));
        QCOMPARE(whole.Row(40001), (QStringList{"a", "39999"}));
        QCOMPARE(whole.Row(40002), (QStringList{"b", QString(300, 'z')}));
        whole.AddRow({"c", "after"});
        QCOMPARE(whole.Row(40003), (QStringList{"c", "after"}));
        QCOMPARE(whole.Row(40002).value(0), QStringLiteral("b"));
        // Both parts can be filled again.
        part1.AddRow({"again", "1"});
        QCOMPARE(part1.Row(1), (QStringList{"again", "1"}));
    }
};

// Runs without an application object, because the table needs no event loop here.
QTEST_APPLESS_MAIN(TestTextTable)
#include "test_texttable.moc"
