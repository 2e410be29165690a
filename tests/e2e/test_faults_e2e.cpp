// The program against a device and a machine that misbehave: a save whose folder is gone, a
// power press inside the start-up connect, a device that streams on whatever it is told,
// settings paths that are no files, and data lines that do not fit the recording's layout.
#include <QtTest>
#include <QAction>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringEncoder>

#include "e2e_fixture.h"
#include "app/mainform.h"
#include "core/messages.h"
#include "device/answerparser.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "display/toggleswitch.h"
#include "files/datafile_save.h"
#include "settings/setupform.h"
#include "settings/setupwidgets.h"

#include <sys/stat.h>

using namespace kvr;

namespace {

// The Save questions answered in turn, and the order in which they came.
class OrderedSaveDialogs : public SaveDialogs {
public:
    QStringList names; // answers of the file dialog in turn; none left cancels
    QStringList order; // "ask" and "error" as they came
    QString AskFileName(QWidget*) override
    {
        order << "ask";
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    bool ConfirmOverwrite(QWidget*, const QString&) override { return true; }
    void ShowSaveError(QWidget*, const QString&) override { order << "error"; }
};

const QStringList kSwitchOff{"Datarecording\\tStop",        "Set\\tSensor1",
                             "Datarecording\\tDose\\tStop", "Set\\tSensor2",
                             "Datarecording\\tDose\\tStop", "OFF"};

// True when `want` occurs in `got` in its order, other lines between allowed.
bool inOrder(const QStringList& got, const QStringList& want)
{
    int i = 0;
    for (const QString& g : got)
        if (i < want.size() && g == want[i]) ++i;
    return i == want.size();
}

// A settings file in UTF-16 without the byte-order mark that would tell it.
QByteArray utf16WithoutMark()
{
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    return utf16(QStringLiteral("[Graph]\r\nDisplayTime=300\r\n"));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestFaultsE2E : public E2eTest {
    Q_OBJECT

    // The start-up against the simulator, and the wait until the device is connected and has
    // answered with its first head.
    void startUp(TMainForm& f, Simulator& sim)
    {
        E2eTest::startUp(f, sim);
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.KVR.Sensor1.connected);
    }
    void record(TMainForm& f, int rows)
    {
        f.TransferAction.action->trigger();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= rows);
        f.TransferAction.action->trigger();
        QVERIFY(!f.ReadData);
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }
    void cleanup()
    {
        SetAbortWaits(false);
        qputenv("ALLUSERSPROFILE", m_cfg.path().toLocal8Bit());
    }

