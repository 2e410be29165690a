// The service tabs' lines: the identity lines as the device must receive them, the console's
// view of them, and the dose listing of the sum table.
#include <QtTest>

#include "core/runtime.h"
#include "device/servicelines.h"

using namespace kvr;

class TestServiceLines : public QObject {
    Q_OBJECT
private slots:
    void identityLinesCarryBuildNumberKeyValueAndToken()
    {
        IdentityFields f;
        f.Firmware = QStringLiteral("1.3.0815");
        f.BuildDate = EncodeDate(2024, 3, 5);
        f.Serial = 7;
        f.Client = QStringLiteral("Labor µ");
        f.TypeValue = QStringLiteral("739000XC");
        f.Notes = QStringLiteral("keine");
        // The date is written with '.' whatever the program's date separator is just now.
        const QChar saved = FormatSettings().DateSeparator;
        FormatSettings().DateSeparator = '/';
        const QStringList lines = IdentityLines(f, QStringLiteral("Zz"));
        FormatSettings().DateSeparator = saved;
        QCOMPARE(lines,
                 QStringList({
                     "SetHG\t0815\tBuildDate:\t05.03.2024\tZz\r\n",
                     "SetHG\t0815\tSerial:\t0007\tZz\r\n",
                     QStringLiteral("SetHG\t0815\tCustomer:\tLabor µ\tZz\r\n"),
                     "SetHG\t0815\tTyp:\t739000XC\tZz\r\n",
                     "SetHG\t0815\tNotes:\tkeine\tZz\r\n",
                 }));
    }

    void buildNumberIsWhatTheFirmwareTextHolds_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("build");
        QTest::newRow("a full firmware text") << "1.3.0815"
                                              << "0815";
        QTest::newRow("a longer one gives four characters") << "1.5.25431"
                                                            << "2543";
        QTest::newRow("six characters give two") << "1.3.08"
                                                 << "08";
        QTest::newRow("shorter than five gives none") << "1.3"
                                                      << "";
        QTest::newRow("no firmware read") << ""
                                          << "";
    }
    void buildNumberIsWhatTheFirmwareTextHolds()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, build);
        QCOMPARE(FirmwareBuild(firmware), build);
        IdentityFields f;
        f.Firmware = firmware;
        QVERIFY(IdentityLines(f, "Zz").constFirst().startsWith("SetHG\t" + build + "\tBuildDate:\t"));
    }

    void typeValueOfEachItem_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::newRow("KVR") << 0 << "739001";
        QTest::newRow("KVR Pro") << 1 << "739000";
        QTest::newRow("Corvan") << 2 << "739000XC";
        QTest::newRow("Mirdel") << 3 << "739000XM";
        QTest::newRow("frei takes the free text") << 4 << "Sonder 1";
        QTest::newRow("no selection has no value") << -1 << "";
        QTest::newRow("past the list has no value") << 5 << "";
    }
    void typeValueOfEachItem()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        QCOMPARE(IdentityTypeValue(index, QStringLiteral("Sonder 1")), value);
    }

    void textsThatWouldSplitALineAreNotSendable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("plain text") << "Labor; Halle µ" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("a TAB would start another field") << "a\tb" << false;
        QTest::newRow("a CR would end the line") << "a\rb" << false;
        QTest::newRow("an LF would end the line") << "a\n" << false;
    }
    void textsThatWouldSplitALineAreNotSendable()
    {
        QFETCH(QString, text);
        QFETCH(bool, sendable);
        QCOMPARE(IsIdentityTextSendable(text), sendable);
    }

    void consoleShowsOneLineAndNeverTheToken_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sent identity line") << "Txd: SetHG\t0815\tSerial:\t0007\tZz"
                                            << "Txd: SetHG\t0815\tSerial:\t0007\t**";
        QTest::newRow("repeated identity line") << "Txd Repeat: SetHG\t0815\tNotes:\tkeine\tZz"
                                                << "Txd Repeat: SetHG\t0815\tNotes:\tkeine\t**";
        QTest::newRow("other sent lines are shown whole") << "Txd: Info\tDevice\t"
                                                          << "Txd: Info\tDevice\t";
        QTest::newRow("a received SetHG text is not a sent one") << "SetHG\t0815\tZz"
                                                                 << "SetHG\t0815\tZz";
        QTest::newRow("a lone CR stays inside its line")
            << "Serial N.: 12\r34" << QStringLiteral("Serial N.: 12\u240D34");
        QTest::newRow("a lone LF stays inside its line") << "a\nb" << QStringLiteral("a\u240Ab");
    }
    void consoleShowsOneLineAndNeverTheToken()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(ConsoleLine(line), shown);
    }

    void doseListing_data()
    {
        QTest::addColumn<QStringList>("doses"); // column 5 of each row; rows are numbered from 1
        QTest::addColumn<QString>("listing");
        QTest::newRow("an empty table lists nothing") << QStringList() << "";
        QTest::newRow("dose never on lists nothing") << QStringList{"", ""} << "";
        QTest::newRow("a closed stretch names its first and last row")
            << QStringList{"", "1,0", "2,0", ""} << "Dose start: d2 t2 1,0\r\nDose end: d3 t3 2,0\r\n";
        QTest::newRow("a stretch open at the last row has no end")
            << QStringList{"1,0", "", "3,0", "4,0"}
            << "Dose start: d1 t1 1,0\r\nDose end: d1 t1 1,0\r\nDose start: d3 t3 3,0\r\n";
    }
    void doseListing()
    {
        QFETCH(QStringList, doses);
        QFETCH(QString, listing);
        TextTable RL;
        RL.SetColCount(8);
        for (int r = 1; r <= doses.size(); ++r)
            RL.AddRow(
                {QStringLiteral("d%1").arg(r), QStringLiteral("t%1").arg(r), "v", "v", doses[r - 1], "", "", ""});
        QCOMPARE(DoseListing(RL), listing);
    }
};

QTEST_GUILESS_MAIN(TestServiceLines)
#include "test_servicelines.moc"
