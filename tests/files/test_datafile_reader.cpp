// Reading a data file back into records and tables, and the faults of the plain reading:
// LF line ends, refused files, rows that must stay aligned across the three tables.
#include <QtTest>

#include "core/cp1252.h"
#include "core/runtime.h"
#include "files/datafile_open.h"
#include "files/datafile_reader.h"
#include "files/datafile_writer.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kvr;

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KVR_TEST_DATA "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Device blankDevice()
{
    Device d;
    ResetSensorRecords(d);
    d.ZSeparator = ',';
    return d;
}

DataFileLoad read(const QByteArray& bytes, const Device& before = blankDevice(), bool addChannels = false)
{
    return ReadDataFile(bytes, before, DataFileOptions{addChannels});
}

QStringList rows(const TextTable& t)
{
    QStringList out;
    for (int r = 1; r <= t.RowCount(); ++r) out << t.Row(r).join('|');
    return out;
}

QString lastRow(const TextTable& t)
{
    return t.Row(t.RowCount()).join('|');
}

QByteArray withLineEnds(QByteArray crlf, const QByteArray& eol)
{
    return crlf.replace("\r\n", eol);
}

// A small file in the writer's layout; cells given as the lines after the column header.
QByteArray smallFile(int n1, int n2, const QList<QByteArray>& dataLines, const QByteArray& channelCount = {})
{
    QByteArray f = "KVR data file\r\nwww.example.com\r\n\r\n[KVR Info]\r\nID\r\nDecimal separator;, [comma]\r\n";
    auto sensor = [&](int s, int n) {
        f += "\r\n[CH" + QByteArray::number(s) + " Info]\r\nSensor type;" + QByteArray::number(n) + "fach, H"
            + QByteArray::number(s) + ", KVR-Digital Sensor\r\nMeasuring range;20 W/m2\r\n";
        if (n > 1 || !channelCount.isEmpty())
            f += "Number of Channels;" + (channelCount.isEmpty() ? " " + QByteArray::number(n) : channelCount)
                + "\r\n";
        for (int k = 1; k <= n && n > 1; ++k)
            f += "-Channel " + QByteArray::number(k) + "-;C" + QByteArray::number(s) + QByteArray::number(k)
                + "\r\nMeasuring range;10 u" + QByteArray::number(k) + "\r\n";
    };
    sensor(1, n1);
    if (n2) sensor(2, n2);
    f += "\r\n\r\n***File open***;;\r\n****Measurements****\r\n;Date [DD.MM.YYYY]; Time [HH:MM:SS];";
    const int k1 = n1 > 1 ? n1 + 1 : 1, k2 = n2 > 1 ? n2 + 1 : 1;
    for (int i = 0; i < 2 * (k1 + k2); ++i) f += "T [u" + QByteArray::number(i) + "];";
    f += "Temp. CH1 [\xb0"
         "C];Temp. CH2 [\xb0"
         "C]\r\n";
    for (const QByteArray& l : dataLines) f += l + "\r\n";
    f += "\r\n***File closed***;;\r\n";
    return f;
}

// Bytes of a literal, zero bytes included.
template <std::size_t N>
QByteArray bytesOf(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// The ways the rows of a file are read: split in memory, line by line through the delimited
// reader (a quote in the rows sends them there), and from disk a block at a time (a file of
// more than 4 MiB).
const QStringList kReadWays = {"in memory", "line by line", "from disk"};

// A one-plus-one recording with `lines` after its first whole row, then the row at 10:00:01,
// then `tail`; with `eol` as every line end. From disk, filler rows stand between the first
// row and `lines` to make the file large enough to be read in blocks; filler tells how many.
DataFileLoad readRowsWith(const QByteArray& lines, const QByteArray& tail, const QByteArray& eol,
                          const QString& way, int& filler)
{
    const QByteArray head = smallFile(1, 1, {});
    QByteArray file = head.left(head.indexOf("\r\n***File closed")) + "\r\n";
    file += way == "line by line" ? ";01.01.2025;10:00:00;\"1\";2;3;4;5;6\r\n"
                                  : ";01.01.2025;10:00:00;1;2;3;4;5;6\r\n";
    filler = way == "from disk" ? 130000 : 0;
    file += QByteArray(";01.01.2025;10:00:00;9;9;9;9;9;9\r\n").repeated(filler);
    file += lines + ";01.01.2025;10:00:01;2;2;3;4;5;6\r\n" + tail;
    file = withLineEnds(file, eol);
    if (way != "from disk") return read(file);
    QTemporaryDir dir;
    QFile f(dir.filePath("rows.csv"));
    DataFileLoad notLarge;
    notLarge.Error = "the test file was not written, or is too small to be read in blocks";
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) return notLarge;
    f.close();
    if (f.size() <= 4 * 1024 * 1024) return notLarge;
    return LoadDataFile(f.fileName(), blankDevice(), {});
}

} // namespace

class TestDataFileReader : public QObject {
    Q_OBJECT
private slots:
    void textHelpers_data()
    {
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("after the first semicolon") << "DeleteToSemicolon"
                                                   << "a;b;c"
                                                   << "b;c";
        QTest::newRow("no semicolon keeps all") << "DeleteToSemicolon"
                                                << "abc"
                                                << "abc";
        QTest::newRow("after the first blank") << "DeleteToBlank"
                                               << "20 W/m2 x"
                                               << "W/m2 x";
        QTest::newRow("no blank keeps all") << "DeleteToBlank"
                                            << "W/m2"
                                            << "W/m2";
        QTest::newRow("after the first comma") << "DeleteToComma"
                                               << "a,b,c"
                                               << "b,c";
        QTest::newRow("before the first semicolon") << "TextBeforeSemicolon"
                                                    << "k;v;w"
                                                    << "k";
        QTest::newRow("no semicolon, nothing before") << "TextBeforeSemicolon"
                                                      << "kv"
                                                      << "";
        QTest::newRow("before the first comma") << "TextBeforeComma"
                                                << "a,b"
                                                << "a";
        QTest::newRow("no comma, nothing before") << "TextBeforeComma"
                                                  << "ab"
                                                  << "";
        QTest::newRow("text in brackets") << "TextInBrackets"
                                          << "CH1: A [W/m2] [x]"
                                          << "W/m2";
        QTest::newRow("no opening bracket: before the closing one") << "TextInBrackets"
                                                                    << "W/m2]"
                                                                    << "W/m2";
        QTest::newRow("no closing bracket: empty") << "TextInBrackets"
                                                   << "[W/m2"
                                                   << "";
        QTest::newRow("closing before opening: empty") << "TextInBrackets"
                                                       << "a]b[c]"
                                                       << "";
        QTest::newRow("empty brackets") << "TextInBrackets"
                                        << "CH2:  []"
                                        << "";
    }

