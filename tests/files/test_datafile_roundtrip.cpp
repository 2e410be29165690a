// A file saved, opened and saved again differs only where reading changes it: the Averaging
// and File name lines, "-" and empty cells now "0", blanks gone from a head type. Opened and
// saved once more it is byte-identical.
#include <QtTest>

#include "core/cp1252.h"
#include "core/runtime.h"
#include "device/recording.h"
#include "files/datafile_reader.h"
#include "files/datafile_writer.h"

using namespace kvr;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(KVR_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the bytes as the program does and saves them again under name.
QByteArray openAndSave(const QByteArray& bytes, const QString& name, const QString& averaging, QString* error)
{
    Device before;
    ResetSensorRecords(before);
    before.ZSeparator = ',';
    const DataFileLoad r = ReadDataFile(bytes, before, {});
    if (!r.Ok) {
        *error = r.Error;
        return {};
    }
    return BuildDataFile(name, DataFileSource{r.KVR, *r.RL, *r.MultiRL1, *r.MultiRL2, averaging});
}

QString noBlanks(QString s)
{
    return s.remove(' ');
}

// Why line a of the original may differ from line b of the copy; empty when it may not.
QString allowedDifference(const QString& a, const QString& b)
{
    for (const char* key : {"Averaging;", "File name;"})
        if (a.startsWith(QLatin1String(key)) && b.startsWith(QLatin1String(key))) return key;
    if ((a.startsWith("Sensor type;") || a.startsWith(";Date [")) && noBlanks(a) == noBlanks(b))
        return "head type without blanks";
    const QStringList ca = a.split(';'), cb = b.split(';');
    if (ca.size() != cb.size() || ca.size() < 3) return {};
    // A sample without its date or its time has neither.
    const bool noDateTime = ca[0].isEmpty() && (ca[1].isEmpty() || ca[2].isEmpty());
    for (int i = 0; i < ca.size(); ++i)
        if (ca[i] != cb[i] && !((ca[i].isEmpty() || ca[i] == "-") && cb[i] == "0")
            && !(noDateTime && (i == 1 || i == 2) && cb[i] == "0"))
            return {};
    return "cells now 0";
}

// Compares line by line; returns the first difference that is not allowed.
QString unexpectedDifference(const QByteArray& original, const QByteArray& copy)
{
    const QStringList a = FromCp1252(original).split("\r\n"), b = FromCp1252(copy).split("\r\n");
    if (a.size() != b.size()) return QStringLiteral("%1 lines, now %2").arg(a.size()).arg(b.size());
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && allowedDifference(a[i], b[i]).isEmpty())
            return QStringLiteral("line %1: \"%2\" became \"%3\"").arg(i + 1).arg(a[i], b[i]);
    return {};
}

