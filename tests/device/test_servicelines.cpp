// The service tabs' lines: the identity lines as the device must receive them, the console's
// view of them, and the dose listing of the sum table.
#include <QtTest>

#include "core/runtime.h"
#include "device/servicelines.h"

using namespace kvr;

// Qt Test runs each private slot as one test, and each slot ending in _data fills a table that the
// slot of the same name then runs once per row, reading each column through QFETCH.
class TestServiceLines : public QObject {
    Q_OBJECT
private slots:
    // Each of the five lines is "SetHG", the build number, the field label, the value and the
    // token, joined by TABs and ended with CR LF, in the order BuildDate, Serial, Customer, Typ,
    // Notes.
    void identityLinesCarryBuildNumberKeyValueAndToken()
    {
        IdentityFields f;
        f.Firmware = QStringLiteral("1.3.0815");
        // The date goes out as day.month.year with two-digit day and month, so 2024-03-05 becomes
        // 05.03.2024.
        f.BuildDate = EncodeDate(2024, 3, 5);
        // The serial is padded with zeros to four digits, so 7 goes out as 0007.
        f.Serial = 7;
        f.Client = QStringLiteral("Labor µ");
        f.TypeValue = QStringLiteral("739000XC");
        f.Notes = QStringLiteral("keine");
        // The date is written with '.' whatever the program's date separator is just now.
        const QChar saved = FormatSettings().DateSeparator;
        // The separator is set to '/' just before the lines are built and restored before
        // QCOMPARE. A failing QCOMPARE returns at once, so restoring it first keeps '/' from
        // leaking into later tests.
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

    // The rows show that the build is up to four characters starting at the fifth one. "1.3.0815"
    // gives "0815", "1.5.25431" gives "2543", and "1.3.08" gives only "08".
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
        // An empty build still leaves its field in place, so the line starts
        // "SetHG\t\tBuildDate:\t".
        QVERIFY(IdentityLines(f, "Zz").constFirst().startsWith("SetHG\t" + build + "\tBuildDate:\t"));
    }

    // Indexes 0 to 3 map to fixed type texts, and 4 takes the free text passed in. Any other
    // index, either -1 or past the end, yields an empty value.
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

