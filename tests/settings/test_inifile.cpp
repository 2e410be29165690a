/*
 * Tests IniFile, the reader and writer of the settings file, through text set in memory and
 * through files in temporary folders. The reading tests check how sections and keys are matched
 * without letter case, which duplicate wins, and how integers, Booleans and floats are parsed or
 * flagged invalid. The writing tests check that an edit keeps every other line, comment and line
 * ending, and adds new keys and sections in a fixed place. The file tests cover UTF-8 saving,
 * which encodings load and which are refused, load statuses, and symbolic links.
 */
#include <QtTest>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/inifile.h"
#include "core/runtime.h"

using namespace kvr;

namespace {

// Encodes without a byte-order mark; the data rows prepend the mark themselves where a row needs
// one.
QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text)
{
    QStringEncoder e(encoding);
    return e(text);
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void typedReads_data();
    void typedReads();
    void writes_data();
    void writes();
    void typedWritesIgnoreProcessSeparator();
    void fileRoundTrip();
    void loadStatus();
    void fileIsDecodedOrRefusedNeverGuessed_data();
    void fileIsDecodedOrRefusedNeverGuessed();
    void loopOfLinksIsNeitherReadNorReplaced();
};

void TestIniFile::readString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString def = "<def>";
    QTest::newRow("names ignore case") << "[Graph]\nCH1Max=5\n"
                                       << "GRAPH"
                                       << "ch1max"
                                       << "5";
    // Blanks around the section name, the key and the value are dropped.
    QTest::newRow("blanks trimmed") << "  [ Setup ]  \n  PortName  =  /dev/ttyUSB0  \n"
                                    << "Setup"
                                    << "PortName"
                                    << "/dev/ttyUSB0";
    QTest::newRow("backslashes literal") << "[Setup]\nPfad=C:\\Daten\\KVR\\\n"
                                         << "Setup"
                                         << "Pfad"
                                         << "C:\\Daten\\KVR\\";
    QTest::newRow("; and , literal in value") << "[A]\nk=a;b,c\n"
                                              << "A"
                                              << "k"
                                              << "a;b,c";
    QTest::newRow("quotes kept") << "[A]\nk=\"x\"\n"
                                 << "A"
                                 << "k"
                                 << "\"x\"";
    QTest::newRow("= inside value") << "[A]\nk=a=b\n"
                                    << "A"
                                    << "k"
                                    << "a=b";
    // A section called General is read like any other.
    QTest::newRow("General is ordinary") << "[General]\nSetTime=0\n"
                                         << "General"
                                         << "SetTime"
                                         << "0";
    // With duplicate keys, or sections that match without letter case, the first one found is
    // read.
    QTest::newRow("first duplicate key wins") << "[A]\nk=1\nk=2\n"
                                              << "A"
                                              << "k"
                                              << "1";
    QTest::newRow("first duplicate section wins") << "[A]\nk=1\n[a]\nk=2\n"
                                                  << "A"
                                                  << "k"
                                                  << "1";
    QTest::newRow("key of another section") << "[A]\nk=1\n[B]\n"
                                            << "B"
                                            << "k" << def;
    // Keys above the first section belong to no section.
    QTest::newRow("key before any section") << "k=1\n[A]\n"
                                            << "A"
                                            << "k" << def;
    QTest::newRow("comment is no key") << "[A]\n;k=1\n"
                                       << "A"
                                       << "k" << def;
    QTest::newRow("missing section") << "[A]\nk=1\n"
                                     << "Z"
                                     << "k" << def;
    QTest::newRow("empty value") << "[A]\nk=\n"
                                 << "A"
                                 << "k"
                                 << "";
    // CR LF endings leave no carriage return in the value.
    QTest::newRow("CR LF lines") << "[A]\r\nk=1\r\nj=2\r\n"
                                 << "A"
                                 << "j"
                                 << "2";
    QTest::newRow("no final line break") << "[A]\nk=1"
                                         << "A"
                                         << "k"
                                         << "1";
}

void TestIniFile::readString()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    IniFile ini;
    ini.setText(text);
    // Each row sets the whole file text and reads one key with "<def>" as default.
    QCOMPARE(ini.readString(section, key, "<def>"), expected);
}

