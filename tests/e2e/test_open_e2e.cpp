// The Open entry on the real main window: what a loaded file shows, what a refused file
// leaves alone, which names are opened at all, and Open during a recording.
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

#include "open_files.h"
#include "e2e_fixture.h"
#include "app/mainform.h"
#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "display/livegrid.h"
#include "display/toggleswitch.h"
#include "files/datafile_open.h"
#include "files/datafile_save.h"
#include "settings/setupform.h"

#include <algorithm>
#include <sys/stat.h>

using namespace kvr;

namespace {

// Answers the save dialog's file-name question with name and shows no dialog. The tests after Open
// leave name empty and still expect the file to be written under the opened file's own name.
class ScriptedSave : public SaveDialogs {
public:
    // The name AskFileName returns, unchanged, on every call.
    QString name;
    QString AskFileName(QWidget*) override { return name; }
};

// Reads the whole file, or returns an empty array when it cannot be opened, so a missing file
// compares as empty rather than stopping the test.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks up the widget's index on PageControl1 and asks whether that tab is shown. The Multi and
// MultiTable tabs are hidden or shown by what the opened file holds.
bool tabVisible(TMainForm& f, QWidget* w)
{
    return f.PageControl1->isTabVisible(f.PageControl1->indexOf(w));
}

// Rows are read from 1 through RowCount inclusive, each with its cells joined by '|'. Two lists
// then match only when every row and every cell matches.
QStringList tableRows(const TextTable& t)
{
    QStringList out;
    for (int r = 1; r <= t.RowCount(); ++r) out << t.Row(r).join('|');
    return out;
}

// What a refused file must leave as it was.
struct Snapshot {
    // Each field is captured by the constructor from the window or from globals such as
    // CurrentFileName and FormatSettings, when the snapshot is taken.
    QString file, caption, typ, sensorTyp, live1, live2;
    QStringList rl, m1, m2;
    bool multi1, multi2, addChannels, displayMode;
    QChar decimal;
    bool connected1;
    // Copies the values at construction, so a later Snapshot(f) taken after a refused Open can be
    // compared with it field by field.
    explicit Snapshot(TMainForm& f)
        : file(CurrentFileName),
          caption(f.windowTitle()),
          typ(f.KVR.Typ),
          sensorTyp(f.KVR.Sensor1.SensorTyp[0]),
          live1(f.LiveGrid->Cell(0, 1)),
          live2(f.LiveGrid->Cell(0, 2)),
          rl(tableRows(*f.RL)),
          m1(tableRows(*f.MultiRL1)),
          m2(tableRows(*f.MultiRL2)),
          multi1(tabVisible(f, f.Multi1)),
          multi2(tabVisible(f, f.MultiTable2)),
          addChannels(f.SetupForm->AddChannels->isEnabled()),
          displayMode(f.SetupForm->DisplayModeSwitch->isOn()),
          decimal(FormatSettings().DecimalSeparator),
          connected1(f.KVR.Sensor1.connected)
    {
    }
    // Compares every field. A field added to the struct must also be added here, or a change in it
    // passes unnoticed.
    bool operator==(const Snapshot& o) const
    {
        return file == o.file && caption == o.caption && typ == o.typ && sensorTyp == o.sensorTyp
            && live1 == o.live1 && live2 == o.live2 && rl == o.rl && m1 == o.m1 && m2 == o.m2 && multi1 == o.multi1
            && multi2 == o.multi2 && addChannels == o.addChannels && displayMode == o.displayMode
            && decimal == o.decimal && connected1 == o.connected1;
    }
};

} // namespace

// Opens files through the main window's Open handler, with a scripted file dialog and the
// fixture's message capture (m_messages) and question answer (m_answer).
class TestOpenE2e : public E2eTest {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes into the case's temporary directory and returns the path, so files of one test can be
    // reopened or overwritten by name.
    QString write(const QString& name, const QByteArray& bytes) { return writeInto(m_dir, name, bytes); }

    // The fixture's @FILE@ placeholder becomes an old path, so its File name line differs from
    // where the copy lies. Each call rewrites the same file, whose spaces reach the caption "KVR -
    // four plus one.csv".
    QString fourPlusOne()
    {
        QByteArray b = fixture("recording_4plus1.csv");
        b.replace("@FILE@", "C:\\old\\r.csv");
        return write("four plus one.csv", b);
    }