    void textHelpers()
    {
        QFETCH(QString, fn);
        QFETCH(QString, in);
        QFETCH(QString, out);
        const QString got = fn == "DeleteToSemicolon" ? DeleteToSemicolon(in)
            : fn == "DeleteToBlank"                   ? DeleteToBlank(in)
            : fn == "DeleteToComma"                   ? DeleteToComma(in)
            : fn == "TextBeforeSemicolon"             ? TextBeforeSemicolon(in)
            : fn == "TextBeforeComma"                 ? TextBeforeComma(in)
                                                      : TextInBrackets(in);
        QCOMPARE(got, out);
    }

    void aSavedFourPlusOneRecordingReadsBack()
    {
        QByteArray bytes = fixture("recording_4plus1.csv");
        bytes.replace("@FILE@", "/tmp/r.csv");
        const DataFileLoad r = read(bytes);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY(r.HeaderFound);
        QCOMPARE(r.K, (std::array<int, 2>{5, 1}));
        QCOMPARE(r.CH1_TEMP_COLUMN, 15);
        QCOMPARE(r.CH2_TEMP_COLUMN, 16);

        const Device& d = r.KVR;
        QCOMPARE(d.TextZeile, QStringLiteral("KVR Radiometer 2-Kanal USB"));
        QCOMPARE(d.Typ, QStringLiteral("739001"));
        QCOMPARE(d.Firmware, QStringLiteral("1.05 B123"));
        QCOMPARE(d.Averaging, QStringLiteral("1s"));
        QCOMPARE(d.ZSeparator, QChar(','));
        QCOMPARE(r.DecimalSeparator, std::optional<QChar>(','));
        QVERIFY(d.Sensor1.connected && d.Sensor2.connected);
        QCOMPARE(d.Sensor1.NumberOfChannels, 4);
        QCOMPARE(d.Sensor1.SensorTyp[0], QStringLiteral("UV4"));
        QCOMPARE(d.Sensor1.TypNumber[0], QStringLiteral("T-400"));
        QCOMPARE(d.Sensor1.TypNumber[2], QStringLiteral("UVB"));
        QCOMPARE(d.Sensor1.SensorTyp[4], QStringLiteral("VIS"));
        QCOMPARE(d.Sensor1.Wavelenght[3], QStringLiteral("200-280 nm"));
        QCOMPARE(d.Sensor1.Messbereich[4], QString::fromUtf8("200 µW/cm2"));
        QCOMPARE(d.Sensor1.Einheit, (StrArr{"W/m2", "W/m2", "W/m2", "mW/cm2", QString::fromUtf8("µW/cm2")}));
        QCOMPARE(d.Sensor1.DosisEinheit[3], QStringLiteral("mJ/cm2"));
        QCOMPARE(d.Sensor2.TypNumber[0], QString::fromUtf8("T–100"));
        QCOMPARE(d.Sensor2.Einheit[0], QStringLiteral("W/m2"));
        QVERIFY(d.Sensor1.ShowSum && d.Sensor2.ShowSum);

        QCOMPARE(r.RL->ColumnName(3), QStringLiteral("UV4"));
        QCOMPARE(r.RL->ColumnName(8), QStringLiteral("Temp. Pyro"));
        QCOMPARE(r.MultiRL1->ColumnName(6), QStringLiteral("UVB Irradiance"));
        QCOMPARE(r.MultiRL1->ColumnName(14), QStringLiteral("VIS Offset"));
        QCOMPARE(rows(*r.RL),
                 (QStringList{"14.12.2026|10:20:30|100,0|5,000|0,00|0|23,4|24",
                              "14.12.2026|10:20:31|101,0|5,125|1,50|0|23,45|24,25",
                              "14.12.2026|10:20:32|102,0|5,250|3,00|0|23,5|10"}));
        QCOMPARE(r.MultiRL1->Row(2),
                 (QStringList{"14.12.2026", "10:20:31", "10,50", "0,250", "0", "20,50", "0,500", "0", "30,50",
                              "0,750", "0", "40,50", "1,000", "0"}));
        // A one-channel head's table holds date and time and nothing else.
        QCOMPARE(r.MultiRL2->ColCount(), 5);
        QCOMPARE(r.MultiRL2->Row(3), (QStringList{"14.12.2026", "10:20:32", "", "", ""}));

        QCOMPARE(r.ChannelTabs[0], std::optional<bool>(true));
        QCOMPARE(r.ChannelTabs[1], std::optional<bool>(false));
        QCOMPARE(r.SetupChannels, (std::array<int, 2>{4, 0}));
        QVERIFY(!r.AddChannelsEnabled); // 4 + 1 channels
        QCOMPARE(r.LiveRowVisible, (std::array<bool, 2>{true, true}));
        QCOMPARE(r.LiveLabel, (std::array<QString, 2>{"UV4", "Pyro"}));
        QCOMPARE(r.SensorTableVisible, (std::array<bool, 2>{true, false}));
    }