void TestIniFile::typedReads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected"); // the default is 7 (true for Booleans)
    QTest::addColumn<bool>("invalid");

    // Expected values are doubles, so int, bool and float rows share one column.
    QTest::newRow("int decimal") << "int"
                                 << "12" << 12.0 << false;
    QTest::newRow("int negative") << "int"
                                  << "-5" << -5.0 << false;
    QTest::newRow("int hex") << "int"
                             << "0x1F" << 31.0 << false;
    QTest::newRow("int hex upper prefix") << "int"
                                          << "0X10" << 16.0 << false;
    // An empty value gives the default without setting the invalid flag; text that does not parse
    // gives the default and sets it.
    QTest::newRow("int empty") << "int"
                               << "" << 7.0 << false;
    QTest::newRow("int trailing text") << "int"
                                       << "12abc" << 7.0 << true;
    QTest::newRow("int float text") << "int"
                                    << "1.5" << 7.0 << true;
    QTest::newRow("int overflow") << "int"
                                  << "99999999999" << 7.0 << true;
    QTest::newRow("bool 1") << "bool"
                            << "1" << 1.0 << false;
    QTest::newRow("bool 0") << "bool"
                            << "0" << 0.0 << false;
    // Any non-zero number reads as true, and hex numbers are accepted as they are for integers.
    QTest::newRow("bool non-zero") << "bool"
                                   << "2" << 1.0 << false;
    QTest::newRow("bool hex one") << "bool"
                                  << "0x1" << 1.0 << false;
    QTest::newRow("bool hex zero") << "bool"
                                   << "0x0" << 0.0 << false;
    // A word is not a Boolean: the default true is returned and the value is flagged.
    QTest::newRow("bool word") << "bool"
                               << "false" << 1.0 << true;
    QTest::newRow("float dot") << "float"
                               << "12.5" << 12.5 << false;
    // Floats use a dot only; a comma is invalid whatever the process separator.
    QTest::newRow("float comma") << "float"
                                 << "12,5" << 7.0 << true;
    QTest::newRow("float exponent") << "float"
                                    << "1E38" << 1e38 << false;
    QTest::newRow("float integer") << "float"
                                   << "-200" << -200.0 << false;
    QTest::newRow("float empty") << "float"
                                 << "" << 7.0 << false;
    QTest::newRow("float text") << "float"
                                << "abc" << 7.0 << true;
    // Values beyond the double range, and the text INF, are refused.
    QTest::newRow("float overflow") << "float"
                                    << "1e999" << 7.0 << true;
    QTest::newRow("float INF") << "float"
                               << "INF" << 7.0 << true;
}

void TestIniFile::typedReads()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(double, expected);
    QFETCH(bool, invalid);
    IniFile ini;
    ini.setText("[S]\nk=" + value + "\n");
    bool bad = false;
    double got = 0;
    // readBool's result becomes 1 or 0 so it can be compared as a double.
    if (type == "int")
        got = ini.readInteger("S", "k", 7, &bad);
    else if (type == "bool")
        got = ini.readBool("S", "k", true, &bad) ? 1 : 0;
    else
        got = ini.readFloat("S", "k", 7.0, &bad);
    QCOMPARE(got, expected);
    QCOMPARE(bad, invalid);
}

void TestIniFile::writes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("writes"); // "Section|Key|Value"
    QTest::addColumn<QString>("after");

    // Sections appear in the order of their first write; a later key for Setup still joins the
    // existing Setup section, ahead of General.
    QTest::newRow("new file: sections in order of writing")
        << "" << QStringList{"Setup|Decimal|1", "General|SetTime|0", "Setup|Pfad|/d/"}
        << "[Setup]\nDecimal=1\nPfad=/d/\n[General]\nSetTime=0\n";
    // A new key goes right after the section's last key, ahead of the blank line and the comment
    // that stand before [B].
    QTest::newRow("new key after the section's last key")
        << "[A]\nx=1\n\n; about B\n[B]\ny=2\n"
        << QStringList{"A|z|3"} << "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n";
    // The rewritten line keeps the file's spelling of key and section, but loses the blanks around
    // '='.
    QTest::newRow("existing key rewritten in place, any case")
        << "[graph]\nch1MAX = 5\nCH1min=0\n"
        << QStringList{"Graph|CH1max|7.5"} << "[graph]\nch1MAX=7.5\nCH1min=0\n";
    // Writing the value the line already holds leaves the line untouched, blanks included.
    QTest::newRow("unchanged value keeps its line") << "[A]\n  k =  v  \n"
                                                    << QStringList{"A|k|v"} << "[A]\n  k =  v  \n";
    QTest::newRow("foreign sections and comments kept")
        << "; by hand\n[SYSTEM]\nVersion=1\n"
        << QStringList{"Setup|Decimal|0"} << "; by hand\n[SYSTEM]\nVersion=1\n[Setup]\nDecimal=0\n";
    QTest::newRow("CR LF file stays CR LF") << "[A]\r\nx=1\r\n" << QStringList{"A|y|2"} << "[A]\r\nx=1\r\ny=2\r\n";
    QTest::newRow("backslashes written literally")
        << "" << QStringList{"Setup|Pfad|C:\\a\\"} << "[Setup]\nPfad=C:\\a\\\n";
    // Each line break in the value becomes a blank, so "[B]" and "z=1" stay inside k's value.
    QTest::newRow("line break in a value cannot start a key")
        << "" << QStringList{"A|k|a\n[B]\nz=1"} << "[A]\nk=a [B] z=1\n";
}

