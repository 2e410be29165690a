// The delimited-text reader: line ends, quoting, column growth and the end of the data.
#include <QtTest>

#include "core/runtime.h"
#include "files/csvreader.h"

using namespace kvr;

namespace {

// Every split until Eof, one entry per line: its columns joined by '|', "(none)" for a
// line without columns.
QStringList splits(TCSVReader& r)
{
    QStringList out;
    // First splits the first line. Eof only turns true after a Next past the last line, so the
    // line before that is still collected.
    r.First();
    while (!r.Eof()) {
        // A line without columns is marked "(none)" so it stays apart from a line with one empty
        // column, which would join to an empty string.
        if (r.ColumnCount() == 0) {
            out << QStringLiteral("(none)");
        } else {
            QStringList cols;
            for (int i = 0; i < r.ColumnCount(); ++i) cols << QString::fromLatin1(r.Columns(i));
            out << cols.join('|');
        }
        r.Next();
    }
    return out;
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT
private slots:
    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        // Even no data at all yields one split before Eof, like the empty line after a final line
        // end in the rows below.
        QTest::newRow("an empty stream is one line without columns") << QByteArray() << QStringList{"(none)"};
        QTest::newRow("data ending in CR LF ends with an empty line")
            << QByteArray("a;b\r\nc\r\n") << QStringList{"a|b", "c", "(none)"};
        QTest::newRow("data without a final line end ends with its last text line")
            << QByteArray("a;b\r\nc") << QStringList{"a|b", "c"};
        QTest::newRow("a trailing delimiter gives an empty last column")
            << QByteArray("a;\r\n") << QStringList{"a|", "(none)"};
        QTest::newRow("a delimiter alone gives two empty columns")
            << QByteArray(";\r\n") << QStringList{"|", "(none)"};
        QTest::newRow("an empty line has no columns")
            << QByteArray("a\r\n\r\nb") << QStringList{"a", "(none)", "b"};
        QTest::newRow("a quoted field keeps its delimiter") << QByteArray("\"x;y\";z") << QStringList{"x;y|z"};
        QTest::newRow("a doubled quote inside quotes reads as one")
            << QByteArray("\"a\"\"b\";c") << QStringList{"a\"b|c"};
        QTest::newRow("two quotes alone are an empty column") << QByteArray("\"\";c") << QStringList{"|c"};
        QTest::newRow("a quote that does not open a field is an ordinary byte")
            << QByteArray("a\"b;c") << QStringList{"a\"b|c"};
        // Unquoting strips only the column's first and last byte: "ab"cd becomes ab"c, with the
        // inner quote kept and d dropped.
        QTest::newRow("bytes after the closing quote stay in the column, first and last dropped")
            << QByteArray("\"ab\"cd;e") << QStringList{"ab\"c|e"};
        QTest::newRow("a quoted field runs over a line end")
            << QByteArray("\"a\r\nb\";c\r\nd") << QStringList{"a\r\nb|c", "d"};
        // Unquoting drops the column's last byte as if it were the closing quote.
        QTest::newRow("an unterminated quote takes the rest of the data and stops at its end")
            << QByteArray("x;\"ab\r\ncd") << QStringList{"x|ab\r\nc"};
        // The field never closes, but the doubled quote still reads as one and nothing past the
        // data is taken.
        QTest::newRow("an unterminated quote ending in a doubled quote stops at the end")
            << QByteArray("\"ab\"\"") << QStringList{"ab\""};
        QTest::newRow("a lone quote at the very end stays inside the data")
            << QByteArray("a;\"") << QStringList{"a|"};
        QTest::newRow("a lone LF is an ordinary byte") << QByteArray("a;b\nc;d\n") << QStringList{"a|b\nc|d\n"};
        // "a\rXb" splits into a and b: the CR ends the line and the byte after it is passed over
        // as its LF, whatever that byte is.
        QTest::newRow("a lone CR skips the byte after it")
            << QByteArray("a\rXb\r\n") << QStringList{"a", "b", "(none)"};
        QTest::newRow("data ending in a lone CR ends with the empty line at the end")
            << QByteArray("a\r") << QStringList{"a", "(none)"};
        // The explicit length of 6 keeps the zero byte in the data. By default that zero after the
        // CR ends everything, so b is never split.
        QTest::newRow("a zero byte right after a CR ends the data there")
            << QByteArray("a\r\0b\r\n", 6) << QStringList{"a"};
    }

