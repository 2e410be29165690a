// A recording taken line by line from the device's text and saved: the file must match the
// expected one line for line, byte for byte.
#include <QtTest>

#include "core/cp1252.h"
#include "core/runtime.h"
#include "device/recording.h"
#include "files/datafile_writer.h"

using namespace kvr;

namespace {

struct Recording {
    Device kvr;
    TextTable RL, M1, M2;
    RecordedHeads heads;
};

QStringList deviceLines()
{
    // The device link is one byte per character.
    QFile in(QStringLiteral(KVR_TEST_DATA "/recording_4plus1.lines"));
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(in.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The device and heads of the fixture, and the given header and data lines taken into the
// tables as the program takes them during a recording.
bool record(const QStringList& lines, Recording& rec)
{
    Device& kvr = rec.kvr;
    ResetSensorRecords(kvr);
    kvr.ZSeparator = '.'; // as after opening a file written with '.'
    kvr.TextZeile = "KVR Radiometer 2-Kanal USB";
    kvr.Firmware = "1.05 B123";
    kvr.Serialnumber = "D-0042";
    kvr.Typ = "739001";
    kvr.BuildDate = "01.02.2025";

    Sensor& s1 = kvr.Sensor1;
    s1.connected = s1.ShowSum = true;
    s1.NumberOfChannels = 4;
    s1.TypNumber[0] = "T-400";
    s1.Serialnumber = "S1-77";
    s1.CalibDate = "03.04.2025";
    s1.Wavelenght = {"250-700 nm", "315-400 nm", "280-315 nm", "200-280 nm", "400-700 nm"};
    s1.Messbereich = {"20 W/m2", "20 W/m2", "10 W/m2", "5 mW/cm2", QString::fromUtf8("200 µW/cm2")};

    Sensor& s2 = kvr.Sensor2;
    s2.connected = s2.ShowSum = true;
    s2.NumberOfChannels = 1;
    s2.TypNumber[0] = QString::fromUtf8("T–100");
    s2.Serialnumber = "S2-08";
    s2.CalibDate = "05.06.2025";
    s2.Wavelenght[0] = "300-3000 nm";
    s2.Messbereich[0] = "2000 W/m2";

    for (TextTable* t : {&rec.RL, &rec.M1, &rec.M2}) t->SetColCount(8);
    RecordingFlags flags;
    const RecordingTables tables{rec.RL, rec.M1, rec.M2, &rec.heads};
    if (lines.isEmpty() || !HandleRecordingHeader(lines[0], kvr, flags, tables, {}).Taken) return false;

    DataLineInput input;
    input.CH1DoseOn = true;
    input.CH2DoseOn = false;
    const TDateTime start = 46370 + EncodeTime(10, 20, 30, 0); // 14.12.2026
    for (int i = 1; i < lines.size(); ++i) {
        input.Arrival = start + (i - 1) / 86400.0;
        if (!HandleDataLine(lines[i], kvr, flags, tables, input).Accepted) return false;
        input.StartTime = start;
    }
    return true;
}

} // namespace

class TestRecordingFile : public QObject {
    Q_OBJECT
private slots:
    void fourPlusOneChannels()
    {
        const QStringList lines = deviceLines();
        QCOMPARE(lines.size(), 4);
        Recording rec;
        QVERIFY(record(lines, rec));
        Device& kvr = rec.kvr;
        TextTable &RL = rec.RL, &M1 = rec.M1, &M2 = rec.M2;

        QTemporaryDir dir;
        const QString path = dir.filePath("recording.csv");
        QString error;
        FormatSettings().DecimalSeparator = '.';
        // With the heads the recording kept, as the program saves it.
        QVERIFY2(SaveFile(path, {kvr, RL, M1, M2, "1s", &rec.heads}, &error), qPrintable(error));

        QFile got(path), want(QStringLiteral(KVR_TEST_DATA "/recording_4plus1.csv"));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(want.open(QIODevice::ReadOnly));
        const QByteArray gotBytes = got.readAll();
        QByteArray wantBytes = want.readAll();
        wantBytes.replace("@FILE@", ToCp1252(path));

        const QList<QByteArray> g = gotBytes.split('\n');
        const QList<QByteArray> w = wantBytes.split('\n');
        for (int i = 0; i < std::min(g.size(), w.size()); ++i)
            QVERIFY2(g[i] == w[i],
                     qPrintable(QStringLiteral("line %1: got \"%2\", want \"%3\"")
                                    .arg(i + 1)
                                    .arg(FromCp1252(g[i]), FromCp1252(w[i]))));
        QCOMPARE(g.size(), w.size());
        QCOMPARE(gotBytes, wantBytes);
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
    }

    // One byte of line noise, the unit separator, inside a value: every other cell stays in
    // its column, in the tables and in the saved file.
    void aUnitSeparatorInAValueMovesNoOtherCell()
    {
        QStringList lines = deviceLines();
        QCOMPARE(lines.size(), 4);
        QStringList noisy = lines;
        QVERIFY(noisy[2].contains(";10.50;"));
        noisy[2].replace(";10.50;",
                         ";10.5\x1f"
                         "0;");
        Recording clean, rec;
        QVERIFY(record(lines, clean));
        QVERIFY(record(noisy, rec));

        QCOMPARE(rec.M1.Cell(3, 2),
                 QStringLiteral("10,5\x1f"
                                "0"));
        for (TextTable* t : {&rec.RL, &rec.M1, &rec.M2}) {
            const TextTable& c = t == &rec.RL ? clean.RL : t == &rec.M1 ? clean.M1 : clean.M2;
            QCOMPARE(t->RowCount(), c.RowCount());
            for (int r = 1; r <= c.RowCount(); ++r)
                for (int col = 1; col <= c.ColCount(); ++col)
                    if (!(t == &rec.M1 && r == 2 && col == 3)) QCOMPARE(t->Cell(col, r), c.Cell(col, r));
        }

        const QByteArray want = BuildDataFile("x.csv", {clean.kvr, clean.RL, clean.M1, clean.M2, "1s"});
        const QByteArray got = BuildDataFile("x.csv", {rec.kvr, rec.RL, rec.M1, rec.M2, "1s"});
        const QList<QByteArray> w = want.split('\n'), g = got.split('\n');
        QCOMPARE(g.size(), w.size());
        int differing = 0;
        for (int i = 0; i < w.size(); ++i) {
            if (g[i] == w[i]) continue;
            ++differing;
            const QList<QByteArray> gc = g[i].split(';'), wc = w[i].split(';');
            QCOMPARE(gc.size(), wc.size());
            for (int k = 0; k < wc.size(); ++k)
                if (gc[k] != wc[k])
                    QCOMPARE(gc[k],
                             QByteArray("10,5\x1f"
                                        "0"));
        }
        QCOMPARE(differing, 1);
    }

    // A head that reports "not connected" after its rows is reset, the rows stay: the file
    // still names the head, its channels and units, exactly as a save before the loss.
    void aHeadLostAfterItsRowsIsSavedAsBeforeTheLoss_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::newRow("the four-channel head lost") << QList<int>{1};
        QTest::newRow("the one-channel head lost") << QList<int>{2};
        QTest::newRow("both heads lost") << QList<int>{1, 2};
    }
    void aHeadLostAfterItsRowsIsSavedAsBeforeTheLoss()
    {
        QFETCH(QList<int>, lost);
        Recording rec;
        QVERIFY(record(deviceLines(), rec));
        const QByteArray want = BuildDataFile("x.csv", {rec.kvr, rec.RL, rec.M1, rec.M2, "1s", &rec.heads});
        QVERIFY(want.contains("[CH1 Info]") && want.contains("[CH2 Info]"));
        for (int s : lost) ResetSensor(s == 1 ? rec.kvr.Sensor1 : rec.kvr.Sensor2);
        const QByteArray got = BuildDataFile("x.csv", {rec.kvr, rec.RL, rec.M1, rec.M2, "1s", &rec.heads});
        const QList<QByteArray> w = want.split('\n'), g = got.split('\n');
        for (int i = 0; i < std::min(g.size(), w.size()); ++i)
            QVERIFY2(g[i] == w[i],
                     qPrintable(QStringLiteral("line %1: got \"%2\", want \"%3\"")
                                    .arg(i + 1)
                                    .arg(FromCp1252(g[i]), FromCp1252(w[i]))));
        QCOMPARE(got, want);
    }
};

QTEST_GUILESS_MAIN(TestRecordingFile)
#include "test_recording_file.moc"