void TestIniFile::writes()
{
    QFETCH(QString, before);
    QFETCH(QStringList, writes);
    QFETCH(QString, after);
    IniFile ini;
    ini.setText(before);
    for (const QString& w : writes) {
        const QStringList p = w.split('|');
        // The write spec is split on '|', so values in these rows cannot contain '|'.
        ini.writeString(p[0], p[1], p[2]);
    }
    QCOMPARE(ini.text(), after);
}

void TestIniFile::typedWritesIgnoreProcessSeparator()
{
    const QChar saved = FormatSettings().DecimalSeparator;
    // Set to a comma to show that typed writes still use a dot.
    FormatSettings().DecimalSeparator = ',';
    IniFile ini;
    ini.writeFloat("G", "a", 12.5);
    ini.writeFloat("G", "b", 200.0);
    // 200 is written without a fraction, and 1e38 with an upper-case E.
    ini.writeFloat("G", "c", 1e38);
    ini.writeFloat("G", "d", -0.25);
    ini.writeBool("G", "e", true);
    ini.writeBool("G", "f", false);
    ini.writeInteger("G", "g", -16711680);
    // Restored before the comparisons, since a failing QCOMPARE leaves the function and would keep
    // the comma for later tests.
    FormatSettings().DecimalSeparator = saved;
    QCOMPARE(ini.text(), QString("[G]\na=12.5\nb=200\nc=1E38\nd=-0.25\ne=1\nf=0\ng=-16711680\n"));
    // The value written with a dot reads back exactly.
    QCOMPARE(ini.readFloat("G", "a", 0), 12.5);
}