    // Every identity value is judged as the link will carry it: a refused text names its first
    // offending character, and whether it would cut the line or the registry record apart.
    void identityTextsGoOutOnlyAsTyped_data()
    {
        // At is counted in UTF-16 code units. For example, "ok " puts the emoji at 3, and the
        // emoji is named as one code point, not as two surrogates.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at"); // -1: accepted
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("splits");
        QTest::newRow("plain text") << "Labor Halle 3" << -1 << "" << false;
        QTest::newRow("empty") << "" << -1 << "" << false;
        QTest::newRow("Latin-1 accents and signs are one byte each")
            << QStringLiteral("Müller, Façade, µ ² ÿ ¤") << -1 << "" << false;
        QTest::newRow("a no-break space is printable Latin-1") << QStringLiteral("a\u00A0b") << -1 << "" << false;
        // Only TAB, CR, LF and ';' set SplitsFields, because they would break the line or the
        // registry record themselves.
        QTest::newRow("a TAB would start another field") << "a\tb" << 1 << "U+0009" << true;
        QTest::newRow("a CR would end the line") << "a\rb" << 1 << "U+000D" << true;
        QTest::newRow("an LF would end the line") << "a\n" << 1 << "U+000A" << true;
        QTest::newRow("a ';' would split the registry record")
            << "Labor; Halle" << 5 << QStringLiteral("„;“ (U+003B)") << true;
        // Characters above U+00FF are refused. As the row names say, č, Ċ and ĉ would reach the
        // device as CR, LF and TAB, yet they are not reported as splitting.
        QTest::newRow("č would go out as CR")
            << QStringLiteral("Kučera") << 2 << QStringLiteral("„č“ (U+010D)") << false;
        QTest::newRow("Ċ would go out as LF")
            << QStringLiteral("xĊ") << 1 << QStringLiteral("„Ċ“ (U+010A)") << false;
        QTest::newRow("ĉ would go out as TAB")
            << QStringLiteral("ĉ") << 0 << QStringLiteral("„ĉ“ (U+0109)") << false;
        QTest::newRow("the euro sign is not Latin-1")
            << QStringLiteral("5 €") << 2 << QStringLiteral("„€“ (U+20AC)") << false;
        QTest::newRow("an emoji is named as one character")
            << QStringLiteral("ok \U0001F600") << 3 << QStringLiteral("„\U0001F600“ (U+1F600)") << false;
        // Characters without a glyph are named only by their code, while printable ones are quoted
        // as „x“ before the code.
        QTest::newRow("a lone surrogate has no glyph") << QString(QChar(0xD800)) << 0 << "U+D800" << false;
        QTest::newRow("a NUL is a control byte") << QString(QChar(0)) << 0 << "U+0000" << false;
        QTest::newRow("an escape is a control byte") << "a\x1b" << 1 << "U+001B" << false;
        QTest::newRow("DEL is a control byte") << "\x7f" << 0 << "U+007F" << false;
        QTest::newRow("a C1 control is a control byte") << QString(QChar(0x85)) << 0 << "U+0085" << false;
    }
    // ok() must agree with At: a row is accepted exactly when At is negative.
    void identityTextsGoOutOnlyAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(QString, name);
        QFETCH(bool, splits);
        const TextFault f = IdentityTextFault(text);
        QCOMPARE(f.At, qsizetype(at));
        QCOMPARE(f.ok(), at < 0);
        QCOMPARE(f.Name, name);
        QCOMPARE(f.SplitsFields, splits);
    }

    // A fault that would split fields gets one general message naming the forbidden characters,
    // whatever the field. Any other fault names the field and the character.
    void refusedIdentityTextIsNamedInTheMessage()
    {
        QCOMPARE(IdentityTextMessage("Kunde", IdentityTextFault(QStringLiteral("Kučera"))),
                 QStringLiteral("Kunde: Das Zeichen „č“ (U+010D) kann nicht zum Gerät übertragen werden."));
        QCOMPARE(IdentityTextMessage("Notiz", IdentityTextFault("a;b")),
                 QStringLiteral("Kunde, Typ und Notiz dürfen keinen Tabulator, keinen Zeilenumbruch und kein "
                                "Semikolon enthalten."));
    }

    // A whole line keeps its TABs and CR LF; only what the link cannot carry is refused.
    void linkCarriesOnlyOneByteCharacters_data()
    {
        // LinkTextFault accepts every code unit up to 0xFF, control bytes included. At is the
        // index of the first unit above that, so in "SetHG\tč" the č sits at 6.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("at");
        QTest::newRow("a command line with TABs and CR LF") << "Info\tDevice\t\r\n" << -1;
        QTest::newRow("Latin-1 and control bytes up to 0xFF") << QStringLiteral("µ\x01ÿ\r\n") << -1;
        QTest::newRow("a character above 0xFF") << QStringLiteral("SetHG\tč\r\n") << 6;
        QTest::newRow("an emoji") << QStringLiteral("x\U0001F600\r\n") << 1;
        QTest::newRow("a lone low surrogate") << QString("ab") + QChar(0xDC00) << 2;
    }
    void linkCarriesOnlyOneByteCharacters()
    {
        QFETCH(QString, line);
        QFETCH(int, at);
        QCOMPARE(LinkTextFault(line).At, qsizetype(at));
    }

    // Only lines sent as identity lines, starting "Txd: SetHG" or "Txd Repeat: SetHG", have their
    // last field replaced by "**". A received SetHG text has no Txd prefix and is shown unchanged.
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
        // A lone CR or LF becomes its control picture (U+240D or U+240A), so one logged line stays
        // one console line.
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

    // A row counts as dose-on when its fifth column is not empty. Each run of such rows lists its
    // first row as "Dose start" and its last as "Dose end", each with that row's first two columns
    // and dose. A run still open at the final row gets a start only.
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
        // The first two columns hold d<r> and t<r>, so the listing shows which row each line came
        // from. The dose sits at index 4 and the remaining columns are filler up to the eight set
        // here.
        TextTable RL;
        RL.SetColCount(8);
        for (int r = 1; r <= doses.size(); ++r)
            RL.AddRow(
                {QStringLiteral("d%1").arg(r), QStringLiteral("t%1").arg(r), "v", "v", doses[r - 1], "", "", ""});
        QCOMPARE(DoseListing(RL), listing);
    }
};

// QTEST_GUILESS_MAIN builds main() on a QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestServiceLines)
#include "test_servicelines.moc"