    // The form keeps a pointer to dlg, so dlg must outlive the call. An empty path stands for a
    // cancelled dialog, as cancelledDialogDoesNothing checks.
    void open(TMainForm& f, ScriptedOpen& dlg, const QString& path)
    {
        dlg.name = path;
        f.OpenQuestions = &dlg;
        f.KVR_CSV_OpenClick();
    }

private slots:
    void initTestCase() { setUpCase(); }
    // Each test starts with a decimal comma. Expected cells such as "101,0" rely on it, and the LF
    // file's test shows that opening changes it to a dot.
    void init()
    {
        setUpTest();
        FormatSettings().DecimalSeparator = ',';
    }

    // Display mode off and the Table tab current beforehand, so the checks below show that Open
    // itself turns display mode on and moves to Graph.
    void aLoadedFileIsShown()
    {
        TMainForm f;
        f.SetupForm->DisplayModeSwitch->setOn(false);
        f.PageControl1->setCurrentWidget(f.Table);
        ScriptedOpen dlg;
        const QString path = fourPlusOne();
        open(f, dlg, path);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(CurrentFileName, path);
        QCOMPARE(f.windowTitle(), QStringLiteral("KVR - four plus one.csv"));
        QCOMPARE(f.PageControl1->currentWidget(), f.Graph);
        QCOMPARE(f.PrintAction1.action->text(), QStringLiteral("Print Report"));
        QCOMPARE(f.ReportAction1.action->text(), QStringLiteral("Save Report"));
        QVERIFY(f.PrintAction1.handler && f.ReportAction1.handler);
        QVERIFY(!f.SaveAction1.handler);
        QVERIFY(f.SetupForm->DisplayModeSwitch->isOn());
        QVERIFY(f.SetupForm->CH1_AutoRangeSwitch->isOn() && f.SetupForm->CH2_AutoRangeSwitch->isOn());

        // Three data rows of the fixture in each table. Cell(3, 2) shows the value formatted with
        // the decimal comma.
        QCOMPARE(f.RL->RowCount(), 3);
        QCOMPARE(f.MultiRL1->RowCount(), 3);
        QCOMPARE(f.MultiRL2->RowCount(), 3);
        QCOMPARE(f.RL->Cell(3, 2), QStringLiteral("101,0"));
        QCOMPARE(f.MultiRL1->Cell(12, 3), QStringLiteral("41,00"));
        QCOMPARE(f.RL->ColumnName(5), QStringLiteral("Dose UV4"));
        QCOMPARE(f.CH1_TEMP_COLUMN, 15);
        QVERIFY(tabVisible(f, f.Multi1) && tabVisible(f, f.MultiTable1));
        QVERIFY(!tabVisible(f, f.Multi2) && !tabVisible(f, f.MultiTable2));
        QVERIFY(!f.SetupForm->AddChannels->isEnabled());
        QCOMPARE(f.LiveGrid->Cell(0, 1), QStringLiteral("UV4"));
        QCOMPARE(f.LiveGrid->Cell(0, 2), QStringLiteral("Pyro"));
        QCOMPARE(f.LiveGrid->Cell(1, 1), QString());
        QCOMPARE(f.KVR.Sensor1.NumberOfChannels, 4);
        QVERIFY(!f.SetupForm->Multi1_CheckBox[4]->isHidden());
        QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));

        // The redraw ran on the loaded rows: charts drawn, window dose in the grid, and the
        // recording entry's next press stops.
        QCOMPARE(MeasurementOpen, 1);
        // Item counts above zero in both charts show the redraw ran on the loaded rows and not on
        // empty tables.
        QVERIFY(f.Charts.RChart1.ItemCount(1) > 0);
        QVERIFY(f.Charts.MultiChart1.ItemCount(1) > 0);
        QVERIFY(!f.LiveGrid->Cell(2, 1).isEmpty());
    }

    // Save after Open writes the opened file again under its own name, with the cells the
    // tables now hold.
    void saveAfterOpenWritesTheOpenedFile()
    {
        TMainForm f;
        ScriptedOpen dlg;
        // A file without a second sensor; one of its rows lacks date and time, which brings the
        // single message checked next.
        const QString path = write("again.csv", fixture("absent_sensor2.csv"));
        open(f, dlg, path);
        // Its row without date and time is in the tables, but in no window.
        QCOMPARE(m_messages,
                 QStringList{"1 row of this file has no readable date and time. The dose, minimum and "
                             "maximum leave it out."});
        QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));
        ScriptedSave save;
        f.SaveQuestions = &save;
        // Save after Open writes to the opened path, which contents() then reads back.
        f.Save_KVRClick();
        QCOMPARE(f.windowTitle(), QStringLiteral("Software KVR - again.csv"));
        const QByteArray saved = contents(path);
        // The File name line carries the opened path in local 8-bit encoding, as the window wrote
        // it.
        QVERIFY(saved.contains("\r\nFile name;" + path.toLocal8Bit() + "\r\n"));
        QVERIFY(saved.contains("\r\nSensor type;1fach, Pyro2, KVR-Digital Sensor\r\n"));
        QVERIFY(saved.contains("\r\n;0;0;815,0;0;2,43;0;0;0\r\n"));
        // With sensor 2 absent in the opened file, no CH2 block may be written.
        QVERIFY(!saved.contains("[CH2 Info]"));
    }

    // The heads of a recording describe none of the rows of a file opened after it: Save then
    // writes the opened file back as it was, with its one head's block, titles and columns, not
    // the recorded heads' (an extra head block, their titles and units, cells in their columns).
    void saveAfterOpenFollowingARecordingWritesTheOpenedFileBackUnchanged()
    {
        // A short recording with a multi-channel head and a second sensor leaves heads in KVR that
        // the opened one-head file does not match.
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        PortName = sim.path();
        f.ConnectDevice(TMainForm::ConnectVariant::PowerOn);
        QVERIFY(f.comPort->Connected());
        awaitDevice(f, sim, &m_messages);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);
        f.TransferActionExecute();
        QVERIFY(!f.ReadData);
        QVERIFY(f.KVR.Sensor1.NumberOfChannels > 1 && f.KVR.Sensor2.connected);

        // A file as Save writes it, of one head with one channel; its averaging line is the
        // window's, which Save writes whatever file was opened.
        const QString path = m_dir.filePath("one head.csv");
        // A file as Save writes it. The Averaging line is taken from the window's combo box,
        // because Save writes the window's value whatever file was opened.
        const QByteArray file = "KVR data file\r\nwww.example.com\r\n\r\n[KVR Info]\r\n"
                                "KVR Radiometer 1-Kanal USB\r\nFirmware;1.02\r\nSerial N.;D-0007\r\n"
                                "Type;739002\r\nManu.Date;11.03.2024\r\n\r\n[Measurement information]\r\n"
                                "Measurement mode;Timing;\r\ntime interval;1 s\r\nAveraging;"
            + f.MittelungComboBox->currentText().toLatin1() + "\r\nFile name;" + path.toLocal8Bit()
            + "\r\nDecimal separator;, [comma]\r\n\r\n[CH1 Info]\r\n"
              "Sensor type;1fach, Pyro2, KVR-Digital Sensor\r\nType;TP-2\r\nSerial number;S-11\r\n"
              "Calibration date;12.01.2024\r\nWavelength range;300-3000 nm\r\nMeasuring range;2000 W/m2\r\n"
              "\r\n\r\n***File open***;03.05.2024;10:00:00\r\n"
              "*********************************Measurements *********************************\r\n"
              ";Date [DD.MM.YYYY]; Time [HH:MM:SS];CH1: Pyro2 [W/m2];CH2:  [];Dose CH1: Pyro2 [J/m2];"
              "Dose CH2:  [];Temp. CH1 [\260C];Temp. CH2 [\260C]\r\n"
              ";03.05.2024;10:00:00;812,5;0;0,81;0;21,5;0\r\n"
              ";03.05.2024;10:00:01;813,0;0;1,62;0;21,5;0\r\n"
              ";03.05.2024;10:00:02;815,25;0;2,43;0;21,75;0\r\n"
              "\r\n***File closed***;03.05.2024;10:00:02\r\n";
        write("one head.csv", file);
        m_messages.clear();
        ScriptedOpen dlg;
        open(f, dlg, path);
        // The recording was never saved, so Open asks before discarding it, and the captured
        // question is the only message.
        QCOMPARE(m_messages, QStringList{OpenDiscardsRecordingQuestion()});
        QCOMPARE(f.RL->RowCount(), 3);

        ScriptedSave save;
        f.SaveQuestions = &save;
        f.Save_KVRClick();
        const QStringList saved = QString::fromLatin1(contents(path)).split("\r\n");
        const QStringList opened = QString::fromLatin1(file).split("\r\n");
        // Line by line first, so a mismatch reports the first differing line. The count check then
        // catches extra or missing lines at the end.
        for (qsizetype i = 0; i < std::min(saved.size(), opened.size()); ++i) QCOMPARE(saved[i], opened[i]);
        QCOMPARE(saved.size(), opened.size());
    }

    void aFileWithLfLineEndsFillsTheTables()
    {
        TMainForm f;
        ScriptedOpen dlg;
        open(f, dlg, write("lf.csv", fixture("one_channel_dot_lf.csv")));
        QCOMPARE(f.RL->RowCount(), 3);
        // Dot decimals in an LF file are kept as written, and the separator globals switch to the
        // file's dot.
        QCOMPARE(f.RL->Cell(8, 3), QStringLiteral("23.5"));
        QCOMPARE(f.LiveGrid->Cell(0, 2), QStringLiteral("Temp Temperature"));
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
        QCOMPARE(f.KVR.ZSeparator, QChar('.'));
    }

    void aRefusedFileChangesNothing_data()
    {
        // An empty array stands for a path in a missing directory; "empty" and "fifo" are markers
        // the test turns into an empty file and a named pipe.
        QTest::addColumn<QByteArray>("bytes");
        QByteArray bad = fixture("recording_4plus1.csv");
        bad.replace("Number of Channels; 4", "Number of Channels; 7");
        QTest::newRow("a channel count the records cannot hold") << bad;
        QTest::newRow("a file that cannot be read") << QByteArray();
        QByteArray random;
        quint32 x = 7;
        for (int i = 0; i < 20000; ++i) {
            // A linear congruential step from seed 7. The top byte of each state gives the same
            // 20000 bytes on every run.
            x = x * 1103515245u + 12345u;
            random += char(x >> 24);
        }
        QTest::newRow("random bytes") << random;
        QTest::newRow("an empty file") << QByteArray("empty");
        const QByteArray good = fixture("recording_4plus1.csv");
        QByteArray utf16 = "\xff\xfe";
        // Each byte followed by a zero after the FF FE mark gives a little-endian UTF-16 copy of
        // the recording.
        for (char c : good) utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("a recording in UTF-16") << utf16;
        QTest::newRow("a recording with CR line ends") << QByteArray(good).replace("\r\n", "\r");
        // Cut before the CH2 block, so the header ends early; the next row cuts the file right
        // after a column title.
        QTest::newRow("a recording cut short in its header") << good.left(good.indexOf("[CH2 Info]"));
        QTest::newRow("a recording cut right after one of its column titles")
            << good.left(good.indexOf(";CH1: UVB [W/m2]"));
        QTest::newRow("a FIFO") << QByteArray("fifo");
        QTest::newRow("a megabyte of zero bytes") << QByteArray(1 << 20, '\0');
    }

    // A good file is opened first and display mode switched off, so a refused Open that turned it
    // on, or changed any tab, table or cell, shows in the comparison.
    void aRefusedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        TMainForm f;
        ScriptedOpen dlg;
        open(f, dlg, fourPlusOne());
        QVERIFY(m_messages.isEmpty());
        f.SetupForm->DisplayModeSwitch->setOn(false);
        const Snapshot before(f);

        QString path = m_dir.filePath("refused.csv");
        // A file left by an earlier row would be read instead, and mkfifo fails on an existing
        // path.
        QFile::remove(path);
        if (bytes.isEmpty())
            path = m_dir.filePath("missing/nothing.csv");
        else if (bytes == "empty")
            write("refused.csv", QByteArray());
        else if (bytes == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            write("refused.csv", bytes);
        open(f, dlg, path);
        // Exactly one message, naming the refused file, and the snapshot equal to the one taken
        // before.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QFileInfo(path).fileName()), qPrintable(m_messages[0]));
        QVERIFY(Snapshot(f) == before);
        QVERIFY(!f.SetupForm->DisplayModeSwitch->isOn());
    }

    void onlyCsvFilesAreOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("lower-case csv") << "a.csv" << true;
        QTest::newRow("upper-case CSV") << "B.CSV" << true;
        QTest::newRow("the last suffix counts") << "c.xml.csv" << true;
        QTest::newRow("an xml file does nothing") << "d.xml" << false;
        QTest::newRow("csv before another suffix does nothing") << "e.csv.bak" << false;
        QTest::newRow("no suffix does nothing") << "csv" << false;
    }

    void onlyCsvFilesAreOpened()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        TMainForm f;
        ScriptedOpen dlg;
        // The same good recording under each row's name, so only the suffix decides whether it is
        // opened.
        const QString path = write(name, contents(fourPlusOne()));
        open(f, dlg, path);
        QVERIFY(m_messages.isEmpty());
        // A name that is not opened gives no message either: tables, current file and caption stay
        // empty.
        QCOMPARE(f.RL->RowCount(), opened ? 3 : 0);
        QCOMPARE(CurrentFileName, opened ? path : QString());
        QCOMPARE(f.windowTitle().startsWith("KVR - "), opened);
    }

    void cancelledDialogDoesNothing()
    {
        TMainForm f;
        ScriptedOpen dlg;
        const QString caption = f.windowTitle();
        open(f, dlg, QString());
        // The dialog was asked once; its empty answer leaves caption and current file untouched.
        QCOMPARE(dlg.asked, 1);
        QCOMPARE(f.windowTitle(), caption);
        QVERIFY(CurrentFileName.isEmpty());
    }

    // A recording in the tables that no save has written is discarded only when the user
    // says so; one that has been saved, or a file that was opened, is replaced without a
    // question.
    void openAsksBeforeDiscardingAnUnsavedRecording_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("answer");
        QTest::newRow("unsaved, the user keeps it") << false << false;
        QTest::newRow("unsaved, the user discards it") << false << true;
        QTest::newRow("saved: no question") << true << false;
    }

    void openAsksBeforeDiscardingAnUnsavedRecording()
    {
        QFETCH(bool, saved);
        QFETCH(bool, answer);
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        powerOn(f, sim);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);
        f.TransferActionExecute();
        QVERIFY(!f.ReadData);
        ScriptedSave save;
        save.name = m_dir.filePath("recorded.csv");
        f.SaveQuestions = &save;
        // When saved is set, Save writes the recording to save.name before Open is tried.
        if (saved) f.Save_KVRClick();
        m_messages.clear();
        const Snapshot before(f);

        // The reply the captured question receives: true discards the recording.
        m_answer = answer;
        ScriptedOpen dlg;
        open(f, dlg, fourPlusOne());
        const bool asked = m_messages.contains(OpenDiscardsRecordingQuestion());
        QCOMPARE(asked, !saved);
        // Kept by the user: the file dialog is never shown and the snapshot is unchanged.
        if (!saved && !answer) {
            QCOMPARE(dlg.asked, 0);
            QVERIFY(Snapshot(f) == before);
            return;
        }
        QCOMPARE(dlg.asked, 1);
        QCOMPARE(f.RL->RowCount(), 3);
        QCOMPARE(f.windowTitle(), QStringLiteral("KVR - four plus one.csv"));

        // What was opened is on disk: the next Open replaces it without a question.
        m_messages.clear();
        // The opened file is on disk already, so the next Open asks nothing, whatever m_answer
        // holds.
        m_answer = false;
        open(f, dlg, write("other.csv", contents(fourPlusOne())));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(f.windowTitle(), QStringLiteral("KVR - other.csv"));
    }

    // Otherwise the device's next lines would join the loaded rows, and Save would write
    // the mixture over the opened file.
    void openDuringARecordingChangesNothingAndSaysSo()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        powerOn(f, sim);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);
        const QString firstDate = f.RL->Cell(1, 1);

        ScriptedOpen dlg;
        open(f, dlg, fourPlusOne());
        // During a recording the file dialog is never shown; the only message says why.
        QCOMPARE(dlg.asked, 0);
        QCOMPARE(m_messages, QStringList{OpenDuringRecordingMessage()});
        QVERIFY(CurrentFileName.isEmpty());
        QVERIFY(!f.windowTitle().startsWith("KVR - "));
        const int rows = f.RL->RowCount();
        // Rows keep arriving after the refused Open, and the first row's date is unchanged, so the
        // loaded rows did not replace the recorded ones.
        BUSY_TRY_VERIFY(f.RL->RowCount() > rows);
        QCOMPARE(f.RL->Cell(1, 1), firstDate);
        f.TransferActionExecute();
        QVERIFY(!f.ReadData);

        // Stopped, the same entry opens the file.
        m_messages.clear();
        // After the stop, the same Open shows the dialog and replaces the tables with the file's
        // three rows.
        open(f, dlg, fourPlusOne());
        QCOMPARE(dlg.asked, 1);
        QCOMPARE(f.RL->RowCount(), 3);
    }
};

// Builds main around TestOpenE2e, running its slots in order with initTestCase once and init
// before each.
QTEST_MAIN(TestOpenE2e)
#include "test_open_e2e.moc"