    void lineEndsDoNotChangeWhatIsRead_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF and LF mixed") << QByteArray("mixed");
    }

    void lineEndsDoNotChangeWhatIsRead()
    {
        QFETCH(QByteArray, eol);
        QByteArray crlf = fixture("recording_4plus1.csv");
        crlf.replace("@FILE@", "/tmp/r.csv");
        QByteArray other;
        if (eol == "mixed") {
            const QList<QByteArray> lines = crlf.split('\n');
            for (int i = 0; i < lines.size(); ++i)
                other += (i % 2 ? lines[i] : lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0))
                    + (i + 1 < lines.size() ? "\n" : "");
        } else {
            other = withLineEnds(crlf, eol);
        }
        const DataFileLoad want = read(crlf), got = read(other);
        QVERIFY(got.Ok);
        QCOMPARE(rows(*got.RL), rows(*want.RL));
        QCOMPARE(rows(*got.MultiRL1), rows(*want.MultiRL1));
        QCOMPARE(rows(*got.MultiRL2), rows(*want.MultiRL2));
        QCOMPARE(got.KVR.Sensor1.Einheit, want.KVR.Sensor1.Einheit);
        QCOMPARE(got.KVR.Sensor2.DosisEinheit, want.KVR.Sensor2.DosisEinheit);
        QCOMPARE(got.RL->RowCount(), 3);
    }

    void aRefusedFileSaysWhyAndKeepsNothing_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("zero channels") << QByteArray(" 0");
        QTest::newRow("five channels") << QByteArray(" 5");
        QTest::newRow("a huge count") << QByteArray(" 99999999999");
        QTest::newRow("not a number") << QByteArray(" four");
        QTest::newRow("a negative count") << QByteArray(" -2");
        QTest::newRow("a trailing word") << QByteArray(" 2 x");
        QTest::newRow("blanks only") << QByteArray("   ");
    }

    void aRefusedFileSaysWhyAndKeepsNothing()
    {
        QFETCH(QByteArray, count);
        const QByteArray f = smallFile(2, 1, {";01.01.2025;10:00:00;1;2;3;4;5;6;7;8;9;10"}, count);
        Device before = blankDevice();
        before.Typ = "kept";
        const DataFileLoad r = read(f, before);
        QVERIFY(!r.Ok);
        QVERIFY(!r.Error.isEmpty());
        // Quoted as it stands in the file, blanks and all.
        QVERIFY2(r.Error.contains('"' + QString::fromLatin1(count) + '"'), qPrintable(r.Error));
    }

    void aRefusedChannelCountIsQuotedAsItStands_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a blank after the count") << QByteArray("Number of Channels; 2 ") << "\" 2 \"";
        QTest::newRow("semicolons inside the value") << QByteArray("Number of Channels;2;x") << "\"2;x\"";
        QTest::newRow("a huge value shows only its start")
            << "Number of Channels;" + QByteArray(50000, '7') << '"' + QString(40, '7') + "...\"";
    }

    void aRefusedChannelCountIsQuotedAsItStands()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        QByteArray f = smallFile(2, 1, {";01.01.2025;10:00:00;1;2;3;4;5;6;7;8;9;10"});
        f.replace("Number of Channels; 2", line);
        const DataFileLoad r = read(f);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.startsWith(shown + " is not a channel count from 1 to 4"), qPrintable(r.Error));
    }

    // The CR of a CR LF line end is no part of the last column: a quoted last column loses
    // both its quotes whatever the line end, in a small file read whole and in a large one
    // read from disk (which takes another way through its rows).
    void aQuotedLastColumnLosesBothQuotes_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("large");
        for (const char* eol : {"\r\n", "\n", "mixed"})
            for (bool quoted : {true, false})
                for (bool large : {false, true})
                    QTest::addRow("%s, %s last column, %s file",
                                  eol == QByteArray("\r\n")     ? "CR LF"
                                      : eol == QByteArray("\n") ? "LF"
                                                                : "mixed",
                                  quoted ? "quoted" : "plain", large ? "large" : "small")
                        << QByteArray(eol) << quoted << large;
    }

    void aQuotedLastColumnLosesBothQuotes()
    {
        QFETCH(QByteArray, eol);
        QFETCH(bool, quoted);
        QFETCH(bool, large);
        const QByteArray q = quoted ? QByteArray("\"") : QByteArray();
        QByteArray head = smallFile(1, 1, {});
        head = head.left(head.indexOf("\r\n***File closed")) + "\r\n";
        QByteArray body;
        const int rows = large ? 120000 : 3;
        for (int i = 0; i < rows; ++i)
            body += ";01.01.2025;10:00:00;" + q + "1,5" + q + ";2;3;4;21,5;" + q + "22,25" + q
                + (eol == "mixed" ? QByteArray(i % 2 ? "\n" : "\r\n") : eol);
        // The last row also without any line end.
        body += ";01.01.2025;10:00:01;1,5;2;3;4;21,5;" + q + "22,25" + q;
        QByteArray file = head + body;
        if (eol != "mixed") file.replace("\r\n", eol);

        DataFileLoad r;
        QTemporaryDir dir;
        if (large) {
            QFile f(dir.filePath("quoted.csv"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
            f.close();
            QVERIFY(f.size() > 4 * 1024 * 1024);
            r = LoadDataFile(f.fileName(), blankDevice(), {});
        } else {
            r = read(file);
        }
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.RL->RowCount(), rows + 1);
        for (int row = 1; row <= r.RL->RowCount(); ++row) {
            QCOMPARE(r.RL->Cell(3, row), QStringLiteral("1,5"));
            QCOMPARE(r.RL->Cell(7, row), QStringLiteral("21,5"));
            QCOMPARE(r.RL->Cell(8, row), QStringLiteral("22,25"));
        }
    }

    // A zero byte is no end of the data: the rows after it are read, in a small file and in
    // a large one; a row with one in its date or time is a row, its cells as they stand (the
    // dose leaves it out and Open says so).
    void aZeroByteEndsNothing_data()
    {
        QTest::addColumn<QByteArray>("zero"); // put after the second row's line end
        QTest::addColumn<int>("rowsAfter");   // rows expected after the first two
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("third"); // date and time of row 3 when zero holds a row
        for (bool large : {false, true}) {
            const char* size = large ? "large file" : "small file";
            QTest::addRow("a line of a zero byte alone, %s", size)
                << QByteArray("\0\r\n", 3) << 3 << large << QString();
            QTest::addRow("zero bytes at the end of the file, %s", size)
                << QByteArray() << 3 << large << QString();
            QTest::addRow("a zero byte inside a row's date, %s", size)
                << QByteArrayLiteral(";15.0\0001.2025;10:00:00;9;2;3;4;5;6\r\n") << 4 << large
                << QString::fromLatin1(QByteArrayLiteral("15.0\0001.2025|10:00:00"));
            QTest::addRow("a zero byte inside a row's time, %s", size)
                << QByteArrayLiteral(";15.01.2025;10:\0000:00;9;2;3;4;5;6\r\n") << 4 << large
                << QString::fromLatin1(QByteArrayLiteral("15.01.2025|10:\0000:00"));
        }
    }

    void aZeroByteEndsNothing()
    {
        QFETCH(QByteArray, zero);
        QFETCH(int, rowsAfter);
        QFETCH(bool, large);
        QFETCH(QString, third);
        QByteArray head = smallFile(1, 1, {});
        head = head.left(head.indexOf("\r\n***File closed")) + "\r\n";
        auto row = [](int i) { return ";01.01.2025;10:00:00;" + QByteArray::number(i) + ";2;3;4;5;6\r\n"; };
        QByteArray file = head + row(1) + row(2) + zero;
        const int filler = large ? 150000 : 0;
        for (int i = 0; i < filler; ++i) file += row(100 + i);
        const int held = third.isEmpty() ? 0 : 1;
        for (int i = 3; i < 3 + rowsAfter - held; ++i) file += row(i);
        if (zero.isEmpty()) file += QByteArray(5000, '\0');

        DataFileLoad r;
        QTemporaryDir dir;
        if (large) {
            QFile f(dir.filePath("zero.csv"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
            f.close();
            QVERIFY(f.size() > 4 * 1024 * 1024);
            r = LoadDataFile(f.fileName(), blankDevice(), {});
        } else {
            r = read(file);
        }
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.RL->RowCount(), 2 + filler + rowsAfter);
        QCOMPARE(r.RL->Cell(3, r.RL->RowCount()), QString::number(2 + rowsAfter - held));
        if (held) {
            QCOMPARE(r.RL->Cell(1, 3) + '|' + r.RL->Cell(2, 3), third);
            QCOMPARE(r.RL->Cell(3, 3), QStringLiteral("9"));
        }
    }

    // What is not a recording in the format is refused with the reason, whether it is read
    // whole or, large, from its start; what is one, however near a limit, is read (reason
    // empty).
    void onlyAFileThatIsNoRecordingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray good = fixture("recording_4plus1.csv");
        good.replace("@FILE@", "/tmp/r.csv");
        const QString noTitles = "it has no line of column titles";
        const QString tooLong = "is longer than 65536 bytes";
        const QString cut = "The file is cut short: it ends inside its line of column titles";

        QByteArray random;
        quint32 x = 12345;
        for (int i = 0; i < 300000; ++i) {
            x = x * 1103515245u + 12345u;
            random += char(x >> 24);
        }
        QTest::newRow("random bytes") << random << noTitles;
        QTest::newRow("random bytes in short lines")
            << QByteArray(random).replace('\0', '\n').left(50000) << noTitles;
        QTest::newRow("an empty file") << QByteArray() << "The file is empty.";
        QByteArray utf16 = "\xff\xfe";
        for (char c : good) utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("the recording in UTF-16") << utf16 << noTitles;
        QTest::newRow("the recording with CR line ends") << QByteArray(good).replace("\r\n", "\r") << noTitles;
        QTest::newRow("the recording cut short in its header")
            << good.left(good.indexOf("[CH2 Info]")) << noTitles;
        const qsizetype titles = good.indexOf(";Date [DD.MM.YYYY]");
        const qsizetype titlesEnd = good.indexOf("\r\n", titles);
        QTest::newRow("the recording cut in its first column title") << good.left(titles + 5) << cut;
        QTest::newRow("the recording cut after the semicolon that begins its titles")
            << good.left(titles + 1) << cut;
        QTest::newRow("the recording cut right after its date title")
            << good.left(titles + int(strlen(";Date [DD.MM.YYYY]"))) << cut;
        QTest::newRow("the recording cut right after a later title")
            << good.left(good.indexOf(";CH1: UVB [W/m2]", titles)) << cut;
        QTest::newRow("the recording cut in a later title")
            << good.left(good.indexOf("UVB [W", titles) + 5) << cut;
        QTest::newRow("the recording cut right after its last title") << good.left(titlesEnd) << cut;
        QTest::newRow("the recording cut between the CR and LF of its titles") << good.left(titlesEnd + 1) << cut;
        QTest::newRow("the recording with LF line ends cut after its last title")
            << withLineEnds(good.left(titlesEnd), "\n") << cut;
        // A recording stopped before its first sample is saved so, and opens empty.
        QTest::newRow("whole titles and no rows are an empty recording") << good.left(titlesEnd + 2) << QString();
        TextTable none[3];
        for (TextTable& t : none) t.SetColCount(8);
        Device two = blankDevice();
        two.Sensor1.connected = two.Sensor2.connected = true;
        QTest::newRow("the program's own file of no rows is an empty recording")
            << BuildDataFile("/tmp/e.csv", {two, none[0], none[1], none[2], "1s"}) << QString();
        QTest::newRow("a megabyte of zero bytes") << QByteArray(1 << 20, '\0') << tooLong;
        QTest::newRow("one long line without a line end") << QByteArray(6 << 20, 'a') << tooLong;
        QByteArray late;
        while (late.size() <= kMaxHeaderBytes) late += QByteArray(1000, 'p') + "\r\n";
        QTest::newRow("the column titles beyond the longest header part")
            << late + good << "does not begin within";
        auto lineOf = [](const QByteArray& bytes, qsizetype at) {
            return QString::number(bytes.left(at).count('\n') + 1);
        };
        QByteArray longRow = good;
        const qsizetype rowAt = longRow.indexOf("\r\n;14.12.2026") + 2;
        longRow.insert(rowAt, ";1;" + QByteArray(100000, '2') + "\r\n");
        QTest::newRow("a row longer than any line of a recording")
            << longRow << "Line " + lineOf(longRow, rowAt) + " " + tooLong;
        QByteArray manyLong;
        for (int i = 0; i < 80; ++i) manyLong += ";01.01.2025;10:00:00;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16\r\n";
        manyLong = good + manyLong.repeated(1000);
        const qsizetype lastAt = manyLong.size();
        manyLong += ";1;" + QByteArray(70000, '3') + "\r\n";
        QTest::newRow("a long row near the end of a large file")
            << manyLong << "Line " + lineOf(manyLong, lastAt) + " " + tooLong;

        // The longest line allowed is read, in the header block and among the rows, whatever
        // its line end and whichever way the rows are split; one byte more is refused.
        const qsizetype afterTitle = good.indexOf("\r\n") + 2;
        const qsizetype firstRow = titlesEnd + 2;
        for (const qsizetype n : {kMaxLineBytes, kMaxLineBytes + 1}) {
            const char* size = n == kMaxLineBytes ? "of the longest length" : "one byte longer";
            const QString want = n == kMaxLineBytes ? QString() : "Line 2 " + tooLong;
            QByteArray header = good;
            header.insert(afterTitle, QByteArray(n, 'h') + "\r\n");
            QTest::addRow("a header line %s, CR LF", size) << header << want;
            QTest::addRow("a header line %s, LF", size) << withLineEnds(header, "\n") << want;
            QByteArray row = good;
            row.insert(firstRow, ";1;" + QByteArray(n - 3, '2') + "\r\n");
            const QString rowWant = want.isEmpty() ? want : "Line " + lineOf(row, firstRow) + " " + tooLong;
            QTest::addRow("a row %s, CR LF", size) << row << rowWant;
            QTest::addRow("a row %s, LF", size) << withLineEnds(row, "\n") << rowWant;
            QTest::addRow("a row %s among quoted ones", size) << row + "\"x\";\r\n" << rowWant;
            QByteArray large = manyLong.left(lastAt);
            large += ";1;" + QByteArray(n - 3, '3') + "\r\n";
            QTest::addRow("a row %s near the end of a large file", size)
                << large << (want.isEmpty() ? want : "Line " + lineOf(large, lastAt) + " " + tooLong);
        }
    }

    void onlyAFileThatIsNoRecordingIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const DataFileLoad inMemory = read(bytes);
        if (reason.isEmpty()) {
            QVERIFY2(inMemory.Ok, qPrintable(inMemory.Error));
            QVERIFY(inMemory.HeaderFound);
        } else {
            QVERIFY(!inMemory.Ok);
            QVERIFY2(inMemory.Error.contains(reason), qPrintable(inMemory.Error));
        }

        QTemporaryDir dir;
        QFile f(dir.filePath("no recording.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const DataFileLoad fromDisk = LoadDataFile(f.fileName(), blankDevice(), {});
        QCOMPARE(fromDisk.Ok, inMemory.Ok);
        QCOMPARE(fromDisk.Error, inMemory.Error);
        if (inMemory.Ok) QCOMPARE(rows(*fromDisk.RL), rows(*inMemory.RL));
    }

    // Opening a FIFO would wait for a writer, and a device would never end: only a regular
    // file is opened. A hang here would show as the test's timeout.
    void onlyARegularFileIsOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a FIFO") << "link";
        QTest::newRow("a device") << "device";
        QTest::newRow("a folder") << "folder";
    }

    void onlyARegularFileIsOpened()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.csv");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString path = fifo;
        if (kind == "link") {
            path = dir.filePath("link.csv");
            QVERIFY(QFile::link(fifo, path));
        } else if (kind == "device") {
            path = QStringLiteral("/dev/zero");
        } else if (kind == "folder") {
            path = dir.path();
        }
        const DataFileLoad r = LoadDataFile(path, blankDevice(), {});
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(kind == "folder" ? "folder" : "not a regular file"), qPrintable(r.Error));
    }

    // Refused before a byte is read when the load would need more memory than there is.
    void aFileLargerThanTheMemoryItNeedsIsRefused()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("r.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray good = fixture("recording_4plus1.csv");
        f.write(good);
        f.close();
        DataFileOptions options;
        options.AvailableMemory = good.size() * kMemoryPerFileByte - 1;
        const DataFileLoad r = LoadDataFile(f.fileName(), blankDevice(), options);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains("too large for the memory"), qPrintable(r.Error));
        options.AvailableMemory = good.size() * kMemoryPerFileByte;
        QVERIFY(LoadDataFile(f.fileName(), blankDevice(), options).Ok);
        // The machine's own figure is there to compare against on Linux.
        QVERIFY(AvailableMemoryBytes() > 0);
    }

    void channelCountsWithLeadingBlanksAreRead()
    {
        const DataFileLoad r = read(smallFile(3, 1, {}, "   3"));
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.KVR.Sensor1.NumberOfChannels, 3);
    }

    // Read from disk, a file is lent to the reader when its sentinels fit into its last page
    // and copied otherwise; both give the same tables, up to the page's last byte.
    void filesOfEverySizeAroundAPageReadAlike_data()
    {
        QTest::addColumn<int>("slack"); // bytes from the end of the file to a page boundary
        for (int slack : {0, 1, 2, 3, 100}) QTest::addRow("%d bytes short of a page", slack) << slack;
    }

    void filesOfEverySizeAroundAPageReadAlike()
    {
        QFETCH(int, slack);
        const QByteArray base = smallFile(
            2, 1, {";01.01.2025;10:00:00;1;2;3;4;5;6;7;8;9;10", ";01.01.2025;10:00:01;1;2;3;4;5;6;7;8;9;10"});
        const qint64 page = sysconf(_SC_PAGESIZE);
        QByteArray bytes = base;
        while ((bytes.size() + slack) % page != 0) bytes += 'x';
        // The padding sits on the last line, which is no sample; the last data byte is right
        // before the sentinels.
        QTemporaryDir dir;
        QFile f(dir.filePath("sized.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const DataFileLoad fromDisk = LoadDataFile(f.fileName(), blankDevice(), {});
        const DataFileLoad inMemory = read(bytes);
        QVERIFY2(fromDisk.Ok, qPrintable(fromDisk.Error));
        QCOMPARE(rows(*fromDisk.RL), rows(*inMemory.RL));
        QCOMPARE(rows(*fromDisk.MultiRL1), rows(*inMemory.MultiRL1));
        QCOMPARE(fromDisk.RL->RowCount(), 2);
        // The file itself is never written to.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void aFileThatCannotBeOpenedIsRefused()
    {
        const DataFileLoad r = LoadDataFile(QStringLiteral("/nonexistent/x.csv"), blankDevice(), {});
        QVERIFY(!r.Ok);
        QVERIFY(!r.Error.isEmpty());
    }

    void rowsStayAlignedAndAreCleanedWhileBuilt()
    {
        // Two two-channel heads: columns 3..5 CH1 (c1, c2, head), 6..8 CH2, 9..11 dose CH1,
        // 12..14 dose CH2, 15 and 16 the temperatures.
        const QByteArray f =
            smallFile(2, 2,
                      {
                          ";01.01.2025;10:00:00;1;2;3;4;5;6;7;8;9;10;11;12;13;14",
                          ";;;;;;;;;;;;;;;;",                              // empty everywhere: left out
                          ";;;9;;;;;;;;;;;;;",                             // a channel value only: kept
                          ";01.01.2025;;-;2;3;4;5;6;7;8;9;10;11;12;13;14", // no time: date and time "0"
                          ";01.01.2025;10:00:03;1;2;-;4;5;6;7;8;9;10;11;12;13",
                          "x;01.01.2025;10:00:04;1;2;3;4;5;6;7;8;9;10;11;12;13;14", // column 0 set: skipped
                          ";01.01.2025",                                            // two columns: skipped
                          ";Date [DD.MM.YYYY];again",                               // a repeated header: skipped
                      });
        const DataFileLoad r = read(f, blankDevice(), true);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(rows(*r.RL),
                 (QStringList{"01.01.2025|10:00:00|3|6|9|12|13|14", "0|0|0|0|0|0|0|0", "0|0|3|6|9|12|13|14",
                              "01.01.2025|10:00:03|0|6|9|12|13|0"}));
        QCOMPARE(rows(*r.MultiRL1),
                 (QStringList{"01.01.2025|10:00:00|1|7|0|2|8|0", "0|0|9|0|0|0|0|0", "01.01.2025|0|0|7|0|2|8|0",
                              "01.01.2025|10:00:03|1|7|0|2|8|0"}));
        QCOMPARE(rows(*r.MultiRL2),
                 (QStringList{"01.01.2025|10:00:00|4|10|0|5|11|0", "0|0|0|0|0|0|0|0", "01.01.2025|0|4|10|0|5|11|0",
                              "01.01.2025|10:00:03|4|10|0|5|11|0"}));
        QVERIFY(r.AddChannelsEnabled);
        QVERIFY(r.ShowAdChannelSheet);
        QCOMPARE(r.KVR.Sensor1.Einheit, (StrArr{"u2", "u0", "u1", "", ""}));
        QCOMPARE(r.KVR.Sensor2.DosisEinheit, (StrArr{"u11", "u9", "u10", "", ""}));
    }

    void headerBlockRules()
    {
        QByteArray f = "first;line;with;semicolons\r\n"
                       "Type;A;B;C\r\n" // outside a section: the device type
                       "Decimal separator;. [dot]\r\n"
                       "[CH2 Info]\r\n"
                       "Sensor type;1fach, T e m p, x\r\n"
                       "Measuring range;- -\r\n"
                       "Wavelength range;w0\r\n"
                       "Type;T-2\r\n"
                       ";Date [DD.MM.YYYY]; Time [HH:MM:SS];a [u1];b [u2];c [u3];d [u4];e;f\r\n";
        Device before = blankDevice();
        before.Client = "customer";
        before.Sensor2.Serialnumber = "kept serial";
        before.Sensor1.Serialnumber = "s1 serial";
        const DataFileLoad r = read(f, before);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        const Device& d = r.KVR;
        QCOMPARE(d.TextZeile, QStringLiteral("linewithsemicolons"));
        QCOMPARE(d.Typ, QStringLiteral("ABC"));
        QCOMPARE(d.ZSeparator, QChar('.'));
        QCOMPARE(r.DecimalSeparator, std::optional<QChar>('.'));
        QCOMPARE(d.Client, QStringLiteral("customer"));
        QCOMPARE(d.Sensor2.Serialnumber, QStringLiteral("kept serial"));
        QVERIFY(!d.Sensor1.connected);
        QVERIFY(d.Sensor2.connected);
        QCOMPARE(d.Sensor2.SensorTyp[0], QStringLiteral("Temp"));
        QCOMPARE(d.Sensor2.TypNumber[0], QStringLiteral("T-2"));
        QCOMPARE(d.Sensor2.Wavelenght[0], QStringLiteral("w0"));
        QVERIFY(!d.Sensor2.ShowSum);
        // Sensor 2 alone is drawn on the first scale.
        QCOMPARE(r.HideSumScale, (std::array<bool, 2>{true, false}));
        QCOMPARE(r.LiveRowVisible, (std::array<bool, 2>{false, true}));
        QCOMPARE(r.LiveLabel[1], QStringLiteral("Temp Temperature"));
        // A column header without rows: empty tables, but still a sum table of eight columns.
        QVERIFY(r.HeaderFound);
        QCOMPARE(r.RL->RowCount(), 0);
        QCOMPARE(r.RL->ColCount(), 8);
        QCOMPARE(r.KVR.Sensor2.Einheit[0], QStringLiteral("u2"));
    }

    // The channel count of the header block decides the tabs, even without a row of values:
    // a one-channel head has no channel page.
    void channelCountDecidesTheTabsWithoutARow_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("setup");
        QTest::newRow("one channel shows no channel tab") << QByteArray(" 1") << false << 0;
        QTest::newRow("two channels show the tab") << QByteArray(" 2") << true << 2;
        QTest::newRow("four channels show the tab") << QByteArray(" 4") << true << 4;
    }
    void channelCountDecidesTheTabsWithoutARow()
    {
        QFETCH(QByteArray, count);
        const DataFileLoad r = read("KVR data file\r\n[CH1 Info]\r\nNumber of Channels;" + count
                                    + "\r\n;Date [DD.MM.YYYY]; Time [HH:MM:SS];a [u1]\r\n");
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY(r.HeaderFound);
        QVERIFY(r.ChannelTabs[0].has_value());
        QTEST(*r.ChannelTabs[0], "tab");
        QTEST(r.SetupChannels[0], "setup");
    }

    void onlyTheFirst250LinesFormTheHeaderBlock()
    {
        QByteArray f;
        for (int i = 0; i < 249; ++i) f += "filler\r\n";
        f += "Firmware;line 250\r\nSerial N.;line 251\r\n;Date [DD.MM.YYYY]; Time [HH:MM:SS]\r\n";
        const DataFileLoad r = read(f);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.KVR.Firmware, QStringLiteral("line 250"));
        QCOMPARE(r.KVR.Serialnumber, QString());
    }

    void handWrittenFilesRead()
    {
        const DataFileLoad a = read(fixture("absent_sensor2.csv"));
        QVERIFY2(a.Ok, qPrintable(a.Error));
        QVERIFY(!a.KVR.Sensor2.connected);
        QCOMPARE(a.KVR.Sensor1.SensorTyp[0], QStringLiteral("Pyro2"));
        QCOMPARE(a.KVR.Sensor1.Einheit[0], QString::fromUtf8("W/m²"));
        QCOMPARE(a.KVR.Averaging, QStringLiteral("2s"));
        QCOMPARE(rows(*a.RL),
                 (QStringList{"03.05.2024|23:59:58|812,5|0|0,81|0|21,5|0", "03.05.2024|23:59:59|0|0|1,62|0|21,5|0",
                              "0|0|815,0|0|2,43|0|0|0", "04.05.2024|00:00:01|816,25|0|3,25|0|21,75|0"}));
        QCOMPARE(a.LiveRowVisible, (std::array<bool, 2>{true, false}));

        const DataFileLoad b = read(fixture("one_channel_dot_lf.csv"));
        QVERIFY2(b.Ok, qPrintable(b.Error));
        QCOMPARE(b.DecimalSeparator, std::optional<QChar>('.'));
        QCOMPARE(rows(*b.RL).value(1), QStringLiteral("14.12.2026|10:00:01|1.75|0|0.003|0|22.5|23.25"));
        QCOMPARE(b.RL->RowCount(), 3);
        QCOMPARE(b.HideSumScale, (std::array<bool, 2>{false, true}));
    }

    // A file cut while it was written or copied ends inside a line. When that line stands
    // where a row stands, the warning after Open says the last row may be cut short, and the
    // row stays as read; a file that ends in a line end, or in a line that is no row, does not
    // have its last row cut.
    void aLastRowWithoutItsLineEndIsNoted_data()
    {
        QTest::addColumn<QByteArray>("tail"); // after the last whole row and its line end
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("unended");
        QTest::addColumn<QString>("lastRow"); // of the sum table
        const QByteArray trailer = "\r\n***File closed***;01.01.2025;10:00:01\r\n";
        const QString whole = "01.01.2025|10:00:01|2|2|3|4|5|6";
        const struct {
            const char* name;
            QByteArray tail;
            bool unended;
            QString lastRow;
        } cases[] = {
            {"a row cut inside its first value", ";01.01.2025;10:00:02;2,7", true,
             "01.01.2025|10:00:02|2,7|0|0|0|0|0"},
            {"a whole row without its line end", ";01.01.2025;10:00:02;3;2;3;4;5;6", true,
             "01.01.2025|10:00:02|3|2|3|4|5|6"},
            {"a row cut inside its date, too short to be read", ";01.0", true, whole},
            {"a row behind zero bytes, cut", bytesOf("\0\0;01.01.2025;10:00:02;2,7"), true, whole},
            {"a row cut between its CR and its LF", ";01.01.2025;10:00:02;3;2;3;4;5;6\r", false,
             "01.01.2025|10:00:02|3|2|3|4|5|6"},
            {"the trailer without its line end", "\r\n***File closed***;01.01.2025;10:00:01", false, whole},
            {"zero bytes after the last line end", trailer + QByteArray(64, '\0'), false, whole},
            {"text that is no row without a line end", trailer + "end", false, whole},
            {"the writer's own end", trailer, false, whole},
            {"nothing after the last row's line end", QByteArray(), false, whole},
        };
        for (const auto& c : cases)
            for (const char* eol : {"\r\n", "\n"})
                for (const QString& way : kReadWays)
                    QTest::addRow("%s, %s, %s", c.name, *eol == '\r' ? "CR LF" : "LF", qPrintable(way))
                        << c.tail << QByteArray(eol) << way << c.unended << c.lastRow;
    }

    void aLastRowWithoutItsLineEndIsNoted()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, eol);
        QFETCH(QString, way);
        int filler = 0;
        const DataFileLoad r = readRowsWith({}, tail, eol, way, filler);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QTEST(r.Notes.LastRowUnended, "unended");
        QTEST(lastRow(*r.RL), "lastRow");
        // Only the row behind zero bytes is also a line not read.
        QCOMPARE(r.Notes.LinesNotRead, tail.startsWith('\0') ? 1LL : 0LL);
    }

    // A line whose first column is not empty is no row and is not read. One that holds a
    // row's date and time in their columns with a value after them was a row before zero
    // bytes or other text came in front of it, and the warning after Open counts it; header,
    // trailer, blank and junk lines that come after the rows are not counted.
    void linesWithARowsDateAndTimeBehindOtherTextAreCounted_data()
    {
        QTest::addColumn<QByteArray>("lines"); // between two whole rows
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("notRead");
        QTest::addColumn<int>("shown"); // of the lines, rows in the tables
        const QByteArray row = ";01.01.2025;10:00:02;3;2;3;4;5;6\r\n";
        QByteArray nextRecording = smallFile(1, 1, {});
        nextRecording.replace("***File open***;;", "***File open***;01.01.2025;10:00:02");
        nextRecording.insert(nextRecording.indexOf("Measuring range"), "Calibration date;01.01.2020\r\n");
        nextRecording.truncate(nextRecording.indexOf("\r\n\r\n***File closed") + 2);
        const struct {
            const char* name;
            QByteArray lines;
            int notRead, shown;
        } cases[] = {
            {"a row behind zero bytes", bytesOf("\0\0\0") + row, 1, 0},
            {"a row behind a stray character", "x" + row, 1, 0},
            {"two rows behind zero bytes, a row between them", bytesOf("\0") + row + row + bytesOf("\0\0") + row,
             2, 1},
            {"a row cut after its first value behind a zero byte", bytesOf("\0;01.01.2025;10:00:02;3\r\n"), 1, 0},
            {"a row with a zero byte inside its date is shown instead",
             bytesOf(";01.0\0001.2025;10:00:02;3;2;3;4;5;6\r\n"), 0, 1},
            {"the trailer's date and time", "\r\n***File closed***;01.01.2025;10:00:02\r\n", 0, 0},
            {"the header of a recording saved after it", nextRecording, 0, 0},
            {"blank lines and zero bytes alone", bytesOf("\r\n\r\n\0\0\0\r\n"), 0, 0},
            {"a date and time out of their columns", "x;y;01.01.2025;10:00:02;3;2\r\n", 0, 0},
        };
        for (const auto& c : cases)
            for (const char* eol : {"\r\n", "\n"})
                for (const QString& way : kReadWays)
                    QTest::addRow("%s, %s, %s", c.name, *eol == '\r' ? "CR LF" : "LF", qPrintable(way))
                        << c.lines << QByteArray(eol) << way << c.notRead << c.shown;
    }

    void linesWithARowsDateAndTimeBehindOtherTextAreCounted()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, eol);
        QFETCH(QString, way);
        QFETCH(int, notRead);
        QFETCH(int, shown);
        int filler = 0;
        const DataFileLoad r =
            readRowsWith(lines, "\r\n***File closed***;01.01.2025;10:00:01\r\n", eol, way, filler);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Notes.LinesNotRead, (long long)notRead);
        QCOMPARE(r.RL->RowCount(), 2 + filler + shown);
        QCOMPARE(lastRow(*r.RL), QStringLiteral("01.01.2025|10:00:01|2|2|3|4|5|6"));
        QVERIFY(!r.Notes.LastRowUnended);
    }

    // The one warning after Open: what the dose leaves out first, then what the reader left
    // out or found cut, "of this file" in the first sentence only.
    void theWarningAfterOpenSaysWhatTheReaderLeftOutOrFoundCut_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<int>("notRead");
        QTest::addColumn<bool>("unended");
        QTest::addColumn<QString>("text");
        const QString dose =
            "2 values of this file are not numbers. The dose, minimum and maximum leave them out.";
        const QString cut = "The file's last line has no line end, so its last row may be cut short.";
        QTest::newRow("nothing: no warning") << QString() << 0 << false << QString();
        QTest::newRow("the dose alone: its message as it was") << dose << 0 << false << dose;
        QTest::newRow("one line not read")
            << QString() << 1 << false
            << "1 line of this file holds a row's date and time but was not read, because something stands "
               "before them.";
        QTest::newRow("lines not read")
            << QString() << 3 << false
            << "3 lines of this file hold a row's date and time but were not read, because something stands "
               "before them.";
        QTest::newRow("a cut last row") << QString() << 0 << true << cut;
        QTest::newRow("a line not read and a cut last row")
            << QString() << 1 << true
            << "1 line of this file holds a row's date and time but was not read, because something stands "
               "before them. "
                + cut;
        QTest::newRow("all three") << dose << 1234 << true
                                   << dose
                + " 1234 lines hold a row's date and time but were not read, because something stands before "
                  "them. "
                + cut;
    }

    void theWarningAfterOpenSaysWhatTheReaderLeftOutOrFoundCut()
    {
        QFETCH(QString, dose);
        QFETCH(int, notRead);
        QFETCH(bool, unended);
        QTEST(OpenedFileWarning(dose, DataFileNotes{notRead, unended}), "text");
    }

    // A long file is split into parts read side by side; the rows must come out as a reading
    // line by line gives them, in order, whatever line a part boundary falls on. A quote in
    // a skipped line at the end makes the reader take the line-by-line way for comparison.
    void aLongFileReadsAsLineByLine()
    {
        const QList<QByteArray> kinds = {
            ";01.01.2025;10:00:%1;1,5;2;3;4;5;6;7;8;9;10;11;12;13;%1\r\n",
            ";02.01.2025;11:00:%1;-;;3;4;5;6;7;8;9;10;11;12;13;%1\n",           // LF only, "-" and empty
            ";;;;;;;;;;;;;;;;\r\n",                                             // empty everywhere
            ";01.01.2025;;%1;2;3;4;5;6;7;8;9;10;11;12;13;14\r\n",               // no time
            ";03.01.2025;12:00:00;\xb5%1;2;3;4;5;6;7;8;9;10;11;12;13;\xb0\r\n", // not ASCII
            "x;01.01.2025;10:00:04;%1;2;3\r\n",                                 // column 0 set: skipped
            "\r\n",
            "\n",
            ";Date [DD.MM.YYYY];again\r\n",
            ";04.01.2025;13:00:00;%1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16\r", // CR, then the next line
        };
        QByteArray body;
        long long behindText = 0; // lines with a row's date and time after "x"
        for (int i = 0; body.size() < 17 * 1024 * 1024; ++i) {
            body += QByteArray(kinds[i % kinds.size()]).replace("%1", QByteArray::number(i));
            behindText += kinds[i % kinds.size()].startsWith('x');
        }
        const QByteArray head = smallFile(2, 2, {});
        const QByteArray file = head.left(head.indexOf("\r\n***File closed")) + "\r\n" + body;
        const DataFileLoad whole = read(file);
        const DataFileLoad lineByLine = read(file + "\r\nx\"y;\r\n");
        QVERIFY2(whole.Ok, qPrintable(whole.Error));
        QVERIFY2(lineByLine.Ok, qPrintable(lineByLine.Error));
        QVERIFY(whole.RL->RowCount() > 100000);
        QCOMPARE(rows(*whole.RL), rows(*lineByLine.RL));
        QCOMPARE(rows(*whole.MultiRL1), rows(*lineByLine.MultiRL1));
        QCOMPARE(rows(*whole.MultiRL2), rows(*lineByLine.MultiRL2));
        QCOMPARE(whole.MultiRL1->Row(4).value(2), QString::fromUtf8("µ4"));
        // Each part counts the lines it passed over, and the parts' counts add up.
        QCOMPARE(whole.Notes.LinesNotRead, behindText);
        QCOMPARE(lineByLine.Notes.LinesNotRead, behindText);

        QTemporaryDir dir;
        QFile f(dir.filePath("long.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const DataFileLoad fromDisk = LoadDataFile(f.fileName(), blankDevice(), {});
        QVERIFY2(fromDisk.Ok, qPrintable(fromDisk.Error));
        QCOMPARE(rows(*fromDisk.MultiRL2), rows(*lineByLine.MultiRL2));
        QCOMPARE(fromDisk.Notes.LinesNotRead, behindText);
    }

    // A large file is read from disk a block at a time once its start has settled how; any
    // file whose start does not (a quote or zero byte later on, a long header) is read whole.
    // Either way the tables are those of the same bytes read in memory.
    void aLargeFileFromDiskReadsAsInMemory_data()
    {
        QTest::addColumn<QByteArray>("preamble"); // before the header block
        QTest::addColumn<QByteArray>("tail");     // after the rows
        QTest::newRow("plain") << QByteArray() << QByteArray("\r\n***File closed***;;\r\n");
        QTest::newRow("a quote near the end") << QByteArray() << QByteArray("x\"y;\r\n");
        QTest::newRow("a zero byte after a line end")
            << QByteArray() << QByteArray(1, '\0') + "\r\n;01.01.2025;10:00:00;9;9;9;9;9;9;9;9;9;9;9;9;9;9\r\n";
        QTest::newRow("the last row without a line end")
            << QByteArray() << QByteArray(";05.01.2025;10:00:00;7;8;9");
        QByteArray longHeader;
        while (longHeader.size() < kMaxHeaderBytes - 40000) longHeader += QByteArray(30000, 'p') + "\r\n";
        QTest::newRow("the column header just inside the longest header part") << longHeader << QByteArray("\r\n");
    }

    void aLargeFileFromDiskReadsAsInMemory()
    {
        QFETCH(QByteArray, preamble);
        QFETCH(QByteArray, tail);
        QByteArray body;
        for (int i = 0; body.size() < 9 * 1024 * 1024; ++i)
            body += ";01.01.2025;10:00:" + QByteArray::number(i % 60) + ";" + QByteArray::number(i) + ",5;2;3;4;"
                + QByteArray(i % 7, '5') + ";6;7;8;9;10;11;12;13;" + QByteArray::number(i % 97)
                + (i % 3 ? "\r\n" : "\n");
        const QByteArray head = smallFile(2, 2, {});
        const QByteArray file = preamble + head.left(head.indexOf("\r\n***File closed")) + "\r\n" + body + tail;
        QTemporaryDir dir;
        QFile f(dir.filePath("large.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const DataFileLoad fromDisk = LoadDataFile(f.fileName(), blankDevice(), {});
        const DataFileLoad inMemory = read(file);
        QVERIFY2(fromDisk.Ok, qPrintable(fromDisk.Error));
        QVERIFY(inMemory.RL->RowCount() > 100000);
        QCOMPARE(fromDisk.KVR.Sensor2.NumberOfChannels, 2);
        QCOMPARE(rows(*fromDisk.RL), rows(*inMemory.RL));
        QCOMPARE(rows(*fromDisk.MultiRL1), rows(*inMemory.MultiRL1));
        QCOMPARE(rows(*fromDisk.MultiRL2), rows(*inMemory.MultiRL2));
        QCOMPARE(fromDisk.Notes.LinesNotRead, inMemory.Notes.LinesNotRead);
        QCOMPARE(fromDisk.Notes.LastRowUnended, inMemory.Notes.LastRowUnended);
        QCOMPARE(inMemory.Notes.LastRowUnended, !tail.endsWith('\n'));
    }
};

QTEST_APPLESS_MAIN(TestDataFileReader)
#include "test_datafile_reader.moc"
