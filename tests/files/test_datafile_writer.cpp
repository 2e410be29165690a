/*
 * Builds data files with BuildDataFile and SaveFile from a Device and three text tables, decodes
 * them from the code page into CR LF lines, and checks line ends, column layout, head
 * descriptions, byte encoding of cells, very large files, the title and host lines, the decimal
 * separator line and how a save replaces a file. The helpers in the anonymous namespace build the
 * inputs: Tables gives three 8-column tables, device() gives a record with chosen channel counts
 * and connection flags, and linesOf, at and indexOfPrefix locate lines in the result.
 * FormatSettings is shared state: init sets its decimal separator before each test, and
 * decimalSeparatorLine puts its list separator back.
 */
#include <QtTest>

#include "core/cp1252.h"
#include "core/runtime.h"
#include "files/datafile_writer.h"

using namespace kvr;

namespace {

// The sum table and the two channel tables a DataFileSource takes; the date and time cells of a
// data line come from the sum table, as cellsAreWrittenInTheCodePageByteForByte shows.
struct Tables {
    TextTable RL, M1, M2;
    Tables()
    {
        for (TextTable* t : {&RL, &M1, &M2}) t->SetColCount(8);
    }
};

// Only sensor 1 gets type, unit and dose unit texts, so sensor 2's titles come out with empty
// fields, as in "CH2:  []".
Device device(int n1, int n2, bool c1, bool c2)
{
    Device d;
    ResetSensorRecords(d);
    d.ZSeparator = ',';
    d.Sensor1.connected = c1;
    d.Sensor2.connected = c2;
    d.Sensor1.NumberOfChannels = n1;
    d.Sensor2.NumberOfChannels = n2;
    // Index 0 is the head and 1 to 4 the channels: with four channels the first value title is
    // "CH1: s1c1 [u1]" and the head's dose title "Dose CH1: s1c0 [d1]".
    for (int k = 0; k <= 4; ++k) {
        d.Sensor1.SensorTyp[k] = QStringLiteral("s1c%1").arg(k);
        d.Sensor1.Einheit[k] = QStringLiteral("u1");
        d.Sensor1.DosisEinheit[k] = QStringLiteral("d1");
    }
    return d;
}

// The file as lines, decoded, without their CR LF.
QStringList linesOf(const QByteArray& bytes)
{
    // A file ending in CR LF splits into one empty string too many, e.g. "a\r\nb\r\n" gives "a",
    // "b", ""; removing it lets size() count the real lines.
    QStringList l = FromCp1252(bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// Line i, or a marker no test expects: a file with missing lines fails a comparison
// instead of crashing the test run.
QString at(const QStringList& lines, int i)
{
    return i >= 0 && i < lines.size() ? lines[i] : QStringLiteral("<no line %1 of %2>").arg(i).arg(lines.size());
}

// Returns -1 when no line matches, which the callers' h > 0 checks turn into a failure.
int indexOfPrefix(const QStringList& lines, const QString& prefix)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix)) return i;
    return -1;
}

} // namespace