    void splitsLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        TCSVReader r(QByteArrayView(data), ';');
        QCOMPARE(splits(r), lines);
    }

    // Switched off, a zero byte is data like any other: the lines after it are split, and
    // the data still ends at its end, with or without a final line end.
    void zeroBytesEndNothingWhenSwitchedOff_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a zero byte right after a CR is skipped as its LF would be")
            << QByteArray("a\r\0b\r\nc", 7) << QStringList{"a", "b", "c"};
        QTest::newRow("a zero byte as the last byte")
            << QByteArray("a\r\n\0", 4) << QStringList{"a", QString(QChar(0))};
        QTest::newRow("zero bytes at the end after a line end")
            << QByteArray("a\r\n\0\0\r\n", 6) << QStringList{"a", QString(2, QChar(0)), "(none)"};
    }

    void zeroBytesEndNothingWhenSwitchedOff()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        TCSVReader r(QByteArrayView(data), ';');
        // It is set before First, so every split of this reading uses it.
        r.SetZeroEndsData(false);
        QCOMPARE(splits(r), lines);
    }

    void afterConstructionNoLineIsSplit()
    {
        TCSVReader r(QByteArrayView("a;b"), ';');
        // Construction alone splits nothing: there are no columns yet and Eof is false until First
        // and Next move through the data.
        QCOMPARE(r.ColumnCount(), 0);
        QVERIFY(!r.Eof());
    }

    void readingPastEofRaisesAndChangesNothing()
    {
        TCSVReader r(QByteArrayView(""), ';');
        r.First();
        QCOMPARE(r.ColumnCount(), 0);
        // An empty stream still holds one empty line, so Eof is false after First; only the Next
        // past that line sets it.
        QVERIFY(!r.Eof());
        r.Next();
        QVERIFY(r.Eof());
        // A further Next throws std::runtime_error with exactly this message and leaves Eof and
        // the column count as they were.
        try {
            r.Next();
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Try to read past eof"));
        }
        QVERIFY(r.Eof());
        QCOMPARE(r.ColumnCount(), 0);
        // First starts over.
        r.First();
        QVERIFY(!r.Eof());
    }

    void aColumnPastTheCountIsEmptyNeverAStaleEntry()
    {
        TCSVReader r(QByteArrayView("a;b;c;d\r\nx\r\n"), ';');
        r.First();
        QCOMPARE(r.ColumnCount(), 4);
        r.Next();
        QCOMPARE(r.ColumnCount(), 1);
        QCOMPARE(r.Columns(0), QByteArray("x"));
        // Indices at or past ColumnCount, and negative ones, give an empty array, never the b, c
        // or d left from the four-column line before.
        QCOMPARE(r.Columns(1), QByteArray());
        QCOMPARE(r.Columns(3), QByteArray());
        QCOMPARE(r.Columns(-1), QByteArray());
        r.Next(); // the empty last line
        QCOMPARE(r.Columns(0), QByteArray());
    }

    void aLineOf250ColumnsKeepsThemAll_data()
    {
        QTest::addColumn<bool>("trailingDelimiter");
        QTest::newRow("growth by a delimiter") << true;
        QTest::newRow("growth by the last column") << false;
    }

    void aLineOf250ColumnsKeepsThemAll()
    {
        QFETCH(bool, trailingDelimiter);
        // 100 and 200 columns find the array exactly full when the last one is stored.
        for (int n : {100, 200, 250}) {
            QByteArray line;
            for (int i = 0; i < n; ++i) {
                line += QByteArray::number(i);
                // Each column holds its own index as text, so Columns(i) can be checked against
                // QByteArray::number(i).
                if (i < n - 1) line += ';';
            }
            if (trailingDelimiter) line += ';';
            line += "\r\nnext";
            TCSVReader r(QByteArrayView(line), ';');
            r.First();
            // A trailing delimiter adds one empty column after the n numbered ones.
            QCOMPARE(r.ColumnCount(), trailingDelimiter ? n + 1 : n);
            for (int i = 0; i < n; ++i) QCOMPARE(r.Columns(i), QByteArray::number(i));
            r.Next();
            // The following line reads as "next", so the long line still ended at its CR LF.
            QCOMPARE(r.Columns(0), QByteArray("next"));
        }
    }

    void delimiterZeroTakesTheListSeparatorOfTheMoment()
    {
        // ListSeparator is shared global state. It is saved and restored before any comparison, so
        // a failing check cannot leave it changed for later tests.
        const QChar saved = FormatSettings().ListSeparator;
        FormatSettings().ListSeparator = '\t';
        // Delimiter 0 takes the separator at construction: setting ';' afterwards, even before
        // First, does not change it, as the checks below show.
        TCSVReader r(QByteArrayView("a\tb;c"), 0);
        FormatSettings().ListSeparator = ';';
        r.First();
        FormatSettings().ListSeparator = saved;
        QCOMPARE(r.Delimiter(), '\t');
        QCOMPARE(r.ColumnCount(), 2);
        // ';' is ordinary data here, so b;c stays one column.
        QCOMPARE(r.Columns(1), QByteArray("b;c"));
    }

    void anotherLineEndAlsoEndsTheLastLine_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF lines") << QByteArray("a;b\nc\n") << QStringList{"a|b", "c", "(none)"};
        QTest::newRow("no final LF") << QByteArray("a;b\nc") << QStringList{"a|b", "c"};
        // With LF as the line end, the CR is just a byte and stays at the end of each line's last
        // column.
        QTest::newRow("CR LF leaves the CR in the last column")
            << QByteArray("a;b\r\nc\r\n") << QStringList{"a|b\r", "c\r", "(none)"};
    }

    void anotherLineEndAlsoEndsTheLastLine()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        TCSVReader r(QByteArrayView(data), ';');
        // Both the end character and its length are set for a one-byte LF line end.
        r.SetEOLChar('\n');
        r.SetEOLLength(1);
        QCOMPARE(splits(r), lines);
        r.SetEOLChar('\n'); // the same value again changes nothing
        // This second pass also shows that First in splits starts the data over.
        QCOMPARE(splits(r), lines);
    }

    void readsTheRestOfAStreamFromItsPosition()
    {
        QBuffer buf;
        buf.setData("skip\r\na;b\r\n");
        QVERIFY(buf.open(QIODevice::ReadOnly));
        // Seeking past the six bytes of "skip" and its CR LF shows the reader starts where the
        // device stands, not at its beginning.
        buf.seek(6);
        TCSVReader r(buf, ';');
        QCOMPARE(splits(r), (QStringList{"a|b", "(none)"}));
    }

    // Garbage of quotes, delimiters, line ends and zero bytes: every split ends, Eof comes
    // within one split per byte, and no column reaches outside the data.
    void garbageNeverReadsOutsideTheData()
    {
        // A fixed seed gives the same data every run, so a failure printed as hex can be
        // reproduced.
        QRandomGenerator rng(11);
        // Quote and delimiter appear twice in the alphabet, so they are drawn about twice as often
        // as the other bytes.
        const char alphabet[] = {'"', ';', '\r', '\n', '\0', 'a', '"', ';'};
        for (int round = 0; round < 3000; ++round) {
            // Lengths run from 0 to 39, empty data included.
            QByteArray data(rng.bounded(40), Qt::Uninitialized);
            for (char& c : data) c = alphabet[rng.bounded(int(sizeof alphabet))];
            TCSVReader r(QByteArrayView(data), ';');
            if (round % 2) {
                r.SetEOLChar('\n');
                // Odd rounds end lines at LF with a set length of 1 to 3 bytes, a mix the default
                // CR LF setting never produces.
                r.SetEOLLength(1 + rng.bounded(3));
            }
            r.First();
            // First counts as the first split. More than one split per byte plus three means the
            // reader is no longer moving through the data.
            int splits = 1;
            QByteArray scratch;
            while (!r.Eof()) {
                // A column view longer than the whole data could only come from reading outside
                // it.
                for (int i = 0; i < r.ColumnCount(); ++i) QVERIFY(r.ColumnView(i, scratch).size() <= data.size());
                r.Next();
                QVERIFY2(++splits <= data.size() + 3, data.toHex().constData());
            }
        }
    }

    void columnViewPointsIntoTheBufferUnlessUnquoted()
    {
        // The second field is quoted and holds a doubled quote, so its value differs from its
        // bytes in the buffer.
        TCSVReader r(QByteArrayView("plain;\"q\"\"x\""), ';');
        r.First();
        QByteArray scratch;
        // An unquoted column comes back as a view into the reader's buffer, and scratch stays
        // untouched.
        QCOMPARE(r.ColumnView(0, scratch), QByteArrayView("plain"));
        QVERIFY(scratch.isEmpty());
        // The quoted column comes back without its outer quotes and with the doubled quote read as
        // one.
        QCOMPARE(r.ColumnView(1, scratch), QByteArrayView("q\"x"));
    }
};

QTEST_APPLESS_MAIN(TestCsvReader)
#include "test_csvreader.moc"
