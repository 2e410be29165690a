/*
 * Checks the runtime helpers that the program uses in place of a larger runtime library. These
 * cover number formatting and parsing under the shared decimal separator, and day-count dates and
 * times. They also cover the blocking waits, the sensor reset, colour values and names, and the
 * text table. FormatSettings() is one setting shared by every test here. So each test that changes
 * the decimal separator sets it back to ',' at the end, because the later rows expect a comma.
 * Each test builds its own values and does not depend on any other test.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "core/colors.h"
#include "core/records.h"
#include "core/runtime.h"
#include "core/texttable.h"

using namespace kvr;

class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    // The expected text follows 15 significant digits. It uses the given separator and switches to
    // an exponent form without padding when the value is too small or too large.
    void floatToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << ","
                              << "0";
        QTest::newRow("integer") << 42.0 << ","
                                 << "42";
        QTest::newRow("comma") << 1.5 << ","
                               << "1,5";
        QTest::newRow("dot") << 1.5 << "."
                             << "1.5";
        QTest::newRow("negative") << -0.25 << ","
                                  << "-0,25";
        QTest::newRow("15 digits kept") << 123456789012345.0 << ","
                                        << "123456789012345";
        // A sixteenth digit cannot be kept, so 1234567890123456 rounds to 1,23456789012346 and
        // takes the E15 form.
        QTest::newRow("16th digit rounds") << 1234567890123456.0 << ","
                                           << "1,23456789012346E15";
        // 0.1 + 0.2 is stored as 0.30000000000000004. Rounding to 15 digits removes the tail.
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << ","
                                             << "0,3";
        QTest::newRow("rounds to 15") << 2.00000000000000044 << ","
                                      << "2";
        QTest::newRow("small fixed") << 0.0001 << ","
                                     << "0,0001";
        // At 0.00001 the output switches to the exponent form, with no padding of the exponent
        // (E-5). Compare this with the dose format below.
        QTest::newRow("small exponent") << 0.00001 << ","
                                        << "1E-5";
        QTest::newRow("float max") << 3.4028234663852886e38 << ","
                                   << "3,40282346638529E38";
        // Infinite and NaN values are spelled in capitals and do not depend on the separator.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << ","
                                  << "INF";
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << ","
                                   << "-INF";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << ","
                             << "NAN";
    }
    void floatToStr()
    {
        QFETCH(double, value);
        QFETCH(QString, sep);
        QFETCH(QString, text);
        // sep[0] writes the shared separator that FloatToStr reads. It is set back to ','
        // afterwards for the rows and tests that follow.
        FormatSettings().DecimalSeparator = sep[0];
        QCOMPARE(FloatToStr(value), text);
        FormatSettings().DecimalSeparator = ',';
    }

    // The dose column's format: 8 significant digits, at least two exponent digits.
    void generalFormatOfEightDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << 9.25 << ","
                                  << "9,25";
        QTest::newRow("dot") << 9.25 << "."
                             << "9.25";
        // At 8 significant digits, 123456789 rounds to 1,2345679. Its exponent is padded to the
        // two-digit minimum, giving E08.
        QTest::newRow("nine digits round into the exponent form") << 123456789.0 << ","
                                                                  << "1,2345679E08";
        QTest::newRow("eight digits stay fixed") << 12345678.0 << ","
                                                 << "12345678";
        // The same small value that FloatToStr writes as E-5 gets the padded E-05 here.
        QTest::newRow("small: two exponent digits") << 0.00001234 << ","
                                                    << "1,234E-05";
        QTest::newRow("0,0001 stays fixed") << 0.0001 << ","
                                            << "0,0001";
        QTest::newRow("zero") << 0.0 << ","
                              << "0";
        QTest::newRow("negative") << -2.5 << ","
                                  << "-2,5";
        // 99999999.6 rounds up to 100000000, which has nine digits. That forces the exponent form,
        // and the fraction drops away entirely.
        QTest::newRow("rounding carries") << 99999999.6 << ","
                                          << "1E08";
        // Two is only the minimum number of exponent digits, not a cap, so 1e300 keeps three.
        QTest::newRow("three exponent digits") << 1e300 << ","
                                               << "1E300";
        QTest::newRow("float max") << 3.4028234663852886e38 << ","
                                   << "3,4028235E38";
    }
    void generalFormatOfEightDigits()
    {
        QFETCH(double, value);
        QFETCH(QString, sep);
        QFETCH(QString, text);
        FormatSettings().DecimalSeparator = sep[0];
        QCOMPARE(FloatToStrGeneral(value, 8, 2), text);
        FormatSettings().DecimalSeparator = ',';
    }

    // Only the current separator is accepted. Surrounding blanks are trimmed, a leading separator
    // is allowed, and any text left over after the number rejects the whole string.
    void strToFloat_data()
    {
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << ","
                               << "12,5" << true << 12.5;
        QTest::newRow("dot under comma") << ","
                                         << "12.5" << false << 0.0;
        QTest::newRow("dot") << "."
                             << "12.5" << true << 12.5;
        QTest::newRow("comma under dot") << "."
                                         << "12,5" << false << 0.0;
        QTest::newRow("blanks around") << ","
                                       << "  -3,25 " << true << -3.25;
        QTest::newRow("exponent") << ","
                                  << "1,5E3" << true << 1500.0;
        QTest::newRow("leading separator") << ","
                                           << ",5" << true << 0.5;
        QTest::newRow("empty") << ","
                               << "" << false << 0.0;
        QTest::newRow("word") << ","
                              << "abc" << false << 0.0;
        QTest::newRow("trailing junk") << ","
                                       << "1,5x" << false << 0.0;
        QTest::newRow("two separators") << ","
                                        << "1,5,2" << false << 0.0;
        QTest::newRow("bare exponent") << ","
                                       << "1E" << false << 0.0;
    }
    void strToFloat()
    {
        QFETCH(QString, sep);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        FormatSettings().DecimalSeparator = sep[0];
        if (ok) {
            QCOMPARE(StrToFloat(text), value);
        } else {
            // A rejected string must raise EConvertError with the message quoting the text.
            // StrToFloatDef must return its default, -7, instead of throwing.
            try {
                StrToFloat(text);
                QFAIL("no error raised");
            } catch (const EConvertError& e) {
                QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
            }
            QCOMPARE(StrToFloatDef(text, -7), -7.0);
        }
        FormatSettings().DecimalSeparator = ',';
    }

    // A plain floor of the fraction gets about half of all seconds wrong; every second of a day
    // must decode and format as itself.
    void wholeSecondsOfADay()
    {
        const TDateTime day = EncodeDate(2026, 12, 14);
        // Each second is added to the day count as the fraction sec / 86400, which is not exact in
        // binary. For example, one second is 0.0000115740…, and a plain floor after multiplying by
        // 86400 can give 0.
        for (int sec = 0; sec < 86400; ++sec) {
            const TDateTime dt = day + sec / 86400.0;
            int h, n, s, ms;
            DecodeTime(dt, h, n, s, ms);
            if (h * 3600 + n * 60 + s != sec || ms != 0)
                QFAIL(
                    qPrintable(QString("second %1 decoded as %2:%3:%4.%5").arg(sec).arg(h).arg(n).arg(s).arg(ms)));
        }
        // 45296 is 12·3600 + 34·60 + 56.
        QCOMPARE(TimeToStr(day + 45296 / 86400.0), QString("12:34:56"));
        // 0.99999 of a day is about 86399.1 seconds, still the same date. The date comes from the
        // whole-day part.
        QCOMPARE(DateToStr(day + 0.99999), QString("14.12.2026"));
        QCOMPARE(FormatDateTime("hh:nn:ss", day + 86399 / 86400.0), QString("23:59:59"));
    }

    void dateTimeRoundTrip()
    {
        // Day 0 is 30.12.1899, so 1.1.1900 is day 2.
        QCOMPARE(EncodeDate(1899, 12, 30), 0.0);
        QCOMPARE(EncodeDate(1900, 1, 1), 2.0);
        QCOMPARE(StrToDate("14.12.2026"), EncodeDate(2026, 12, 14));
        QCOMPARE(StrToTime("12:00:05"), EncodeTime(12, 0, 5, 0));
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDate("31.02.2026"));
        // Two-digit years, as older devices give their dates: a century window, not year 24 AD.
        const std::pair<const char*, TDateTime> twoDigits[] = {{"01.02.24", EncodeDate(2024, 2, 1)},
                                                               {"31.12.49", EncodeDate(2049, 12, 31)},
                                                               {"01.01.50", EncodeDate(1950, 1, 1)},
                                                               {"15.06.99", EncodeDate(1999, 6, 15)},
                                                               {"29.02.00", EncodeDate(2000, 2, 29)}};
        // The rows show the window: two-digit years 00 to 49 map to the 2000s and 50 to 99 to the
        // 1900s. 29.02.00 is valid because 2000 was a leap year.
        for (const auto& [text, date] : twoDigits) QCOMPARE(StrToDate(text), date);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToTime("25:00:00"));
    }

    void waitsBlockUntilDeadline()
    {
        // Delay(0) returns at once: it runs no event, not even one already due.
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        // Delay(0) processes no events, not even the zero timer that is already due. QTRY_VERIFY
        // then runs the event loop until the timer fires.
        Delay(0);
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        bool flag = true;
        QTimer::singleShot(30, [&] { flag = false; });
        // WaitWhile must process events while it waits, or the 30 ms timer could never clear the
        // flag.
        WaitWhile(flag);
        QVERIFY(!flag);
    }

    void sensorReset()
    {
        Sensor s;
        s.Serialnumber = "S1";
        s.CalibDate = "01.01.2026";
        s.Color[1] = "Red";
        s.Temp = 21.5;
        s.connected = true;
        s.NumberOfChannels = 3;
        s.Max[2] = 9;
        s.Einheit[0] = "W/m2";
        // ResetSensor keeps the identity and calibration fields and clears the live state. That
        // means connected is set false, the channel count goes back to 1, maxima go to 0, minima
        // go to +infinity and units are emptied.
        ResetSensor(s);
        QCOMPARE(s.Serialnumber, QString("S1"));
        QCOMPARE(s.CalibDate, QString("01.01.2026"));
        QCOMPARE(s.Color[1], QString("Red"));
        QCOMPARE(s.Temp, 21.5);
        QVERIFY(!s.connected);
        QCOMPARE(s.NumberOfChannels, 1);
        QCOMPARE(s.Max[2], 0.0);
        // Any finite reading compares smaller than +infinity.
        QVERIFY(std::isinf(s.Min[0]) && s.Min[0] > 0);
        QVERIFY(s.Einheit[0].isEmpty());
    }

    void colourNames()
    {
        QStringList names;
        // TColor keeps red in the lowest byte. So 0xFF0000 is blue, 0x0000FF is red, and 0x800000
        // is navy.
        for (TColor c : {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x800000}) names << ColorName(c);
        QCOMPARE(names, QStringList({"Blue", "Red", "Green", "Purple", "Navy"}));
        QCOMPARE(ToQColor(255), QColor(255, 0, 0));
        TColor c = 0;
        // The name lookup ignores case, and the colour is returned through the reference.
        QVERIFY(IdentToColor("navy", c));
        QCOMPARE(c, 0x800000);
    }

    void textTable()
    {
        // Cells are addressed as (column, row), both counting from 1. Column names are cut to 50
        // characters.
        TextTable t;
        t.SetColCount(3);
        t.SetColumnName(1, QString(60, 'x'));
        QCOMPARE(t.ColumnName(1).size(), 50);
        t.AddRow({"a", "", "c;d"});
        t.AddRow({"1"});
        // Rows are filled or cut to the column count, so "dropped" never appears.
        t.AddRow({"x", "y", "z", "dropped"});
        QCOMPARE(t.RowCount(), 3);
        QCOMPARE(t.Cell(3, 1), QString("c;d"));
        QCOMPARE(t.Cell(2, 1), QString(""));
        QCOMPARE(t.Cell(3, 2), QString(""));
        QCOMPARE(t.Row(3), QStringList({"x", "y", "z"}));
        t.SetCell(2, 1, QString::fromUtf8("°C"));
        QCOMPARE(t.Cell(2, 1), QString::fromUtf8("°C"));
        QCOMPARE(t.Cell(1, 2), QString("1"));
        // Out-of-range cells return an empty string.
        QCOMPARE(t.Cell(9, 9), QString());
        // Clear removes the rows but keeps the column count.
        t.Clear();
        QCOMPARE(t.RowCount(), 0);
        QCOMPARE(t.ColCount(), 3);
    }
};

QTEST_MAIN(TestRuntime)
#include "test_runtime.moc"