    // The folder of the current file vanished: Save reports the error and offers Save As at
    // once, so the recording is not stranded; cancelling that offer changes nothing.
    void failedSaveOffersSaveAs_data()
    {
        QTest::addColumn<bool>("chooseAnother");
        QTest::newRow("another place is chosen") << true;
        QTest::newRow("the offer is cancelled") << false;
    }
    void failedSaveOffersSaveAs()
    {
        QFETCH(bool, chooseAnother);
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        startUp(f, sim);
        if (QTest::currentTestFailed()) return;
        record(f, 3);
        if (QTest::currentTestFailed()) return;

        QTemporaryDir out;
        const QString folder = out.filePath("stick");
        QVERIFY(QDir().mkpath(folder));
        const QString first = folder + "/first.csv", elsewhere = out.filePath("elsewhere.csv");
        OrderedSaveDialogs dialogs;
        f.SaveQuestions = &dialogs;
        dialogs.names = {first};
        f.SaveAction1.action->trigger();
        QCOMPARE(CurrentFileName, first);
        QVERIFY(QDir(folder).removeRecursively());

        dialogs.order.clear();
        dialogs.names = chooseAnother ? QStringList{elsewhere} : QStringList{};
        f.SaveAction1.action->trigger();
        QCOMPARE(dialogs.order, QStringList({"error", "ask"}));
        if (chooseAnother) {
            QCOMPARE(CurrentFileName, elsewhere);
            QCOMPARE(f.windowTitle(), QString("Software KVR - elsewhere.csv"));
            QFile saved(elsewhere);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray bytes = saved.readAll();
            QVERIFY(bytes.contains("File name;" + elsewhere.toLocal8Bit()));
            QVERIFY(bytes.contains(";" + f.RL->Cell(2, f.RL->RowCount()).toLatin1() + ";"));
        } else {
            QCOMPARE(CurrentFileName, first);
            QCOMPARE(f.windowTitle(), QString("Software KVR - first.csv"));
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A press of the power or the recording entry while the start-up connect still reads the
    // device does nothing; the window then shows the device as it is, switched on, and the
    // entries work once the connect is done.
    void entriesWaitForTheStartUpConnect()
    {
        // The presses need the entries armed inside the start-up connect, and so the device's
        // answers inside their windows: a busy machine may keep the device from giving them in
        // time, and the start-up is then run afresh.
        for (const QDeadlineTimer deadline(kBusyMachineMs);;) {
            Simulator sim(QJsonObject{{"reply_delay_ms", 20}});
            TMainForm f;
            f.show();
            bool starting = true, pressedPower = false, pressedRecording = false, clickedSwitch = false;
            QTimer presser;
            presser.setInterval(5);
            connect(&presser, &QTimer::timeout, &f, [&] {
                if (!starting) return;
                if (!pressedPower && f.PowerAction.action->text() == "Power OFF") {
                    pressedPower = true;
                    f.PowerAction.action->trigger();
                }
                if (!pressedRecording && f.TransferAction.action->text() == "Recording is") {
                    pressedRecording = true;
                    f.TransferAction.action->trigger();
                }
                if (!clickedSwitch && !f.ToggleSwitch2->isHidden()) {
                    clickedSwitch = true;
                    f.ToggleSwitch2->click(); // as a click of the user: toggles, then clicked()
                }
            });
            presser.start();
            runStartUp(f, sim);
            starting = false;
            presser.stop();
            if (!(pressedPower && pressedRecording && clickedSwitch) && !deadline.hasExpired()) continue;
            QVERIFY(pressedPower);
            QVERIFY(pressedRecording);
            QVERIFY(clickedSwitch);
            // Found by the start-up itself: the presses came after the heads were asked for.
            BUSY_TRY_VERIFY(connectAnswered(f));

            QTest::qWait(300);
            const QStringList got = sim.receivedSoFar();
            QVERIFY2(!got.contains("OFF"), qPrintable(got.join('\n')));
            QVERIFY(!got.contains("Datarecording\\tStart"));
            QVERIFY(got.contains("Info\\tSensor2\\t"));
            QVERIFY(f.PowerOn);
            QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
            QCOMPARE(f.TransferAction.action->text(), QString("Recording is"));
            QCOMPARE(MeasurementOpen, 0);
            QVERIFY(!f.ToggleSwitch2->isOn()); // the swallowed click does not show a recording
            QVERIFY(!f.TransferStartActive);

            f.PowerAction.action->trigger();
            QVERIFY(!f.PowerOn);
            QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
            BUSY_TRY_VERIFY(sim.received().contains("OFF"));
            return;
        }
    }

    // A device that ignores Stop and OFF and streams as fast as the link takes it: the stray
    // lines get one stop per half second, and the close and the power-off still finish within
    // their time budget, the device getting every switch-off line in its order.
    void streamingDeviceCannotHoldTheProgram_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("closing the window") << true;
        QTest::newRow("power off") << false;
    }
    void streamingDeviceCannotHoldTheProgram()
    {
        QFETCH(bool, closeWindow);
        Simulator sim;
        {
            TMainForm f;
            f.show();
            startUp(f, sim);
            if (QTest::currentTestFailed()) return;
            sim.control("stubborn on");
            sim.control("rate 0");
            f.TransferAction.action->trigger();
            BUSY_TRY_VERIFY(f.RL->RowCount() > 20);
            f.TransferAction.action->trigger(); // the device goes on: every line is now stray
            QVERIFY(!f.ReadData);

            QTest::qWait(300);
            const qsizetype mark = sim.receivedSoFar().size();
            QElapsedTimer window;
            window.start();
            QTest::qWait(2000);
            const qsizetype stops = sim.receivedSoFar().mid(mark).count("Datarecording\\tStop");
            const qint64 ms = window.elapsed();
            QVERIFY2(stops >= 1, "the streaming device is still told to stop");
            QVERIFY2(stops <= ms / kStrayStopIntervalMs + 1, qPrintable(QString::number(stops)));

            const qsizetype before = sim.receivedSoFar().size();
            QElapsedTimer took;
            took.start();
            if (closeWindow) {
                f.close();
                QVERIFY(f.FormClosing);
            } else {
                f.PowerAction.action->trigger();
                QVERIFY(!f.PowerOn);
                QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
            }
            // The switch-off ends within its budget; the margin is for a machine so busy that
            // its clock runs on while the program waits for the processor, and grows with the
            // build's slowness as the time-outs do. A hang never ends.
            QVERIFY2(took.elapsed() < kSwitchOffBudgetMs + 8000 * KVR_TEST_TIMEOUT_SCALE,
                     qPrintable(QString::number(took.elapsed()) + " ms"));
            SetAbortWaits(false);
            BUSY_TRY_VERIFY(sim.received().mid(before).contains("OFF"));
            QVERIFY2(inOrder(sim.received().mid(before), kSwitchOff),
                     qPrintable(sim.received().mid(before).join('\n')));
        }
    }

    // A settings path that is no regular file is not read: one message, the defaults, the
    // device still found, the path left as it was, and no second message at the close.
    void settingsPathThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("loop of symbolic links") << "loop";
        QTest::newRow("file in UTF-16 without its byte-order mark") << "undecodable";
    }
    void settingsPathThatIsNoFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir profile;
        qputenv("ALLUSERSPROFILE", profile.path().toLocal8Bit());
        const QString ini = profile.filePath("KVR/KVR.ini");
        QVERIFY(QDir().mkpath(profile.filePath("KVR")));
        if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", ini));
        else if (kind == "loop")
            QVERIFY(QFile::link(ini, ini));
        else if (kind == "undecodable")
            QVERIFY(writeBytes(ini, utf16WithoutMark()));
        else
            QVERIFY(QDir().mkpath(ini));

