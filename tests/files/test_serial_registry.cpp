// The serial-number registry: the exact bytes of a new file, a record put in place of its old
// lines or added at the end, the file replaced in one step, and the formats given back.
#include <QtTest>

#include "core/runtime.h"
#include "files/serialregistry.h"
#include "../testfiles.h"

#include <sys/stat.h>

using namespace kvr;

namespace {

// Builds a record whose build date and firmware are fixed, so expected lines differ only in the
// serial and the client; build date 2024-03-15 shows in the file as "15.03.2024".
RegistryEntry entry(int serial, const QString& client = QStringLiteral("Labor"))
{
    RegistryEntry e;
    e.Serial = serial;
    e.BuildDate = EncodeDate(2024, 3, 15);
    e.Client = client;
    e.Firmware = QStringLiteral("1.3.0815");
    return e;
}

// The six lines a new registry opens with for the maker's own type, each ended by CR LF, with two
// lines holding one blank. The tests compare whole files byte for byte against it, and the
// concurrency test skips exactly these six lines.
const QByteArray kHead = "KVR Seriennummern\r\nKelvaro Dr. Tessand GmbH\r\nwww.example.com\r\n \r\n \r\n"
                         "Seriennummer;Herstellungsdatum;Programmierdatum;Kunde;Firmware\r\n";

} // namespace

class TestSerialRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Registry path inside the temporary directory; init sets it again before each test.
    QString m_file;
    // Counts calls to the overwrite question and is reset by init; a test reads it to tell whether
    // a save found its serial already recorded.
    int m_asked = 0;

    // Saves through a question callback that counts itself and returns the given answer. The
    // default type "739001" gives the maker's own head, as the first-record test expects kHead
    // with it.
    RegistryResult save(const RegistryEntry& e, bool answer, const QString& typ = QStringLiteral("739001"))
    {
        return SaveSerialNumber(m_file, e, typ, [this, answer] {
            ++m_asked;
            return answer;
        });
    }