void TestIniFile::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KVR.ini");
    IniFile out(path);
    out.writeString("Setup", "Pfad", QString::fromUtf8("/home/jörg/Messdaten µ/"));
    // save writes UTF-8 with no byte-order mark, as the raw bytes below show.
    QVERIFY(out.save());

    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.readAll(), QByteArray("[Setup]\nPfad=/home/j\xC3\xB6rg/Messdaten \xC2\xB5/\n"));
    raw.close();

    IniFile in(path);
    QCOMPARE(in.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(in.readString("Setup", "Pfad", ""), QString::fromUtf8("/home/jörg/Messdaten µ/"));

    // A byte-order mark and a file saved in a Windows code page still read.
    QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("\xEF\xBB\xBF[Setup]\nA=1\n");
    raw.close();
    // The mark is skipped, so the only section is Setup with nothing in front of its name.
    QCOMPARE(in.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(in.sections(), QStringList{"Setup"});
    QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("[Setup]\nPfad=/home/j\xF6rg/\n");
    raw.close();
    // A byte that does not form valid UTF-8 makes the loader decode the file in the Windows code
    // page, as the expected ö shows.
    QCOMPARE(in.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(in.readString("Setup", "Pfad", ""), QString::fromUtf8("/home/jörg/"));
    // Bytes 0x80 to 0x9F are where the Windows code page and Latin-1 differ.
    QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("[Setup]\nPfad=/home/\x80 \x96 \x9F/\n");
    raw.close();
    QCOMPARE(in.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(in.readString("Setup", "Pfad", ""), QString::fromUtf8("/home/€ – Ÿ/"));
}

void TestIniFile::loadStatus()
{
    QTemporaryDir dir;
    IniFile missing(dir.filePath("none.ini"));
    // A missing file is NotFound, not a failure, and leaves errorString empty.
    QCOMPARE(missing.load(), IniFile::LoadStatus::NotFound);
    QVERIFY(missing.errorString().isEmpty());

    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    IniFile folder(dir.filePath("folder.ini"));
    // A folder in place of the file fails with a message and leaves no sections.
    QCOMPARE(folder.load(), IniFile::LoadStatus::Failed);
    QVERIFY(!folder.errorString().isEmpty());
    QVERIFY(folder.sections().isEmpty());

    // Saving where no file can be created reports it.
    IniFile nowhere(dir.filePath("nofolder/x.ini"));
    nowhere.writeBool("A", "b", true);
    QVERIFY(!nowhere.save());
    QVERIFY(!nowhere.errorString().isEmpty());
}

void TestIniFile::fileIsDecodedOrRefusedNeverGuessed_data()
{
    const QString text = QStringLiteral("[Setup]\r\nPfad=/home/jörg/€/\r\n; Notiz\r\n");
    // Neither encoding adds a mark; rows that should load prepend it.
    const QByteArray le = encoded(QStringEncoder::Utf16LE, text), be = encoded(QStringEncoder::Utf16BE, text);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read"); // false: refused, so that no save can overwrite it
    QTest::newRow("UTF-16 LE with its mark, as Windows editors save Unicode")
        << QByteArray("\xFF\xFE") + le << true;
    QTest::newRow("UTF-16 BE with its mark") << QByteArray("\xFE\xFF") + be << true;
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << true;
    // UTF-16 without a mark is refused rather than guessed.
    QTest::newRow("UTF-16 LE without its mark") << le << false;
    QTest::newRow("UTF-16 cut inside a character") << QByteArray("\xFF\xFE") + le.chopped(1) << false;
    QTest::newRow("UTF-16 with a lone surrogate")
        << QByteArray("\xFF\xFE") + le + QByteArray("\x00\xD8\x41\x00", 4) << false;
    // The UTF-32 mark begins with the UTF-16 LE mark, yet the file is refused.
    QTest::newRow("UTF-32 LE with its mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(QStringEncoder::Utf32LE, text) << false;
    // The length is given so that the NUL byte stays part of the data.
    QTest::newRow("a NUL byte in UTF-8 text") << QByteArray("[Setup]\r\nPfad=/a\0b/\r\n", 20) << false;
    QTest::newRow("binary data") << QByteArray("\x7F"
                                               "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                                               12)
                                 << false;
}

void TestIniFile::fileIsDecodedOrRefusedNeverGuessed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("KVR.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    IniFile ini(path);
    if (!read) {
        QCOMPARE(ini.load(), IniFile::LoadStatus::Failed);
        // A refused file names the reason in errorString and leaves no sections.
        QVERIFY2(ini.errorString().contains("not a text file"), qPrintable(ini.errorString()));
        QVERIFY(ini.sections().isEmpty());
        return;
    }
    QCOMPARE(ini.load(), IniFile::LoadStatus::Loaded);
    QCOMPARE(ini.readString("Setup", "Pfad", ""), QStringLiteral("/home/jörg/€/"));
    // Saved again as UTF-8, with every line and its line ends as they were.
    ini.writeBool("Setup", "Expand", false);
    QVERIFY(ini.save());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Expand joins after the section's last key, ahead of the comment, and takes the file's CR LF
    // ending.
    QCOMPARE(f.readAll(), QStringLiteral("[Setup]\r\nPfad=/home/jörg/€/\r\nExpand=0\r\n; Notiz\r\n").toUtf8());
}

void TestIniFile::loopOfLinksIsNeitherReadNorReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KVR.ini"), other = dir.filePath("other.ini");
    // The two links point at each other, forming a loop.
    QVERIFY(QFile::link(other, path));
    QVERIFY(QFile::link(path, other));
    IniFile ini(path);
    QCOMPARE(ini.load(), IniFile::LoadStatus::Failed);
    QVERIFY(!ini.errorString().isEmpty());
    ini.writeBool("A", "b", true);
    // Saving fails as well, and the link is left as it was, still pointing at other.ini.
    QVERIFY(!ini.save());
    QVERIFY(!ini.errorString().isEmpty());
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).symLinkTarget(), other);

    // A link to a file not yet made is no loop: the first save creates the file it names.
    const QString target = dir.filePath("made-later.ini"), link = dir.filePath("link.ini");
    QVERIFY(QFile::link(target, link));
    IniFile later(link);
    QCOMPARE(later.load(), IniFile::LoadStatus::NotFound);
    later.writeBool("A", "b", true);
    // Saving through the link creates the target file and keeps the link itself.
    QVERIFY(later.save());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(target).isFile());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
