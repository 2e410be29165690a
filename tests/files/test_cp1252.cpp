/*
 * Checks the CP1252 conversion both ways. `encode` compares `ToCp1252` with the expected bytes for
 * each data row, then decodes every row whose bytes have no question mark back to its text. A
 * second test sends all 256 byte values through `FromCp1252` and back, and checks that where
 * Latin-1 has control characters the code page has printable ones.
 */
#include <QtTest>

#include "core/cp1252.h"

using namespace kvr;

class TestCp1252 : public QObject {
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Temp. CH1" << QByteArray("Temp. CH1");
        QTest::newRow("degree and micro") << QString::fromUtf8("°C µW")
                                          << QByteArray("\xB0"
                                                        "C \xB5W");
        QTest::newRow("euro") << QString::fromUtf8("5 €") << QByteArray("5 \x80");
        QTest::newRow("en dash, quotes") << QString::fromUtf8("A–B „x“")
                                         << QByteArray("A\x96"
                                                       "B \x84x\x93");
        QTest::newRow("latin-1 upper half") << QString::fromUtf8("äöüß") << QByteArray("\xE4\xF6\xFC\xDF");
        QTest::newRow("not in the code page") << QString::fromUtf8("Ω≤") << QByteArray("??");
        // A character beyond the BMP is two UTF-16 units in a `QString`, yet it still becomes a
        // single question mark, just as each character outside the code page does.
        QTest::newRow("beyond the BMP is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToCp1252(text), bytes);
        // A '?' in the expected bytes marks a lossy row, so decoding those bytes could not give
        // the text back.
        if (!bytes.contains('?')) QCOMPARE(FromCp1252(bytes), text);
    }

    void everyByteSurvivesARoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all += char(b);
        const QString text = FromCp1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(ToCp1252(text), all);
        // Where Latin-1 has control characters, the code page has printable ones.
        QCOMPARE(text[0x80], QChar(0x20AC));
        QCOMPARE(text[0x9F], QChar(0x0178));
        QCOMPARE(text[0x81], QChar(0x81));
    }
};

QTEST_GUILESS_MAIN(TestCp1252)
#include "test_cp1252.moc"