        Simulator sim;
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        {
            std::unique_ptr<TMainForm> form;
            startUpUntilFound(form, [this] {
                m_messages.clear(); // every start tells of the file
                return startedWindow();
            });
            if (QTest::currentTestFailed()) return;
            TMainForm& f = *form;
            QCOMPARE(m_messages.size(), 1);
            QVERIFY(m_messages.first().contains("KVR.ini"));
            QCOMPARE(f.SetupForm->DisplayTimeNumIO->value(), 120);
            QCOMPARE(f.SetupForm->CH2_maxRangeIO->value(), 2000.0);
            QVERIFY(f.DeviceConnected); // the list search found it
            f.close();
            QVERIFY(f.FormClosing);
        }
        SetAbortWaits(false);
        QCOMPARE(m_messages.size(), 1);
        const QFileInfo left(ini);
        QCOMPARE(left.isFile(), kind == "undecodable");
        QCOMPARE(left.isSymLink(), kind == "device" || kind == "loop");
        QCOMPARE(left.isDir(), kind == "folder");
        if (kind == "undecodable") {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), utf16WithoutMark());
        }
        BUSY_TRY_VERIFY(sim.received().contains("OFF"));
    }

    // Data lines whose field count does not fit the layout the header and the sensor answers
    // announced are not recorded; the console tells it once per recording, with the line's
    // number in the recording.
    void dataLinesThatDoNotFitAreNotRecorded()
    {
        // The sensor answer claims one channel while the lines carry four.
        QJsonObject head1{{"name", "UVAB"}, {"channels", 4}, {"channel_count_text", "1"}};
        Simulator sim(
            QJsonObject{{"rate_ms", 50}, {"sensors", QJsonArray{head1, QJsonObject{{"present", false}}}}});
        TMainForm f;
        startUp(f, sim);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(f.KVR.Sensor1.NumberOfChannels, 1);
        f.TransferAction.action->trigger();
        BUSY_TRY_VERIFY(memoLines(f).filter(QRegularExpression("^UVAB;")).size() >= 5);
        f.TransferAction.action->trigger();
        QCOMPARE(f.RL->RowCount(), 0);
        const QStringList told = memoLines(f).filter("does not fit");
        QCOMPARE(told.size(), 1);
        QVERIFY2(
            told.first().startsWith("Data line 1 does not fit the recording's layout (34 fields instead of 14)"),
            qPrintable(told.first()));
    }

    // A field lost to line noise in the middle of a recording costs that line only.
    void lineThatLostAFieldCostsOnlyItself()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}});
        TMainForm f;
        startUp(f, sim);
        if (QTest::currentTestFailed()) return;
        f.TransferAction.action->trigger();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 2);
        // 23 fields where the layout of two channels plus one has 24.
        const QString lost = "UVAB;" + QString("7.7;").repeated(22);
        sim.control("send " + lost + "\\r\\n" + lost + "\\r\\n");
        BUSY_TRY_VERIFY(memoLines(f).count(lost) == 2);
        const int rows = f.RL->RowCount();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= rows + 2);
        f.TransferAction.action->trigger();

        const QStringList memo = memoLines(f);
        const QStringList told = memo.filter("does not fit");
        QCOMPARE(told.size(), 1);
        // Its number counts the data lines of this recording up to it.
        const qsizetype at = memo.indexOf(told.first());
        const qsizetype number = memo.mid(0, at).filter(QRegularExpression("^UVAB;")).size();
        QVERIFY2(told.first().startsWith(QString("Data line %1 does not fit").arg(number)),
                 qPrintable(told.first()));
        for (int r = 1; r <= f.RL->RowCount(); ++r) QVERIFY(f.RL->Cell(3, r) != "7,7");
        QCOMPARE(f.MultiRL1->RowCount(), f.RL->RowCount());
    }
};

QTEST_MAIN(TestFaultsE2E)
#include "test_faults_e2e.moc"
