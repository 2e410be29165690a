// Framing of received text into lines: only CR LF ends a line, and the buffer has a cap.
#include <QtTest>
#include "device/lineframer.h"
#include "device/textroutines.h"

using namespace kvr;

namespace {
// Drains every complete line currently framed. The unfinished tail stays in the framer's buffer,
// where framing() compares it with "rest".
QStringList TakeAll(LineFramer& f)
{
    QStringList out;
    QString line;
    while (f.TakeLine(line)) out << line;
    return out;
}
} // namespace

class TestLineFramer : public QObject {
    Q_OBJECT
private slots:
    // "rest" is what must remain in Buffer() after the last chunk. "overflows" is how many
    // overlong lines TakeOverflows() reports.
    void framing_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<int>("overflows");
        QTest::newRow("one line") << QStringList{"abc\r\n"} << QStringList{"abc"} << "" << 0;
        QTest::newRow("split inside the text")
            << QStringList{"Firm", "ware: 1.3\r\n"} << QStringList{"Firmware: 1.3"} << "" << 0;
        QTest::newRow("split between CR and LF")
            << QStringList{"abc\r", "\ndef"} << QStringList{"abc"} << "def" << 0;
        QTest::newRow("LF alone is text") << QStringList{"a\nb\r\n"} << QStringList{"a\nb"} << "" << 0;
        QTest::newRow("CR alone is text") << QStringList{"a\rb\r\n"} << QStringList{"a\rb"} << "" << 0;
        // No CR LF pair appears, so nothing is taken and all four characters stay buffered.
        QTest::newRow("LF CR is no line end") << QStringList{"a\n\rb"} << QStringList{} << "a\n\rb" << 0;
        QTest::newRow("two lines and a tail") << QStringList{"a\r\nb\r\nc"} << QStringList{"a", "b"} << "c" << 0;
        QTest::newRow("empty lines") << QStringList{"\r\n\r\n"} << QStringList{"", ""} << "" << 0;
        // Boundary case: a line of exactly kCap characters is still delivered.
        QTest::newRow("line of exactly the cap is kept") << QStringList{QString(LineFramer::kCap, 'x'), "\r\n"}
                                                         << QStringList{QString(LineFramer::kCap, 'x')} << "" << 0;
        // The two 40000-character chunks and "yy" all belong to one overlong line. They count as a
        // single overflow, are discarded through the CR LF, and then "next" is taken and "ta"
        // stays.
        QTest::newRow("overlong stream dropped up to the next CR LF")
            << QStringList{QString(40000, 'x'), QString(40000, 'x'), "yy", "\r\nnext\r\nta"} << QStringList{"next"}
            << "ta" << 1;
        QTest::newRow("overlong line in one chunk is dropped too")
            << QStringList{"a\r\n" + QString(LineFramer::kCap + 1, 'x') + "\r\nb\r\n"} << QStringList{"a", "b"}
            << "" << 1;
        // The CR at the end of the first chunk and the LF at the start of the second still end the
        // dropped line, so "ok" is the next line.
        QTest::newRow("CR LF of an overlong line split across chunks")
            << QStringList{QString(LineFramer::kCap + 5, 'x') + "\r", "\nok\r\n"} << QStringList{"ok"} << "" << 1;
        QTest::newRow("complete lines before an overlong tail survive")
            << QStringList{"a\r\n", QString(LineFramer::kCap + 1, 'x'), "x\r\nb\r\n"} << QStringList{"a", "b"}
            << "" << 1;
        // The line taken moves the rest up: where the overlong line continues must move with it.
        QTest::newRow("overlong line starting in the chunk of a complete one ends where it should")
            << QStringList{"ok\r\n" + QString(LineFramer::kCap + 1, 'x'), "xxx\r\nnext\r\n"}
            << QStringList{"ok", "next"} << "" << 1;
    }
    // Each row runs twice: once taking lines after every chunk, once after all chunks. Lines and
    // overflow counts must match, so the result cannot depend on when TakeLine is called.
    void framing()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, rest);
        QFETCH(int, overflows);
        // Lines taken after every chunk, as the receive handler does.
        LineFramer f;
        QStringList got;
        for (const QString& c : chunks) {
            f.Append(c);
            got << TakeAll(f);
        }
        QCOMPARE(got, lines);
        QCOMPARE(f.Buffer(), rest);
        QCOMPARE(f.TakeOverflows(), overflows);
        // The same with every chunk appended before any line is taken.
        LineFramer g;
        for (const QString& c : chunks) g.Append(c);
        QCOMPARE(TakeAll(g), lines);
        QCOMPARE(g.TakeOverflows(), overflows);
    }

    // 100 chunks of 4096 characters make 409600 in total. After every chunk the buffer must stay
    // within kCap + 1, and the whole run counts as one overflow.
    void bufferNeverGrowsPastTheCap()
    {
        LineFramer f;
        for (int i = 0; i < 100; ++i) {
            f.Append(QString(4096, 'z'));
            QVERIFY(f.Buffer().size() <= LineFramer::kCap + 1);
        }
        QVERIFY(f.Dropping());
        QCOMPARE(f.TakeOverflows(), 1);
        // The leading CR LF ends the dropped line, so the first line taken is "line", not the z's,
        // and dropping stops.
        f.Append("\r\nline\r\n");
        QString l;
        QVERIFY(f.TakeLine(l));
        QCOMPARE(l, QString("line"));
        QVERIFY(!f.Dropping());
    }

    // After Clear, "fresh" must be taken as a whole line, not discarded as the tail of the
    // overlong line.
    void clearForgetsADroppedLine()
    {
        LineFramer f;
        f.Append(QString(LineFramer::kCap + 10, 'z'));
        QVERIFY(f.Dropping());
        f.Clear();
        f.Append("fresh\r\n");
        QString l;
        QVERIFY(f.TakeLine(l));
        QCOMPARE(l, QString("fresh"));
    }

    // Expected results of the four routines for each input. "Delete" forms edit in place; "Text"
    // forms return a copy.
    void textRoutines_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("afterBlank");
        QTest::addColumn<QString>("beforeBlank");
        QTest::addColumn<QString>("afterComma");
        QTest::addColumn<QString>("beforeComma");
        QTest::newRow("both present") << "a b,c d"
                                      << "b,c d"
                                      << "a"
                                      << "c d"
                                      << "a b";
        // Without a separator, the delete forms leave the string unchanged and the before forms
        // return an empty string.
        QTest::newRow("absent: delete keeps, before is empty") << "abc"
                                                               << "abc"
                                                               << ""
                                                               << "abc"
                                                               << "";
        QTest::newRow("leading") << " x,y"
                                 << "x,y"
                                 << ""
                                 << "y"
                                 << " x";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << ""
                               << "";
    }
    // t is copied from s again before DeleteToChar, so each delete sees the original text. For "a
    // b,c d": DeleteToBlank gives "b,c d" and TextBeforeBlank gives "a". DeleteToChar gives "c d"
    // and TextBeforeChar gives "a b".
    void textRoutines()
    {
        QFETCH(QString, s);
        QFETCH(QString, afterBlank);
        QFETCH(QString, beforeBlank);
        QFETCH(QString, afterComma);
        QFETCH(QString, beforeComma);
        QString t = s;
        DeleteToBlank(t);
        QCOMPARE(t, afterBlank);
        QCOMPARE(TextBeforeBlank(s), beforeBlank);
        t = s;
        DeleteToChar(',', t);
        QCOMPARE(t, afterComma);
        QCOMPARE(TextBeforeChar(',', s), beforeComma);
    }
};

QTEST_GUILESS_MAIN(TestLineFramer)
#include "test_lineframer.moc"