class TestDataFileWriter : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so a test that changes the decimal separator leaves no trace
    // on the next.
    void init() { FormatSettings().DecimalSeparator = '.'; }

    void everyLineEndsInCrLf()
    {
        Tables t;
        t.RL.AddRow({"14.12.2026", "10:00:00", "1,5"});
        const QByteArray bytes = BuildDataFile("/x.csv", {device(2, 1, true, true), t.RL, t.M1, t.M2, "1s"});
        QVERIFY(bytes.endsWith("\r\n"));
        // Together the three checks mean every LF has a CR before it and every CR an LF after it,
        // with no bare line end anywhere.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        QCOMPARE(bytes.count("\r"), bytes.count("\r\n"));
    }

    void emptyTable()
    {
        Tables t;
        const QStringList l =
            linesOf(BuildDataFile("/x.csv", {device(1, 1, true, false), t.RL, t.M1, t.M2, "1s"}));
        // With no rows the tail is fixed: two empty lines, the open marker, a 79-character line,
        // the column titles, one empty line and the closed marker, which must be the last line.
        const int open = l.indexOf("***File open***;;");
        QVERIFY(open > 0);
        QVERIFY(at(l, open - 1).isEmpty() && at(l, open - 2).isEmpty());
        QCOMPARE(at(l, open + 1).size(), 79);
        QVERIFY(at(l, open + 2).startsWith(";Date [DD.MM.YYYY]; Time [HH:MM:SS];"));
        QCOMPARE(at(l, open + 3), QString());
        QCOMPARE(at(l, open + 4), QString("***File closed***;;"));
        QCOMPARE(l.size(), open + 5);
    }

    // Column groups follow the channel counts alone, connected or not.
    void columns_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<bool>("c1");
        QTest::addColumn<bool>("c2");
        QTest::addColumn<int>("columns");
        // A row is 3 leading cells, the value group of each head, the dose group of each head,
        // then 2 temperatures; a group is n+1 cells when n > 1 and 1 otherwise, so 1+1 gives
        // 3+1+1+1+1+2 = 9.
        QTest::newRow("1+1") << 1 << 1 << true << true << 9;
        QTest::newRow("1+1, sensor 2 missing") << 1 << 1 << true << false << 9;
        QTest::newRow("4+1") << 4 << 1 << true << true << 17;
        // 2 and 3 channels: groups of 3 and 4, twice over, so 3+3+4+3+4+2 = 19.
        QTest::newRow("2+3") << 2 << 3 << true << true << 3 + 3 + 4 + 3 + 4 + 2;
        QTest::newRow("4+4") << 4 << 4 << true << true << 3 + 5 + 5 + 5 + 5 + 2;
        // 7 is taken as 4 and 0 as 1, the clamp ChannelCountOf models: 3+5+1+5+1+2 = 17.
        QTest::newRow("count out of range") << 7 << 0 << true << true << 3 + 5 + 1 + 5 + 1 + 2;
    }
    void columns()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(bool, c1);
        QFETCH(bool, c2);
        QFETCH(int, columns);
        Tables t;
        t.RL.AddRow({"d1", "t1", "h1", "h2", "D1", "D2", "T1", "T2"});
        // A row with only date and time must still fill every column, its last cell empty.
        t.RL.AddRow({"d2", "t2"});
        t.M1.SetColCount(14);
        // Each channel's cells come in threes; the test shows v going to the value columns, x to
        // the dose columns and o nowhere.
        t.M1.AddRow({"d1", "t1", "v1", "x1", "o1", "v2", "x2", "o2", "v3", "x3", "o3", "v4", "x4", "o4"});
        const QStringList l = linesOf(BuildDataFile("/x.csv", {device(n1, n2, c1, c2), t.RL, t.M1, t.M2, "1s"}));
        const int h = indexOfPrefix(l, ";Date");
        QVERIFY(h > 0);
        for (int r = h; r <= h + 2; ++r) QCOMPARE(at(l, r).split(';').size(), columns);
        QVERIFY(at(l, h).endsWith("Temp. CH1 [°C];Temp. CH2 [°C]"));
        QCOMPARE(at(l, h + 1).split(';').last(), QString("T2"));
        QCOMPARE(at(l, h + 2).split(';').last(), QString());
        QCOMPARE(l.contains("[CH1 Info]"), c1);
        QCOMPARE(l.contains("[CH2 Info]"), c2);
        const bool many1 = ChannelCountOf(n1) > 1;
        // The channel count line appears only for a head with more than one channel, and with the
        // clamped count.
        QCOMPARE(l.contains(QStringLiteral("Number of Channels; %1").arg(ChannelCountOf(n1))), many1);
        if (n1 == 4) {
            // Channels from the channel table, then the head from the sum table.
            const QStringList cells = at(l, h + 1).split(';');
            QCOMPARE(cells.mid(0, 8), (QStringList{"", "d1", "t1", "v1", "v2", "v3", "v4", "h1"}));
            // For n2 = 1 the dose group starts at 3+5+1 = 9, holding the four channel doses then
            // the head's dose D1.
            const int doseStart = 3 + 5 + (n2 > 1 ? n2 + 1 : 1);
            QCOMPARE(cells.mid(doseStart, 5), (QStringList{"x1", "x2", "x3", "x4", "D1"}));
            QVERIFY(!at(l, h + 1).contains("o1"));
            QCOMPARE(at(l, h).split(';').value(3), QString("CH1: s1c1 [u1]"));
            QCOMPARE(at(l, h).split(';').value(doseStart + 4), QString("Dose CH1: s1c0 [d1]"));
        }
    }

    // A head that gave rows is told of as it was while it gave them, whatever its record says
    // by the time of the save: reset by its "not connected" line, or read afresh. The info
    // block, the titles and the column group (from its channel count) all come from there.
    void headsThatGaveRowsAreDescribedAsTheyRecorded_data()
    {
        QTest::addColumn<bool>("connected"); // sensor 1's record at the save
        QTest::addColumn<bool>("gaveRows");
        QTest::newRow("a head lost after its rows keeps its block and titles") << false << true;
        QTest::newRow("a head read afresh after its rows is described as it recorded") << true << true;
        QTest::newRow("a connected head that gave no rows is described by its record") << true << false;
        QTest::newRow("a gone head that gave no rows has no block") << false << false;
    }
    void headsThatGaveRowsAreDescribedAsTheyRecorded()
    {
        QFETCH(bool, connected);
        QFETCH(bool, gaveRows);
        Tables t;
        t.RL.AddRow({"d1", "t1", "h1", "h2", "D1", "D2", "T1", "T2"});
        t.M1.SetColCount(8);
        t.M1.AddRow({"d1", "t1", "v1", "x1", "o1", "v2", "x2", "o2"});
        // The head as it recorded: two channels, while the record built below says one and carries
        // other texts, so each line shows which source the writer used.
        SensorDescription k;
        k.NumberOfChannels = 2;
        k.Serialnumber = "KS-1";
        k.CalibDate = "02.03.2026";
        k.TypNumber[0] = "KT";
        for (int i = 0; i <= 2; ++i) {
            k.SensorTyp[i] = QStringLiteral("k%1").arg(i);
            k.Wavelenght[i] = QStringLiteral("kw%1").arg(i);
            k.Messbereich[i] = QStringLiteral("km%1").arg(i);
            k.Einheit[i] = QStringLiteral("ku%1").arg(i);
            k.DosisEinheit[i] = QStringLiteral("kd%1").arg(i);
        }
        RecordedHeads heads;
        // Only a head that gave rows has a recorded description; the rest leave RecordedHeads
        // empty.
        if (gaveRows) heads.Sensor1 = k;
        Device d = device(1, 1, connected, true);
        // "LIVE" and "lw0" mark the record; the last check of this test requires that the source
        // not used never shows up in the file.
        d.Sensor1.Serialnumber = "LIVE";
        d.Sensor1.Wavelenght[0] = "lw0";
        d.Sensor2.Serialnumber = "S2";

        const QStringList l = linesOf(BuildDataFile("/x.csv", {d, t.RL, t.M1, t.M2, "1s", &heads}));
        const int ch1 = l.indexOf("[CH1 Info]");
        // A block is written when the head gave rows, even if its record now says not connected,
        // or when it is connected.
        QCOMPARE(ch1 >= 0, connected || gaveRows);
        QVERIFY(l.contains("Serial number;S2")); // the other head as its record stands
        const int h = indexOfPrefix(l, ";Date");
        QVERIFY(h > 0);
        const QStringList titles = at(l, h).split(';');
        const QStringList cells = at(l, h + 1).split(';');
        if (gaveRows) {
            const QStringList block{"[CH1 Info]",
                                    "Sensor type;2fach, k0, KVR-Digital Sensor",
                                    "Type;KT",
                                    "Serial number;KS-1",
                                    "Calibration date;02.03.2026",
                                    "Wavelength range;kw0",
                                    "Measuring range;km0",
                                    "Number of Channels; 2",
                                    "-Channel 1-;k1",
                                    "Wavelength range;kw1",
                                    "Measuring range;km1",
                                    "-Channel 2-;k2",
                                    "Wavelength range;kw2",
                                    "Measuring range;km2"};
            QCOMPARE(l.mid(ch1, block.size()), block);
            // Two channel titles and the head from the recorded description, then sensor 2's
            // single column with the empty texts device() leaves it.
            QCOMPARE(titles.mid(3, 4),
                     (QStringList{"CH1: k1 [ku1]", "CH1: k2 [ku2]", "CH1: k0 [ku0]", "CH2:  []"}));
            QCOMPARE(titles.mid(7, 3),
                     (QStringList{"Dose CH1: k1 [kd1]", "Dose CH1: k2 [kd2]", "Dose CH1: k0 [kd0]"}));
            // The recorded two channels widen sensor 1's groups to 3 cells, so v1, v2 and h1 take
            // values and x1, x2 and D1 take doses.
            QCOMPARE(cells.mid(3, 7), (QStringList{"v1", "v2", "h1", "h2", "x1", "x2", "D1"}));
        } else {
            QCOMPARE(l.contains("Serial number;LIVE"), connected);
            // Without a recorded head both groups follow the record's count of 1: one value and
            // one dose column per head.
            QCOMPARE(titles.mid(3, 4),
                     (QStringList{"CH1: s1c0 [u1]", "CH2:  []", "Dose CH1: s1c0 [d1]", "Dose CH2:  []"}));
            QCOMPARE(cells.mid(3, 4), (QStringList{"h1", "h2", "D1", "D2"}));
        }
        QVERIFY(!l.join('\n').contains(gaveRows ? "LIVE" : "KS-1"));
    }

    // Cells go into the file in its code page as the tables hold them, whether plain ASCII
    // (copied as stored) or not: the same bytes from the sum table and from a channel table.
    void cellsAreWrittenInTheCodePageByteForByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain ASCII") << QString("12,5") << QByteArray("12,5");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("Latin-1") << QString("25 \u00B0C \u00B5W")
                                 << QByteArray("25 \xB0"
                                               "C \xB5W");
        // Windows-1252 puts characters such as the euro sign and the en dash at 0x80 to 0x9F, here
        // 0x80 and 0x96.
        QTest::newRow("code page's own 0x80-0x9F") << QString("\u20AC \u2013") << QByteArray("\x80 \x96");
        // U+0081 has no Windows-1252 character, yet comes back out as byte 0x81.
        QTest::newRow("undefined byte kept") << QString("a\u0081b")
                                             << QByteArray("a\x81"
                                                           "b");
        // A character the code page cannot hold becomes one '?'.
        QTest::newRow("outside the code page") << QString("x\u4E2Dy") << QByteArray("x?y");
        QTest::newRow("beyond the BMP is one character") << QString("x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("ASCII after a high character") << QString("\u00E4bcdefgh")
                                                      << QByteArray("\xE4"
                                                                    "bcdefgh");
        // The separator inside a cell is written as it stands, with no quoting or escaping.
        QTest::newRow("separator inside") << QString("a;b") << QByteArray("a;b");
    }
    void cellsAreWrittenInTheCodePageByteForByte()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        Tables t;
        // The text goes into date, time, head value, head dose and sensor 2's temperature in the
        // sum table, and into the first channel's value and dose in the channel table, so both
        // sources are checked.
        t.RL.AddRow({text, text, text, "h2", text, "D2", "T1", text});
        t.M1.SetColCount(14);
        t.M1.AddRow({"d", "t", text, text, "o", "v2", "x2", "o", "v3", "x3", "o", "v4", "x4", "o"});
        const QByteArray file = BuildDataFile("/x.csv", {device(4, 1, true, true), t.RL, t.M1, t.M2, "1s"});
        const QByteArray want = ";" + bytes + ";" + bytes + ";" + bytes + ";v2;v3;v4;" + bytes + ";h2;" + bytes
            + ";x2;x3;x4;" + bytes + ";D2;T1;" + bytes + "\r\n";
        // The first data line begins right after the CR LF that ends the ";Date" title line.
        const qsizetype at = file.indexOf("\r\n", file.indexOf(";Date")) + 2;
        QCOMPARE(file.mid(at, want.size()), want);
    }

    // The file goes out in parts: rows across the parts' borders, and cells and lines longer
    // than a part, arrive whole and in order.
    void longTablesAndHugeCellsArriveWhole()
    {
        Tables t;
        // 300000 non-ASCII characters, each one byte in the code page, plus a 400000-character
        // cell in the next row, so lines far longer than any buffered part cross its borders.
        const QString huge = QString(300000, QChar(0x00E4)) + "end";
        QList<QByteArray> want;
        for (int r = 0; r < 20000; ++r) {
            QStringList cells{"14.12.2026", QString::number(r), "1,5", "2,5", "0,1", "0,2", "20,1", "21,2"};
            if (r == 7000) cells[2] = huge;
            if (r == 7001) cells[7] = QString(400000, 'x');
            t.RL.AddRow(cells);
            // Each data line is an empty first cell, then the row's cells joined by ';' in the
            // code page.
            want << ";" + ToCp1252(cells.join(';'));
        }
        Device d = device(1, 1, true, true);
        d.TextZeile = huge;
        const QByteArray file = BuildDataFile("/x.csv", {d, t.RL, t.M1, t.M2, "1s"});
        QVERIFY(file.contains("\r\n" + ToCp1252(huge) + "\r\n"));
        // Splitting on LF alone leaves each line's CR at its end, hence want[i] + "\r" below.
        const QList<QByteArray> lines = file.split('\n');
        qsizetype first = 0;
        while (first < lines.size() && !lines[first].startsWith(";Date")) ++first;
        ++first;
        // After the data come an empty line, the closed marker, and the empty piece after the
        // final LF.
        QCOMPARE(lines.size(), first + want.size() + 3);
        for (qsizetype i = 0; i < want.size(); ++i)
            if (lines[first + i] != want[i] + "\r") QFAIL(qPrintable(QString("data line %1 differs").arg(i)));
    }

    void titleAndHost_data()
    {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("host");
        // Written out, not computed with the function under test: which type gets which site.
        const QString corvan = "www.example.net", mirdel = "www.example.org", maker = "www.example.com";
        // Only "739099" and "739000XC" get the first site and only the exact "739000XM" the second
        // title and site; every other type, empty included, gets the default site.
        QTest::newRow("739099") << "739099"
                                << "KVR data file" << corvan;
        QTest::newRow("739000XC") << "739000XC"
                                  << "KVR data file" << corvan;
        QTest::newRow("739000XM") << "739000XM"
                                  << "vantex data file" << mirdel;
        QTest::newRow("other") << "739001"
                               << "KVR data file" << maker;
        QTest::newRow("empty") << ""
                               << "KVR data file" << maker;
        QTest::newRow("letter case counts") << "739000xm"
                                            << "KVR data file" << maker;
    }
    void titleAndHost()
    {
        QFETCH(QString, typ);
        QFETCH(QString, title);
        QFETCH(QString, host);
        Tables t;
        Device d = device(1, 1, false, false);
        d.Typ = typ;
        const QStringList l = linesOf(BuildDataFile("/x.csv", {d, t.RL, t.M1, t.M2, "1s"}));
        QCOMPARE(at(l, 0), title);
        QCOMPARE(at(l, 1), host);
        QVERIFY(!host.isEmpty() && !host.contains(' '));
        QCOMPARE(at(l, 7), "Type;" + typ);
    }

    void hostsDiffer()
    {
        // Three types that each select another case must yield three different hosts.
        QCOMPARE(QSet<QString>({DataFileHost("739099"), DataFileHost("739000XM"), DataFileHost("1")}).size(), 3);
    }

    void decimalSeparatorLine_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("line"); // empty: no line
        QTest::newRow("comma") << QChar(',') << "Decimal separator;, [comma]";
        QTest::newRow("dot") << QChar('.') << "Decimal separator;. [dot]";
        // Any separator but ',' or '.' writes no line, and the sensor block follows at once.
        QTest::newRow("other") << QChar(';') << "";
    }
    void decimalSeparatorLine()
    {
        QFETCH(QChar, sep);
        QFETCH(QString, line);
        Tables t;
        Device d = device(1, 1, true, false);
        d.ZSeparator = sep;
        FormatSettings().DecimalSeparator = '.';
        // Set to values the writer could change, so the checks after the build show it leaves both
        // untouched.
        FormatSettings().ListSeparator = ',';
        const QStringList l = linesOf(BuildDataFile("/data/a b.csv", {d, t.RL, t.M1, t.M2, ""}));
        // An empty averaging text still writes its line with an empty value; the blank in the file
        // name is kept.
        QCOMPARE(at(l, 13), QString("Averaging;"));
        QCOMPARE(at(l, 14), QString("File name;/data/a b.csv"));
        if (line.isEmpty())
            QCOMPARE(at(l, 15), QString()); // straight on to the sensor block
        else
            QCOMPARE(at(l, 15), line);
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
        QCOMPARE(FormatSettings().ListSeparator, QChar(','));
        // Puts back the list separator this test changed, since init resets only the decimal one.
        FormatSettings().ListSeparator = ';';
    }

    void saveReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A 100000-byte old file: the comparison below fails if the new, shorter file leaves any
        // of the old bytes behind.
        old.write(QByteArray(100000, 'x'));
        old.close();
        Tables t;
        const DataFileSource src{device(1, 1, true, false), t.RL, t.M1, t.M2, "1s"};
        QString error;
        QVERIFY(SaveFile(path, src, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), BuildDataFile(path, src));
        // No temporary or backup file is left in the folder after the save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.csv"});
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        Tables t;
        QString error;
        // A folder that does not exist makes SaveFile return false and fill in the error text.
        QVERIFY(!SaveFile(dir.filePath("no/such/run.csv"), {device(1, 1, true, false), t.RL, t.M1, t.M2, "1s"},
                          &error));
        QVERIFY(!error.isEmpty());
    }

private:
    // The channel group size the columns test expects: counts below 1 become 1 and above 4 become
    // 4, e.g. 7 gives 4 and 0 gives 1.
    static int ChannelCountOf(int n) { return std::clamp(n, 1, 4); }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDataFileWriter)
#include "test_datafile_writer.moc"