// A recording as the device sends it: header line and data lines for heads of n1 and n2
// channels, taken into the tables as during a recording.
QByteArray recordedFile(int n1, int n2, bool doseOn, int samples)
{
    Device kvr;
    ResetSensorRecords(kvr);
    kvr.ZSeparator = ',';
    kvr.TextZeile = "KVR Radiometer";
    kvr.Typ = "739001";
    int n[2] = {n1, n2};
    Sensor* s[2] = {&kvr.Sensor1, &kvr.Sensor2};
    QString header;
    for (int i = 0; i < 2; ++i) {
        Sensor& x = *s[i];
        x.connected = x.ShowSum = true;
        x.NumberOfChannels = n[i];
        x.TypNumber[0] = QStringLiteral("T-%1").arg(i + 1);
        x.Messbereich[0] = "20 W/m2";
        for (int k = 1; k <= n[i] && n[i] > 1; ++k) {
            x.Wavelenght[k] = QStringLiteral("%1 nm").arg(300 + k);
            x.Messbereich[k] = "10 W/m2";
        }
        header += QStringLiteral("Sensor %1;Messwert ").arg(i + 1);
        for (int k = 1; k <= n[i] && n[i] > 1; ++k)
            header += QStringLiteral("C%1%2 [W/m2] [J/m2] ").arg(i + 1).arg(k);
        header += QString::fromUtf8("[W/m2] [J/m2] [\xb0"
                                    "C];")
                      .replace(QChar(0xFFFD), QChar(0xB0));
    }
    TextTable RL, M1, M2;
    for (TextTable* t : {&RL, &M1, &M2}) t->SetColCount(8);
    RecordingFlags flags;
    const RecordingTables tables{RL, M1, M2};
    if (!HandleRecordingHeader(header, kvr, flags, tables, {}).Taken) return {};
    DataLineInput in;
    in.CH1DoseOn = doseOn;
    in.CH2DoseOn = true;
    const TDateTime start = 46370 + EncodeTime(23, 59, 58, 0); // runs over midnight
    for (int j = 0; j < samples; ++j) {
        QString line;
        for (int i = 0; i < 2; ++i) {
            line += QStringLiteral("H%1;").arg(i + 1);
            for (int k = 1; k <= n[i] && n[i] > 1; ++k)
                line += QStringLiteral("%1.5;0.01;%2.25;0.5;%1.5;").arg(10 * k + j).arg(j);
            line += QStringLiteral("%1.75;0.0;%2.125;1.0;%1.75;%3.5;").arg(100 + j).arg(j).arg(20 + i);
        }
        in.Arrival = start + j / 86400.0;
        if (!HandleDataLine(line, kvr, flags, tables, in).Accepted) return {};
        in.StartTime = start;
    }
    return BuildDataFile("/data/recorded.csv", DataFileSource{kvr, RL, M1, M2, "1s"});
}

} // namespace

class TestDataFileRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void openedAndSavedTwiceIsStable_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<bool>("crlfLayout"); // compared line by line with the copy
        QByteArray r41 = fixture("recording_4plus1.csv");
        r41.replace("@FILE@", "/data/r41.csv");
        QTest::newRow("a saved four-plus-one recording") << r41 << true;
        QTest::newRow("hand-written: sensor 2 absent, dashes, a blank in the head type")
            << fixture("absent_sensor2.csv") << true;
        QTest::newRow("hand-written: one-channel heads, '.' decimals, LF line ends")
            << fixture("one_channel_dot_lf.csv") << false;
        for (int n1 = 1; n1 <= 4; ++n1)
            for (int n2 = 1; n2 <= 4; ++n2)
                QTest::addRow("recorded with %d and %d channels", n1, n2)
                    << recordedFile(n1, n2, n1 != n2, 3) << true;
    }

    void openedAndSavedTwiceIsStable()
    {
        QFETCH(QByteArray, original);
        QFETCH(bool, crlfLayout);
        QVERIFY(!original.isEmpty());
        QString error;
        const QByteArray once = openAndSave(original, "/data/copy.csv", "0.5s", &error);
        QVERIFY2(!once.isEmpty(), qPrintable(error));
        if (crlfLayout) {
            const QString diff = unexpectedDifference(original, once);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        const QByteArray twice = openAndSave(once, "/data/copy.csv", "0.5s", &error);
        QCOMPARE(twice, once);
    }

    void theLfFileSavesAsItsCrLfTwin()
    {
        QByteArray lf = fixture("one_channel_dot_lf.csv");
        const QByteArray crlf = QByteArray(lf).replace("\n", "\r\n");
        QString error;
        const QByteArray fromLf = openAndSave(lf, "/x.csv", "1s", &error);
        QVERIFY2(!fromLf.isEmpty(), qPrintable(error));
        QCOMPARE(fromLf, openAndSave(crlf, "/x.csv", "1s", &error));
        QVERIFY2(unexpectedDifference(crlf, fromLf).isEmpty(), qPrintable(unexpectedDifference(crlf, fromLf)));
        QVERIFY(fromLf.contains("\r\n;14.12.2026;10:00:02;2.0;0;0.005;0;22.75;23.5\r\n"));
    }
};

QTEST_APPLESS_MAIN(TestDataFileRoundTrip)
#include "test_datafile_roundtrip.moc"