private slots:
    // A fixed clock makes the programming date 14.12.2026 in every expected line; without it the
    // expected bytes would change with the day the test runs.
    void initTestCase()
    {
        SetRegistryClock([] { return EncodeDate(2026, 12, 14); });
    }
    void init()
    {
        // The temporary directory lives for the whole test object, so the previous test's registry
        // is removed here and every test starts without one.
        m_file = RegistryFileName(m_dir.path() + '/');
        QFile::remove(m_file);
        m_asked = 0;
    }

    void keyHasThirteenCharactersWithFourDigits_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("key");
        // The key is the fixed "73 90 00 " prefix plus the serial padded to four digits: 7 gives
        // "0007", so 9 + 4 = 13 characters.
        QTest::newRow("serial 7 gets leading zeros") << 7 << "73 90 00 0007";
        QTest::newRow("serial 2") << 2 << "73 90 00 0002";
        QTest::newRow("the largest serial") << 9999 << "73 90 00 9999";
    }
    void keyHasThirteenCharactersWithFourDigits()
    {
        QFETCH(int, serial);
        QFETCH(QString, key);
        QCOMPARE(RegistryKey(serial), key);
        QCOMPARE(RegistryKey(serial).size(), 13);
    }

    void firstRecordCreatesTheFileWithItsHeadInWindows1252()
    {
        // The client holds ü, € and a semicolon. The expected line has ü as byte 0xFC and € as
        // 0x80, their Windows-1252 codes, and the semicolon written unquoted. No question is asked
        // because there was no file to hold serial 2.
        const RegistryResult r = save(entry(2, QStringLiteral("Müller € Co; Halle")), true);
        QCOMPARE(r.Status, RegistryStatus::Written);
        QCOMPARE(m_asked, 0);
        QCOMPARE(contents(m_file),
                 kHead + "73 90 00 0002;15.03.2024;14.12.2026;M\xFCller \x80 Co; Halle;1.3.0815\r\n");
    }

    // The firm and its host follow the type the device reported, never the type programmed.
    void newFileNamesTheFirmOfTheReportedType_data()
    {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QByteArray>("firm");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("739099 is Corvan's")
            << "739099" << QByteArray("Corvan Semiconductor Equipment BV") << QByteArray("www.example.net");
        QTest::newRow("739000XC is Corvan's")
            << "739000XC" << QByteArray("Corvan Semiconductor Equipment BV") << QByteArray("www.example.net");
        QTest::newRow("739000XM is Mirdel's")
            << "739000XM" << QByteArray("Mirdel Ultraviolet GmbH") << QByteArray("www.example.org");
        QTest::newRow("739000 is the maker's own")
            << "739000" << QByteArray("Kelvaro Dr. Tessand GmbH") << QByteArray("www.example.com");
        QTest::newRow("no type read yet is the maker's own")
            << "" << QByteArray("Kelvaro Dr. Tessand GmbH") << QByteArray("www.example.com");
    }
    void newFileNamesTheFirmOfTheReportedType()
    {
        QFETCH(QString, typ);
        QFETCH(QByteArray, firm);
        QFETCH(QByteArray, host);
        QCOMPARE(save(entry(3), true, typ).Status, RegistryStatus::Written);
        // Splitting on LF leaves the CR at each line's end, hence firm + '\r'; lines[1] and
        // lines[2] are the second and third head lines.
        const QList<QByteArray> lines = contents(m_file).split('\n');
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines[1], firm + '\r');
        QCOMPARE(lines[2], host + '\r');
    }

    void newSerialIsAddedAsTheLastLineWithoutAQuestion()
    {
        // Serial 1 only, so serial 2 is new and goes after it without asking.
        writeFile(m_file, kHead + "73 90 00 0001;01.01.2024;02.01.2024;A;1.0\r\n");
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QCOMPARE(m_asked, 0);
        QCOMPARE(contents(m_file),
                 kHead
                     + "73 90 00 0001;01.01.2024;02.01.2024;A;1.0\r\n"
                       "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
    }

    // A registry as an editor may leave it: a UTF-8 mark, CR alone or LF alone as line ends, a
    // last line without one. Its records are found all the same, so a serial already there is
    // asked about and not added twice, and the file written back is Windows-1252 with CR LF.
    void existingSerialIsFoundWhateverMarkAndLineEndsTheFileHas_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("after");
        const QByteArray mark = "\xEF\xBB\xBF";
        const QByteArray old = "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0";
        const QByteArray other = "73 90 00 0003;01.01.2020;01.01.2020;Other;1.0";
        const QByteArray rec = "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815";
        // Copies kHead first, since replace changes the array it is called on; the copy is kHead
        // with its CR LF turned into the given end.
        auto head = [](const char* end) { return QByteArray(kHead).replace("\r\n", end); };
        // A lone CR ends a line, so "inside;y" becomes a line of its own. The last line gets CR LF
        // before the new record, so the record is not glued onto it. Serial 2 is absent, so there
        // is no question.
        QTest::newRow("hand-edited LF and CR ends, the last line without one, does not join the record")
            << QByteArray("KVR Seriennummern\nnote\r\n73 90 00 0001;x\rinside;y") << false
            << "KVR Seriennummern\r\nnote\r\n73 90 00 0001;x\r\ninside;y\r\n" + rec + "\r\n";
        // With the mark stripped, the old record on the first line still starts a line, so it is
        // found and replaced in place; there was no head and none is added.
        QTest::newRow("UTF-8 mark before a record on the first line") << mark + old + "\r\n" + other + "\r\n"
                                                                      << true << rec + "\r\n" + other + "\r\n";
        QTest::newRow("CR-only line ends")
            << head("\r") + other + '\r' + old + '\r' << true << kHead + other + "\r\n" + rec + "\r\n";
        // The unended last line "other" comes after the replaced record and gets its CR LF on the
        // way out.
        QTest::newRow("LF-only line ends")
            << head("\n") + old + '\n' + other << true << kHead + rec + "\r\n" + other + "\r\n";
        // LF followed by CR is two line ends, not one, so an empty line stays between "other" and
        // the old record; " \r \n" gives the two blank head lines of kHead.
        QTest::newRow("mixed line ends, LF CR being two of them")
            << "KVR Seriennummern\rKelvaro Dr. Tessand GmbH\nwww.example.com\r\n \r \n"
               "Seriennummer;Herstellungsdatum;Programmierdatum;Kunde;Firmware\r"
                + other + "\n\r" + old + "\r\n"
            << true << kHead + other + "\r\n\r\n" + rec + "\r\n";
        // The UTF-8 sequences for ü and € become 0xFC and 0x80, matching what a new file holds.
        QTest::newRow("UTF-8 mark with UTF-8 text that Windows-1252 holds: the text is converted")
            << mark + kHead + "73 90 00 0001;x;y;M\xC3\xBCller \xE2\x82\xAC Co;1.0\r\n" + old + "\r\n"
            << true << kHead + "73 90 00 0001;x;y;M\xFCller \x80 Co;1.0\r\n" + rec + "\r\n";
        // The last line is not valid UTF-8, so its bytes are kept as they are while the mark is
        // still dropped: conversion is decided line by line.
        QTest::newRow("UTF-8 mark with a Windows-1252 line added to it: the line keeps its bytes") << mark + old
                + "\r\n73 90 00 0001;x;y;Gr\xF6\xDF"
                  "e;1.0\r\n" << true
                                                                                                   << rec
                + "\r\n73 90 00 0001;x;y;Gr\xF6\xDF"
                  "e;1.0\r\n";
        // The old record follows a lone CR and is the last line without an end; it is still found
        // and replaced.
        QTest::newRow("UTF-8 mark with text Windows-1252 cannot hold: the line keeps its bytes")
            << mark
                + "73 90 00 0001;x;y;\xC5\x81\xC3\xB3"
                  "d\xC5\xBA;1.0\r"
                + old
            << true
            << "73 90 00 0001;x;y;\xC5\x81\xC3\xB3"
               "d\xC5\xBA;1.0\r\n"
                + rec + "\r\n";
    }
    void existingSerialIsFoundWhateverMarkAndLineEndsTheFileHas()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, asked);
        QFETCH(QByteArray, after);
        writeFile(m_file, before);
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QCOMPARE(m_asked, asked ? 1 : 0);
        const QByteArray written = contents(m_file);
        QCOMPARE(written, after);
        // The mark is never written back, whatever the input had.
        QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
        // Every CR and every LF must belong to a CR LF pair, so no lone line end survives the
        // rewrite.
        QCOMPARE(written.count('\r'), written.count("\r\n"));
        QCOMPARE(written.count('\n'), written.count("\r\n"));
    }

    void confirmedOverwriteReplacesEveryLineOfTheKeyInPlace()
    {
        // Serial 2 appears on two lines, one of them malformed; "73 90 00 00;short line" only
        // shares the first eleven characters of a key and is no record of serial 2.
        const QByteArray before = kHead
            + "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0\r\n"
              "73 90 00 0003;01.01.2020;01.01.2020;Other;1.0\r\n"
              "73 90 00 0002;double;entry\r\n"
              "73 90 00 00;short line\r\n";
        writeFile(m_file, before);
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        // One question covers both lines of the key, and both are replaced where they stand.
        QCOMPARE(m_asked, 1);
        const QByteArray rec = "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n";
        QCOMPARE(contents(m_file),
                 kHead + rec + "73 90 00 0003;01.01.2020;01.01.2020;Other;1.0\r\n" + rec
                     + "73 90 00 00;short line\r\n");
    }

    // A key counts only at the start of a line: a record whose text names another serial
    // (a replaced device, say) is neither asked about nor overwritten for that serial.
    void keyInsideAnotherRecordsTextIsNoRecordOfThatSerial()
    {
        const QByteArray other = "73 90 00 0001;01.01.2024;02.01.2024;replaces 73 90 00 0002;1.0\r\n";
        writeFile(m_file, kHead + other);
        // The answer would decline, but the question never comes, so the record is added.
        QCOMPARE(save(entry(2), false).Status, RegistryStatus::Written);
        QCOMPARE(m_asked, 0);
        QCOMPARE(contents(m_file), kHead + other + "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
    }

    void declinedOverwriteLeavesTheFileAsItWas()
    {
        // The LF-only line end is part of the expectation: a declined save leaves the file
        // untouched, line ends included.
        const QByteArray before = kHead + "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0\n";
        writeFile(m_file, before);
        QCOMPARE(save(entry(2), false).Status, RegistryStatus::Declined);
        QCOMPARE(m_asked, 1);
        QCOMPARE(contents(m_file), before);
    }

    // Only the registry is in the data directory afterwards: the new text was written beside it
    // and took its name, and no copy lands in the working directory.
    void rewriteLeavesNoTemporaryFileBehind()
    {
        const QString cwd = QDir::currentPath();
        const QStringList cwdBefore = QDir(cwd).entryList(QDir::Files);
        writeFile(m_file, kHead + "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0\r\n");
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        // A second save, this time appending, must also leave nothing behind; the listing includes
        // hidden files so dot-named temporaries or locks would show.
        QCOMPARE(save(entry(4), true).Status, RegistryStatus::Written);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KVR Serial.csv"});
        // The working directory's files are compared before and after, so no copy may land there.
        QCOMPARE(QDir(cwd).entryList(QDir::Files), cwdBefore);
    }

    void failedFileOperationReportsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("data directory missing") << "missing";
        QTest::newRow("registry name taken by a folder") << "folder";
        QTest::newRow("registry name taken by a FIFO that would block the read") << "fifo";
        QTest::newRow("registry name linked to a device node") << "device";
    }
    void failedFileOperationReportsAndWritesNothing()
    {
        QFETCH(QString, kind);
        QString file;
        if (kind == "missing") {
            // "gone" is never created, so the registry's directory is missing.
            file = RegistryFileName(m_dir.path() + "/gone/");
        } else {
            QVERIFY(QDir().mkpath(m_dir.path() + "/taken"));
            file = RegistryFileName(m_dir.path() + "/taken/");
            // A directory takes the registry's name.
            if (kind == "folder") QVERIFY(QDir().mkpath(file));
            // A FIFO with no writer; opening it to read would block, so a fault shows as a hang.
            if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            // The registry name is a symbolic link to the null device.
            if (kind == "device") QVERIFY(QFile::link("/dev/null", file));
        }
        QElapsedTimer t;
        t.start();
        // No type and a yes to any question; the save must fail before asking.
        const RegistryResult r = SaveSerialNumber(file, entry(2), QString(), [] { return true; });
        QCOMPARE(r.Status, RegistryStatus::Failed);
        // The message starts with the registry path and ": " and ends with the sentence saying
        // nothing was recorded.
        QVERIFY2(r.Error.startsWith(file + ": "), qPrintable(r.Error));
        QVERIFY2(r.Error.endsWith("Nichts wurde eingetragen."), qPrintable(r.Error));
        if (kind == "missing") {
            QVERIFY(!QFileInfo::exists(file));
        } else {
            // Left as it was, and no lock file stays behind.
            const QFileInfo after(file);
            // Each kind must still be there in its own form after the failed save.
            QCOMPARE(after.isDir(), kind == "folder");
            QCOMPARE(after.isSymLink(), kind == "device");
            if (kind == "fifo") QVERIFY(!after.isFile() && after.exists());
            // A folder is not counted as a file, so it gives 0; the FIFO (under QDir::System) or
            // the link gives 1, and any lock or temporary file would raise the count.
            QCOMPARE(QDir(m_dir.path() + "/taken").entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                     kind == "folder" ? 0 : 1);
            // Removing "taken" lets the next data row create its own entry there from scratch.
            QVERIFY(QDir(m_dir.path() + "/taken").removeRecursively());
        }
    }

    // The data directory as the settings keep it, with or without its trailing separator.
    void registryLandsInTheDataDirectory_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("file");
        QTest::newRow("with a trailing '/'") << "/data/kvr/"
                                             << "/data/kvr/KVR Serial.csv";
        QTest::newRow("without one") << "/data/kvr"
                                     << "/data/kvr/KVR Serial.csv";
        // The root keeps one separator: "/KVR Serial.csv", not "//KVR Serial.csv".
        QTest::newRow("the root") << "/"
                                  << "/KVR Serial.csv";
    }
    void registryLandsInTheDataDirectory()
    {
        QFETCH(QString, dir);
        QFETCH(QString, file);
        QCOMPARE(RegistryFileName(dir), file);
    }

    // While one save holds the registry (here: its overwrite question is open), another save
    // gives up after its wait and records nothing; the held save then completes, and the
    // registry keeps every record.
    void saveWhileAnotherHoldsTheRegistryRecordsNothing()
    {
        writeFile(m_file, kHead + "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0\r\n");
        RegistryResult inner;
        qint64 waited = -1;
        // The outer save asks because serial 2 is there, and it makes the inner save from inside
        // that question, while it still holds the registry.
        const RegistryResult outer = SaveSerialNumber(m_file, entry(2), QString(), [&] {
            QElapsedTimer t;
            t.start();
            // The last argument bounds how long this save waits for the registry; the check below
            // expects it to have waited at least the 200 ms.
            inner = SaveSerialNumber(
                m_file, entry(5), QString(), [] { return true; }, 200);
            waited = t.elapsed();
            return true;
        });
        QCOMPARE(outer.Status, RegistryStatus::Written);
        QCOMPARE(inner.Status, RegistryStatus::Failed);
        QVERIFY2(inner.Error.contains("anderen Programm"), qPrintable(inner.Error));
        QVERIFY2(waited >= 200, qPrintable(QString::number(waited)));
        // Only the outer record is in the file; serial 5 is not.
        QCOMPARE(contents(m_file), kHead + "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
        // With the outer save finished, the same serial 5 is now appended.
        QCOMPARE(save(entry(5), true).Status, RegistryStatus::Written);
        QCOMPARE(contents(m_file),
                 kHead
                     + "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n"
                       "73 90 00 0005;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
    }

    // Two programs recording at once: every record of both is there, once and whole, under
    // one head.
    void twoProgramsRecordingAtOnceLoseNoSerial()
    {
        constexpr int kEach = 300;
        QProcess a, b;
        // Starts this test binary twice in record mode, which main handles: serials 1 to 300 and
        // 301 to 600, each process writing one at a time against the other.
        for (auto [p, first] : {std::pair{&a, 1}, std::pair{&b, kEach + 1}}) {
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QCoreApplication::applicationFilePath(),
                     {"--record-serials", m_file, QString::number(first), QString::number(kEach)});
        }
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        const QByteArray text = contents(m_file);
        // Only the head's first line is checked here.
        QVERIFY(text.startsWith(kHead.left(kHead.indexOf("\r\n") + 2)));
        QList<QByteArray> lines = text.split('\n');
        // The file ends with CR LF, so splitting on LF leaves one empty last element.
        QCOMPARE(lines.takeLast(), QByteArray());
        // Six head lines and 600 records: any lost or doubled record changes this count.
        QCOMPARE(lines.size(), 6 + 2 * kEach);
        QSet<int> seen;
        for (const QByteArray& l : lines.mid(6)) {
            // The serial's four digits sit at positions 9 to 12 of the key.
            const int serial = l.mid(9, 4).toInt();
            // Each line must be the whole record for its serial; all its characters are ASCII, so
            // the Latin-1 bytes equal the Windows-1252 ones.
            QCOMPARE(l, RegistryRecord(entry(serial)).toLatin1() + '\r');
            seen.insert(serial);
        }
        // 600 distinct serials in 600 record lines means none came twice.
        QCOMPARE(seen.size(), 2 * kEach);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KVR Serial.csv"});
    }

    // The registry writes '.' dates and ':' times and gives the program its own formats back
    // after a write, after Cancel and after a failure.
    void formatsAreGivenBackOnEveryWayOut()
    {
        TFormatSettings& fs = FormatSettings();
        const TFormatSettings saved = fs;
        // Separators unlike the registry's, so a leak of the registry's formats into the program
        // shows in unchanged().
        fs.DecimalSeparator = ',';
        fs.DateSeparator = '/';
        fs.TimeSeparator = '-';
        auto unchanged = [&] {
            return fs.DecimalSeparator == ',' && fs.DateSeparator == '/' && fs.TimeSeparator == '-';
        };
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QVERIFY(unchanged());
        // The registry's dates still use '.', whatever the program's date separator is.
        QVERIFY(contents(m_file).contains("73 90 00 0002;15.03.2024;14.12.2026;"));
        QCOMPARE(save(entry(2), false).Status, RegistryStatus::Declined);
        QVERIFY(unchanged());
        // The directory is missing, so the save fails before any question; the empty callback is
        // never called.
        QCOMPARE(SaveSerialNumber(m_dir.path() + "/gone/x.csv", entry(2), QString(), {}).Status,
                 RegistryStatus::Failed);
        QVERIFY(unchanged());
        // Restores the formats so later tests see the program's own.
        fs = saved;
    }
};

// "--record-serials FILE FIRST COUNT": one of the programs of the test above; records serial
// numbers FIRST to FIRST + COUNT - 1 in turn and exits with the number that failed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Record mode only with exactly the flag and its three values; otherwise the binary runs the
    // tests.
    if (args.size() == 5 && args[1] == "--record-serials") {
        // The same clock as the tests, so each line matches RegistryRecord(entry(serial)) in the
        // parent's check.
        SetRegistryClock([] { return EncodeDate(2026, 12, 14); });
        const int first = args[3].toInt(), count = args[4].toInt();
        int failed = 0;
        // Each save may wait up to 60 s while the other process holds the registry.
        for (int serial = first; serial < first + count; ++serial)
            if (SaveSerialNumber(
                    args[2], entry(serial), QString(), [] { return true; }, 60000)
                    .Status
                != RegistryStatus::Written)
                ++failed;
        // The count of failed saves becomes the exit code; the parent expects 0.
        return failed;
    }
    TestSerialRegistry tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_serial_registry.moc"
