// The report's variables as the layout asks for them: every name answered from the device
// record, the live grid's dose cells and the first and last row of the sum table.
#include <QtTest>

#include "core/runtime.h"
#include "report/report_values.h"
#include "report_fixture.h"

#include <QSet>
#include <limits>

using namespace kvr;

// Each test builds ReportData from the device filled by fixture::fillDevice and asks ReportValue
// for names the way the layout does. Tests that change kvr rely on init refilling it before the
// next test.
class TestReportValues : public QObject {
    Q_OBJECT
    Device kvr;

    // Presets the output to a sentinel, so a row that expects an empty string passes only if
    // ReportValue actually wrote an empty answer. A name it does not answer comes back as
    // "<untouched>".
    QString value(const ReportData& d, const QString& name)
    {
        QString v = "<untouched>";
        ReportValue(d, name, v);
        return v;
    }

private slots:
    void init()
    {
        // Qt Test calls init before every test function, so each test starts by refilling kvr from
        // the fixture.
        fixture::fillDevice(kvr);
        // The expected texts in variableValues use a comma.
        // numbersTakeFifteenDigitsAndTheSeparatorOfTheMoment switches to a dot, and this line sets
        // the comma back for the next test.
        FormatSettings().DecimalSeparator = ',';
    }

    void variableValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The row tag doubles as the variable name, so the names keep their mixed letter case to
        // show that lookup ignores case.
        const auto row = [](const char* name, const QString& v) { QTest::newRow(name) << QString(name) << v; };
        // Needed for the µ, ² and ° in the expected units, which must be decoded as UTF-8.
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        row("Sensor1", "CH1 - UVAB");
        row("sensor2", "CH2 - VIS");
        row("SERIALNUMBER1", "S1-1041");
        row("TypNumber2", "VIS-2");
        row("Wavelength1", "280 - 400 nm");
        row("Calibrationdate2", "15.05.2024");
        row("Manufacturingdate1", "");
        row("OpHrs1measuring1", "");
        row("OpHrs2measuring2", "");
        row("MaxTemp2", "");
        row("KVR_VERSION", "KVR-2");
        row("kvr_type", "KVR Radiometer");
        row("KVR_FIRM", "V1.23");
        row("KVR_DATE", "01.03.2024");
        row("KVR_SERIAL", "KVR-0042");
        row("STIME", "14.12.2026 10:00:00");
        row("ETIME", "15.12.2026 11:00:00");
        // The span from STIME to ETIME is one day and one hour, which gives 25 hours, not a
        // wrapped clock time.
        row("DTIME", "25:00:00");
        row("DoseText1", "UVAB dose:");
        row("DOSE1", u("3,5 mJ/cm²"));
        row("DoseText2", "");
        row("DOSE2", "");
        row("DoseMaxText1", "UVAB max:");
        row("DoseMinText2", "VIS min:");
        row("CH1MAX", u("12,5mW/cm²"));
        row("CH1MIN", u("0,25mW/cm²"));
        row("CH2MAX", u("1234,5µW/cm²"));
        row("CH2MIN", u("0,001µW/cm²"));
        row("CH1DoseText1", "UVA dose");
        row("CH1DOSE1", u("1,5mJ/cm²"));
        row("CH1DOSE2", u("2mJ/cm²"));
        // This is not a variable name: variableValues recognises the row and checks CH1DoseText3
        // and CH1DOSE3 instead.
        row("a channel dose of 0 has no label", "");
        row("CH2DOSE1", u("0,75µJ/cm²"));
        row("Sensor1CH3", "Channel 3:");
        row("Sensor2CH4", "Channel 4:");
        row("Type2CH2", "TEMP");
        row("Wavelength2CH2", u("-20 - 80 °C"));
        row("Range1CH1", u("0 - 2000 µW/cm²"));
    }
    void variableValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        if (name.startsWith("a channel dose")) {
            QCOMPARE(value(fixture::reportData(kvr), "CH1DoseText3"), expected);
            QCOMPARE(value(fixture::reportData(kvr), "CH1DOSE3"), expected);
            return;
        }
        QCOMPARE(value(fixture::reportData(kvr), name), expected);
    }

    void numbersTakeFifteenDigitsAndTheSeparatorOfTheMoment()
    {
        kvr.Sensor1.Max[0] = 0.1 + 0.2; // shortest round trip would be 0.30000000000000004
        // One third is shown with fifteen significant digits: 0.333333333333333.
        kvr.Sensor1.Dosis[1] = 1.0 / 3;
        // Set after init's comma and before the data is built; the expected dots show that the
        // separator in force at this moment is used.
        FormatSettings().DecimalSeparator = '.';
        const ReportData d = fixture::reportData(kvr);
        QCOMPARE(value(d, "CH1MAX"), QString::fromUtf8("0.3mW/cm²"));
        QCOMPARE(value(d, "CH1DOSE1"), QString::fromUtf8("0.333333333333333mJ/cm²"));
        // A value the test did not touch switches to the dot as well.
        QCOMPARE(value(d, "CH1MIN"), QString::fromUtf8("0.25mW/cm²"));
    }

    void aSensorNotConnectedHasNoMaxOrMinLines()
    {
        kvr.Sensor2.connected = false;
        const ReportData d = fixture::reportData(kvr);
        // Both labels and both values of the disconnected sensor are empty.
        for (const char* n : {"DoseMaxText2", "DoseMinText2", "CH2MAX", "CH2MIN"})
            QCOMPARE(value(d, n), QString());
        // Identity still answers: the layout hides the block instead.
        QCOMPARE(value(d, "Serialnumber2"), QString("S2-1042"));
    }

    // An empty window or a file without rows leaves no maximum or minimum: the lines keep
    // their labels and show no value, never the reset values.
    void noSampleShowsNoMaxOrMin_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // In both rows the minimum lies above the maximum, so neither pair can come from a real
        // sample.
        QTest::newRow("before any recording") << std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("window without rows") << 3.4028234663852886e38 << -3.4028234663852886e38;
    }
    void noSampleShowsNoMaxOrMin()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        kvr.Sensor1.Min[0] = min;
        kvr.Sensor1.Max[0] = max;
        const ReportData d = fixture::reportData(kvr);
        QCOMPARE(value(d, "CH1MAX"), QString());
        QCOMPARE(value(d, "CH1MIN"), QString());
        QCOMPARE(value(d, "DoseMaxText1"), QString("UVAB max:"));
        QCOMPARE(value(d, "DoseMinText1"), QString("UVAB min:"));
        // Sensor 2 keeps its values: only the sensor whose window is empty loses its numbers.
        QCOMPARE(value(d, "CH2MAX"), QString::fromUtf8("1234,5µW/cm²"));
    }

    void unknownNameLeavesTheValueAlone()
    {
        QString v = "kept";
        // A name outside the list, and an empty name, return false and must not overwrite v.
        QVERIFY(!ReportValue(fixture::reportData(kvr), "Sensor3", v));
        QVERIFY(!ReportValue(fixture::reportData(kvr), "", v));
        QCOMPARE(v, QString("kept"));
    }

    void ninetyNamesAllDistinctWithoutLetterCase()
    {
        const QStringList names = ReportVariableNames();
        // Ninety names, and still ninety after lowering, so no two names differ only in letter
        // case.
        QCOMPARE(names.size(), 90);
        QSet<QString> lower;
        for (const QString& n : names) lower.insert(n.toLower());
        QCOMPARE(lower.size(), 90);
        const ReportData d = fixture::reportData(kvr);
        for (const QString& n : names) {
            QString v;
            // Every listed name, sent in upper case, must be answered; the name is printed on
            // failure.
            QVERIFY2(ReportValue(d, n.toUpper(), v), qPrintable(n));
        }
    }

    void timeSpanOfTheSumTable_data()
    {
        QTest::addColumn<bool>("hasRows");
        QTest::addColumn<QStringList>("firstLast"); // first date, first time, last date, last time
        QTest::addColumn<QString>("stime");
        QTest::addColumn<QString>("etime");
        QTest::addColumn<QString>("dtime");
        QTest::newRow("a day and an hour shows 25 hours, not 01:00:00")
            << true << QStringList{"14.12.2026", "10:00:00", "15.12.2026", "11:00:00"} << "14.12.2026 10:00:00"
            << "15.12.2026 11:00:00"
            << "25:00:00";
        QTest::newRow("a hundred hours")
            << true << QStringList{"01.01.2026", "00:00:00", "05.01.2026", "04:00:00"} << "01.01.2026 00:00:00"
            << "05.01.2026 04:00:00"
            << "100:00:00";
        QTest::newRow("minutes and seconds under the hours are kept")
            << true << QStringList{"14.12.2026", "10:00:00", "14.12.2026", "11:23:45"} << "14.12.2026 10:00:00"
            << "14.12.2026 11:23:45"
            << "01:23:45";
        // From 23:59:58 to 00:00:03 the next day is five seconds, so the date must be part of the
        // difference.
        QTest::newRow("seconds within a day")
            << true << QStringList{"14.12.2026", "23:59:58", "15.12.2026", "00:00:03"} << "14.12.2026 23:59:58"
            << "15.12.2026 00:00:03"
            << "00:00:05";
        QTest::newRow("one row") << true << QStringList{"14.12.2026", "10:00:00", "14.12.2026", "10:00:00"}
                                 << "14.12.2026 10:00:00"
                                 << "14.12.2026 10:00:00"
                                 << "00:00:00";
        QTest::newRow("no rows leaves all three empty") << false << QStringList{"", "", "", ""} << ""
                                                        << ""
                                                        << "";
        // The time holds a letter O in place of a zero.
        QTest::newRow("a first time that does not convert leaves all three empty")
            << true << QStringList{"14.12.2026", "1O:00:00", "15.12.2026", "11:00:00"} << ""
            << ""
            << "";
        QTest::newRow("a last date that does not convert leaves all three empty")
            << true << QStringList{"14.12.2026", "10:00:00", "", "11:00:00"} << ""
            << ""
            << "";
    }
    void timeSpanOfTheSumTable()
    {
        QFETCH(bool, hasRows);
        QFETCH(QStringList, firstLast);
        ReportData d = fixture::reportData(kvr);
        // Overrides the sum table's first and last rows built by the fixture; QTEST compares
        // against the data column of the same name.
        d.HasRows = hasRows;
        d.FirstDate = firstLast[0];
        d.FirstTime = firstLast[1];
        d.LastDate = firstLast[2];
        d.LastTime = firstLast[3];
        QTEST(value(d, "STIME"), "stime");
        QTEST(value(d, "ETIME"), "etime");
        QTEST(value(d, "DTIME"), "dtime");
    }

    void durationCutsToWholeSecondsAndKeepsItsSign()
    {
        // DurationText takes days: 59.999 seconds is cut to 59, not rounded up to a minute.
        QCOMPARE(DurationText(59.999 / 86400), QString("00:00:59"));
        // Minus one twenty-fourth of a day is minus one hour, with the sign in front.
        QCOMPARE(DurationText(-1.0 / 24), QString("-01:00:00"));
        // NaN gives an empty text.
        QCOMPARE(DurationText(std::nan("")), QString());
    }
};

QTEST_GUILESS_MAIN(TestReportValues)
#include "test_report_values.moc"
