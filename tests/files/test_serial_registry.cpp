// The serial-number registry: the exact bytes of a new file, a record put in place of its old
// lines or added at the end, the file replaced in one step, and the formats given back.
#include <QtTest>

#include "core/runtime.h"
#include "files/serialregistry.h"
#include "../testfiles.h"

using namespace kvr;

namespace {

RegistryEntry entry(int serial, const QString& client = QStringLiteral("Labor"))
{
    RegistryEntry e;
    e.Serial = serial;
    e.BuildDate = EncodeDate(2024, 3, 15);
    e.Client = client;
    e.Firmware = QStringLiteral("1.3.0815");
    return e;
}

const QByteArray kHead = "KVR Seriennummern\r\nKelvaro Dr. Tessand GmbH\r\nwww.example.com\r\n \r\n \r\n"
                         "Seriennummer;Herstellungsdatum;Programmierdatum;Kunde;Firmware\r\n";

} // namespace

class TestSerialRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;
    int m_asked = 0;

    RegistryResult save(const RegistryEntry& e, bool answer, const QString& typ = QStringLiteral("739001"))
    {
        return SaveSerialNumber(m_file, e, typ, [this, answer] {
            ++m_asked;
            return answer;
        });
    }

private slots:
    void initTestCase()
    {
        SetRegistryClock([] { return EncodeDate(2026, 12, 14); });
    }
    void init()
    {
        m_file = RegistryFileName(m_dir.path() + '/');
        QFile::remove(m_file);
        m_asked = 0;
    }

    void keyHasThirteenCharactersWithFourDigits_data()
    {
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("key");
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
        const QList<QByteArray> lines = contents(m_file).split('\n');
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines[1], firm + '\r');
        QCOMPARE(lines[2], host + '\r');
    }

    void newSerialIsAddedAsTheLastLineWithoutAQuestion()
    {
        writeFile(m_file, kHead + "73 90 00 0001;01.01.2024;02.01.2024;A;1.0\r\n");
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QCOMPARE(m_asked, 0);
        QCOMPARE(contents(m_file),
                 kHead
                     + "73 90 00 0001;01.01.2024;02.01.2024;A;1.0\r\n"
                       "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
    }

    // A file edited by hand: its lines keep their text and all get CR LF; a last line without
    // a line end does not run into the new record.
    void handEditedLineEndsBecomeCrLfAndNeverJoinTheRecord()
    {
        writeFile(m_file, "KVR Seriennummern\nnote\r\n73 90 00 0001;x\rinside;y");
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QCOMPARE(contents(m_file),
                 QByteArray("KVR Seriennummern\r\nnote\r\n73 90 00 0001;x\rinside;y\r\n"
                            "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n"));
    }

    void confirmedOverwriteReplacesEveryLineOfTheKeyInPlace()
    {
        const QByteArray before = kHead
            + "73 90 00 0002;01.01.2020;01.01.2020;Old;1.0\r\n"
              "73 90 00 0003;01.01.2020;01.01.2020;Other;1.0\r\n"
              "73 90 00 0002;double;entry\r\n"
              "73 90 00 00;short line\r\n";
        writeFile(m_file, before);
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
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
        QCOMPARE(save(entry(2), false).Status, RegistryStatus::Written);
        QCOMPARE(m_asked, 0);
        QCOMPARE(contents(m_file), kHead + other + "73 90 00 0002;15.03.2024;14.12.2026;Labor;1.3.0815\r\n");
    }

    void declinedOverwriteLeavesTheFileAsItWas()
    {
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
        QCOMPARE(save(entry(4), true).Status, RegistryStatus::Written);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KVR Serial.csv"});
        QCOMPARE(QDir(cwd).entryList(QDir::Files), cwdBefore);
    }

    void failedFileOperationReportsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("data directory missing") << "missing";
        QTest::newRow("registry name taken by a folder") << "folder";
    }
    void failedFileOperationReportsAndWritesNothing()
    {
        QFETCH(QString, kind);
        QString file;
        if (kind == "missing") {
            file = RegistryFileName(m_dir.path() + "/gone/");
        } else {
            file = RegistryFileName(m_dir.path() + "/taken/");
            QVERIFY(QDir().mkpath(file));
        }
        const RegistryResult r = SaveSerialNumber(file, entry(2), QString(), [] { return true; });
        QCOMPARE(r.Status, RegistryStatus::Failed);
        QVERIFY2(r.Error.startsWith(file), qPrintable(r.Error));
        if (kind == "missing")
            QVERIFY(!QFileInfo::exists(file));
        else
            QVERIFY(QFileInfo(file).isDir());
    }

    // The registry writes '.' dates and ':' times and gives the program its own formats back
    // after a write, after Cancel and after a failure.
    void formatsAreGivenBackOnEveryWayOut()
    {
        TFormatSettings& fs = FormatSettings();
        const TFormatSettings saved = fs;
        fs.DecimalSeparator = ',';
        fs.DateSeparator = '/';
        fs.TimeSeparator = '-';
        auto unchanged = [&] {
            return fs.DecimalSeparator == ',' && fs.DateSeparator == '/' && fs.TimeSeparator == '-';
        };
        QCOMPARE(save(entry(2), true).Status, RegistryStatus::Written);
        QVERIFY(unchanged());
        QVERIFY(contents(m_file).contains("73 90 00 0002;15.03.2024;14.12.2026;"));
        QCOMPARE(save(entry(2), false).Status, RegistryStatus::Declined);
        QVERIFY(unchanged());
        QCOMPARE(SaveSerialNumber(m_dir.path() + "/gone/x.csv", entry(2), QString(), {}).Status,
                 RegistryStatus::Failed);
        QVERIFY(unchanged());
        fs = saved;
    }
};

QTEST_GUILESS_MAIN(TestSerialRegistry)
#include "test_serial_registry.moc"
