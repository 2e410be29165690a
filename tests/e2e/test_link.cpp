// The program against the simulated device: finding it at start-up and on the user's choice,
// reading its information, power, recording, option commands, and losing the link.
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>

#include "app/mainform.h"
#include "app/sidemenu.h"
#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "display/inspector.h"
#include "display/toggleswitch.h"
#include "simulator.h"

using namespace kvr;

// Each slot builds its own simulators and form. State shared between slots lives outside them: the
// temporary settings folder, the collected message texts, and the program's globals PortName,
// MeasurementOpen, the port-list source and the abort-waits flag. init resets the globals before
// every slot.
class TestLink : public QObject {
    Q_OBJECT
    QTemporaryDir m_cfg;
    // Texts of the messages the program tried to show. The handler from initTestCase appends to it
    // and init empties it, so each slot sees only its own messages and an empty list means no
    // message was raised.
    QStringList m_messages;
    // Orders of a removal event and the hang-up of the port in use.
    enum Order { RemovalFirst, ReadErrorFirst, RemovalOfDeadPort };

    // Writes the settings file with CRLF line endings: PortName under Setup, and SetTime as 1 or 0
    // under General. Truncate drops what an earlier slot wrote. A failed QVERIFY here returns from
    // this helper only, and the caller goes on.
    void writeSettings(const QString& port, bool setTime = false)
    {
        // QFile::open creates no folders, so the KVR folder is made first.
        QDir().mkpath(m_cfg.filePath("KVR"));
        QFile f(m_cfg.filePath("KVR/KVR.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Setup]\r\nPortName=%1\r\n[General]\r\nSetTime=%2\r\n")
                    .arg(port).arg(setTime ? 1 : 0).toUtf8());
    }
    // The program's console text split into lines, so a slot can look for a logged line or take
    // the lines added after a point.
    static QStringList memoLines(TMainForm& f) { return f.USBDataMemo->toPlainText().split('\n'); }
    // Goes from the page widget to its tab index and asks the tab bar whether that tab shows.
    static bool tabShown(TMainForm& f, QWidget* sheet) { return f.PageControl1->isTabVisible(f.PageControl1->indexOf(sheet)); }

    // Start-up against one simulator: the saved port is the simulator's.
    void startUp(TMainForm& f, Simulator& sim, bool setTime = false)
    {
        // Three things agree on the simulator: the settings file, the PortName global and the port
        // list. Whether PostCreate uses the saved port or searches the list, it can reach only
        // this simulator.
        writeSettings(sim.path(), setTime);
        PortName = sim.path();
        const QString p = sim.path();
        // The lambda keeps its own copy of the path. It is stored beyond this call and so must not
        // refer to the local variable.
        SetPortListSource([p] { return QStringList{p}; });
        f.PostCreate();
    }

private slots:
    // Must run before any form exists, so that the program looks for its settings under the
    // temporary folder that writeSettings fills.
    void initTestCase()
    {
        qputenv("ALLUSERSPROFILE", m_cfg.path().toLocal8Bit());
        // The kind is ignored; only the text is recorded.
        SetMessageHandler([this](MsgKind, const QString& t) { m_messages << t; return true; });
    }
    void init()
    {
        // Globals outlive each form, so everything a previous slot changed is put back here.
        m_messages.clear();
        SetPortListSource(nullptr);
        SetAbortWaits(false);
        MeasurementOpen = 0;
    }

    void startUpWireOrder_data()
    {
        QTest::addColumn<bool>("setTime");
        QTest::newRow("without clock") << false;
        QTest::newRow("with clock") << true;
    }
    // Lines are compared in the escaped form of the simulator's log, where each tab appears as a
    // backslash and a t. Without the clock the start-up sends exactly ten lines; with it, twelve.
    void startUpWireOrder()
    {
        QFETCH(bool, setTime);
        Simulator sim;
        TMainForm f;
        startUp(f, sim, setTime);
        QStringList expected{"", "ON", "Info\\tDevice\\t", "Datarecording\\tStop", "", "ON", "Info\\tDevice\\t",
                             "Info\\tSettings\\t", "Info\\tSensor1\\t", "Info\\tSensor2\\t"};
        // Waits for the full count: 10 lines, or 10 + 2 = 12 when SetTime adds the TIME and DATE
        // lines.
        QTRY_VERIFY(sim.received().size() >= expected.size() + (setTime ? 2 : 0));
        const QStringList got = sim.received();
        // Checks the exact order of the first ten lines, so a reordered query fails even when the
        // set of lines is right.
        QCOMPARE(got.mid(0, expected.size()), expected);
        if (setTime) {
            QCOMPARE(got.size(), expected.size() + 2);
            // In the raw string, a doubled backslash before t matches the escaped tab of the log.
            // Each field must be exactly two digits.
            QVERIFY(QRegularExpression(R"(^TIME\\t\d\d\\t\d\d\\t\d\d$)").match(got[expected.size()]).hasMatch());
            QVERIFY(QRegularExpression(R"(^DATE\\t\d\d\\t\d\d\\t\d\d$)").match(got[expected.size() + 1]).hasMatch());
            // The DATE line is not kept for a repeat; the start-up clears the flag the clock left set.
            QVERIFY(f.RepeatStr.isEmpty());
            QVERIFY(!f.DoNotRepeat);
        } else {
            QCOMPARE(got.size(), expected.size());
        }
        // After start-up the power entry offers the opposite action, and neither a recording nor a
        // message is left open.
        QVERIFY(f.PowerOn);
        QVERIFY(f.DeviceConnected);
        QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(m_messages.isEmpty());
    }

    // The answers fill the records, the inspectors and the controls.
    void informationAnswers()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        // These values are the simulator's default answers; only Firmware is matched by prefix.
        QCOMPARE(f.KVR.Serialnumber, QString("210042"));
        QVERIFY(f.KVR.Firmware.startsWith("1.3"));
        QVERIFY(f.KVR.Sensor1.connected);
        QVERIFY(f.KVR.Sensor2.connected);
        QCOMPARE(f.KVR.Sensor1.NumberOfChannels, 2);
        QCOMPARE(f.KVR.Sensor2.NumberOfChannels, 1);
        QCOMPARE(f.KVR.Sensor1.Serialnumber, QString("S1-1041"));
        QCOMPARE(f.KVR.Averaging, QString("20"));
        // The record keeps the raw "20" while the combo shows "1s", so the control is not filled
        // with the raw text.
        QCOMPARE(f.MittelungComboBox->currentText(), QString("1s"));
        // Sensor 1 reports two channels and sensor 2 one, and the tabs follow that: both sensor-1
        // pages show and Multi2 stays hidden.
        QVERIFY(tabShown(f, f.Multi1));
        QVERIFY(tabShown(f, f.MultiTable1));
        QVERIFY(!tabShown(f, f.Multi2));
        QVERIFY(f.ControlPageControl->isVisibleTo(&f));
        QVERIFY(f.TransferAction.action->isVisible());
        QVERIFY(f.menuButtons[1]->isVisibleTo(f.SV));
        QCOMPARE(f.TransferAction.action->text(), QString("Recording is"));
        QVERIFY(f.CH2_Unit1->isChecked());   // sensor 2 reports µW/cm2
        // The inspector must show the serial numbers of both the device and sensor 1.
        const QStringList shown = f.KVRInspector->ShownText();
        QVERIFY(shown.join('\n').contains("210042"));
        QVERIFY(shown.join('\n').contains("S1-1041"));
        // every received line is in the console
        QVERIFY(memoLines(f).contains("Sensor 1: connected"));
    }

    void savedPortMissingRunsListSearch()
    {
        // The silent simulator answers nothing, so it is probed and then passed over.
        Simulator silent(QJsonObject{{"silent", true}});
        Simulator device;
        writeSettings("/dev/kvr-not-there");
        PortName = "/dev/kvr-not-there";
        const QStringList ports{silent.path(), device.path()};
        SetPortListSource([ports] { return ports; });
        TMainForm f;
        f.PostCreate();
        QVERIFY(f.DeviceConnected);
        // The search writes the port it found back into PortName.
        QCOMPARE(PortName, device.path());
        // The silent port gets exactly five device queries before the search moves to the next
        // port.
        QCOMPARE(silent.received().count("Info\\tDevice\\t"), 5);
        QVERIFY(memoLines(f).contains("Teste Port: " + silent.path()));
        QVERIFY(memoLines(f).contains("Teste Port: " + device.path()));
    }

    void noDeviceAnywhere()
    {
        writeSettings("/dev/kvr-not-there");
        SetPortListSource([] { return QStringList(); });
        TMainForm f;
        // The side menu is closed first, so the check below shows that the failed start-up opened
        // it itself.
        f.SV->Close();
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QVERIFY(f.SV->Opened());
        // With no device, the power entry has neither a caption nor a handler. Failing to find one
        // raises no message.
        QVERIFY(f.PowerAction.action->text().isEmpty());
        QVERIFY(!f.PowerAction.handler);
        QVERIFY(m_messages.isEmpty());
    }

    // Closing the window during the search ends it: the remaining ports are not probed.
    void closeDuringSearch()
    {
        Simulator a(QJsonObject{{"silent", true}});
        Simulator b(QJsonObject{{"silent", true}});
        writeSettings("/dev/kvr-not-there");
        // The list is captured by copy in the lambda.
        SetPortListSource([p = QStringList{a.path(), b.path()}] { return p; });
        {
            TMainForm f;
            f.show();
            // Fires while PostCreate is still waiting on the silent ports, so the close happens
            // inside the search.
            QTimer::singleShot(400, &f, [&f] { f.close(); });
            f.PostCreate();
            // PostCreate returns once the window is closing and does not finish the ports.
            QVERIFY(f.FormClosing);
        }
        SetAbortWaits(false);
        QTest::qWait(200);
        // Fewer than five queries means the probe of the first port was cut short, and the second
        // port was never opened.
        QVERIFY(a.received().count("Info\\tDevice\\t") < 5);
        QVERIFY(b.received().isEmpty());
    }

    void portChosenByUser()
    {
        Simulator sim;
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        TMainForm f;
        // Fills RibbonComboBox1 from the port-list source; index 0 is the simulator.
        f.RefreshPortList();
        f.RibbonComboBox1->setCurrentIndex(0);
        f.RibbonComboBox1Click();
        QTRY_VERIFY(sim.received().contains("OFF"));
        const QStringList got = sim.received();
        // A connection by the user's choice ends with the recording stopped and the device
        // switched off.
        QCOMPARE(got.mid(got.size() - 2), QStringList({"Datarecording\\tStop", "OFF"}));
        QVERIFY(f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
        // The settings query of a full start-up is not sent on this path.
        QVERIFY(!got.contains("Info\\tSettings\\t"));
    }

    void powerOffAndOn()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        f.CH1_Dose->setOn(true);
        f.CH2_Dose->setOn(true);   // both on: the both-sensor switch follows
        QVERIFY(f.DoseBothToggleSwitch->isOn());
        // Lets the dose-start lines of the two switches reach the simulator before the log is
        // cleared, so they stay out of the compared list.
        QTest::qWait(150);
        sim.clearLog();
        f.PowerAction.action->trigger();
        QTRY_VERIFY(sim.received().size() >= 8);
        // Power-off stops the recording, stops dose recording per sensor, sends OFF, and then
        // stops dose recording for both.
        QCOMPARE(sim.received(), QStringList({"Datarecording\\tStop", "Set\\tSensor1", "Datarecording\\tDose\\tStop",
                                              "Set\\tSensor2", "Datarecording\\tDose\\tStop", "OFF",
                                              "Set\\tBoth", "Datarecording\\tDose\\tStop"}));
        QVERIFY(!f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
        QVERIFY(f.PowerAction.handler);
        QVERIFY(f.SaveAction1.action->text().isEmpty());
        // The port stays open while the device is off, so power-on needs no new connection.
        QVERIFY(f.comPort->Connected());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());

        sim.clearLog();
        f.PowerAction.action->trigger();
        QVERIFY(f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
        // Switching on again runs the information queries up to the sensor 2 query.
        QTRY_VERIFY(sim.received().contains("Info\\tSensor2\\t"));
    }

    void recordingStartAndStop()
    {
        Simulator sim(QJsonObject{{"rate_ms", 50}});
        TMainForm f;
        startUp(f, sim);
        // Non-default values, so the check below can show that a start resets them.
        f.KVR.Sensor1.Min[1] = 5;
        f.KVR.Sensor1.Max[1] = 9;
        sim.clearLog();
        f.TransferAction.action->trigger();
        // MeasurementOpen changes as soon as the entry is triggered; the Start line reaches the
        // simulator later, which is why that check retries.
        QCOMPARE(MeasurementOpen, 1);
        QVERIFY(f.ToggleSwitch2->isOn());
        QCOMPARE(f.SaveAction1.action->text(), QString("Save"));
        // Unit choices are locked on both sensor pages while recording.
        QVERIFY(!f.CH1_Unit0->isEnabled());
        QVERIFY(!f.CH2_Unit1_1->isEnabled());
        // A start resets minima to infinity and maxima to 0, for example Max[1] of sensor 1 goes
        // from 9 to 0.
        QVERIFY(std::isinf(f.KVR.Sensor2.Min[0]));
        QCOMPARE(f.KVR.Sensor1.Max[1], 0.0);
        QVERIFY(CurrentFileName.isEmpty());
        QTRY_VERIFY(sim.received().contains("Datarecording\\tStart"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ReadData);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QVERIFY(f.CH1_Unit0->isEnabled());
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QCOMPARE(f.ReportAction1.action->text(), QString("Save Report"));
        QTRY_VERIFY(sim.received().contains("Datarecording\\tStop"));
        // A single Start shows that the stop press sent no second start.
        QCOMPARE(sim.received().count("Datarecording\\tStart"), 1);
    }

    // A redraw from the tables leaves MeasurementOpen at 1: the next press only stops; and
    // while the power entry's sequence runs, the recording entry does nothing.
    void recordingAfterRedrawAndDuringPower()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        // Lets the start-up lines arrive before the log is cleared.
        QTest::qWait(150);
        sim.clearLog();
        // With TransferStartActive set, the press is swallowed: nothing changes and nothing is
        // sent.
        f.TransferStartActive = true;
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        f.TransferStartActive = false;
        // Stands for a redraw from the tables that left MeasurementOpen at 1 without a running
        // recording.
        MeasurementOpen = 1;
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QTest::qWait(200);
        // In 200 ms only one Stop arrived, so the swallowed press sent nothing and the stop press
        // started nothing.
        QCOMPARE(sim.received(), QStringList("Datarecording\\tStop"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 1);
        QVERIFY(f.ToggleSwitch2->isOn());
        QTRY_VERIFY(sim.received().contains("Datarecording\\tStart"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
    }

    void hangUpMidRecording_data()
    {
        QTest::addColumn<bool>("doseOn");
        QTest::newRow("plain") << false;
        QTest::newRow("dose recording on") << true;
    }
    void hangUpMidRecording()
    {
        QFETCH(bool, doseOn);
        Simulator sim(QJsonObject{{"rate_ms", 50}});
        Simulator other(QJsonObject{{"silent", true}});
        TMainForm f;
        startUp(f, sim);
        // Another port is listed too: the lost link must not start a search of it.
        SetPortListSource([a = other.path(), b = sim.path()] { return QStringList{a, b}; });
        if (doseOn) f.DoseBothToggleSwitch->setOn(true);
        f.TransferAction.action->trigger();
        // Lets the recording run before the line is hung up.
        QTest::qWait(200);
        // Hangs up the simulator's side, so the program's next read or write on the port fails.
        sim.control("hangup");
        QTRY_VERIFY(!m_messages.isEmpty());
        // The extra wait after the first message shows that no second message follows.
        QTest::qWait(300);
        QCOMPARE(m_messages, QStringList("Lost connection to KVR device"));
        QVERIFY(f.ComException);
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QCOMPARE(MeasurementOpen, 0);
        // All five menu entries lose their captions after the lost link.
        for (MenuAction* a : {&f.PowerAction, &f.TransferAction, &f.SaveAction1, &f.PrintAction1, &f.ReportAction1})
            QVERIFY(a->action->text().isEmpty());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        // The silent port never received a line, so no search was started.
        QVERIFY(other.received().isEmpty());
    }

    // Removal of the port in use and a read error, in either order: one reset, no crash.
    void removalAndReadError_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("doseOn");
        QTest::newRow("removal first") << int(RemovalFirst) << false;
        QTest::newRow("read error first") << int(ReadErrorFirst) << false;
        QTest::newRow("read error first, dose on") << int(ReadErrorFirst) << true;
        // The line hung up, but the removal event comes before the read error is noticed: the
        // dose-stop lines of the reset go into the dead port.
        QTest::newRow("removal of a dead port, dose on") << int(RemovalOfDeadPort) << true;
    }
    void removalAndReadError()
    {
        QFETCH(int, order);
        QFETCH(bool, doseOn);
        Simulator sim;
        Simulator other(QJsonObject{{"silent", true}});
        TMainForm f;
        startUp(f, sim);
        // Another port is listed too: the reset must not start a search of it.
        SetPortListSource([a = other.path(), b = sim.path()] { return QStringList{a, b}; });
        if (doseOn) {
            f.DoseBothToggleSwitch->setOn(true);
            QTest::qWait(150);
        }
        if (order == RemovalFirst) {
            // Sent before the hang-up, so the program hears of the removal while its port still
            // works.
            f.WMDEVICECHANGE(0x8004, 3, sim.path());
            sim.control("hangup");
            QTest::qWait(300);
        } else if (order == ReadErrorFirst) {
            sim.control("hangup");
            // Waits until the read error has raised its message, and only then delivers the
            // removal.
            QTRY_VERIFY(!m_messages.isEmpty());
            f.WMDEVICECHANGE(0x8004, 3, sim.path());
        } else {
            sim.control("hangup");
            QThread::msleep(500);   // no events: the hang-up stays unnoticed until the next write
            f.WMDEVICECHANGE(0x8004, 3, sim.path());
            QTest::qWait(300);
        }
        // Whatever the order, the removal message appears once and no "No connection" message is
        // raised.
        QCOMPARE(m_messages.count("USB Port of KVR removed!"), 1);
        QVERIFY(!m_messages.join('\n').contains("No connection"));
        QVERIFY(other.received().isEmpty());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        QVERIFY(f.ComException);
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QVERIFY(f.PowerAction.action->text().isEmpty());
        QVERIFY(m_messages.contains("USB Port of KVR removed!"));
        // Save and Print Report stay armed after the reset.
        QCOMPARE(f.SaveAction1.action->text(), QString("Save"));
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QVERIFY(f.SV->Opened());
    }

    void removalOfAnotherPort()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        const int before = memoLines(f).size();
        // Names a port other than the one in use.
        f.WMDEVICECHANGE(0x8004, 3, "/dev/ttyUSB7");
        // The code is logged in decimal, 0x8004 = 32772, followed by the second argument and then
        // a line with the port name. Nothing else happens.
        QCOMPARE(memoLines(f).mid(before), QStringList({"WMDEVICECHANGE 32772 3", "WMDEVICECHANGE PORTNAME /dev/ttyUSB7"}));
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.PowerOn);
        QVERIFY(m_messages.isEmpty());
        // With a second argument of 0 and an empty name, only the code and a trailing space are
        // logged, with no port-name line.
        f.WMDEVICECHANGE(7, 0, QString());
        QCOMPARE(memoLines(f).last(), QString("WMDEVICECHANGE 7 "));
    }

    void portArrivalWhileNoDevice()
    {
        Simulator sim;
        SetPortListSource([] { return QStringList(); });
        TMainForm f;
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        // The arrival connects before WMDEVICECHANGE returns, switches the device on and stores
        // the port in PortName.
        f.WMDEVICECHANGE(0x8000, 3, sim.path());
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.PowerOn);
        QCOMPARE(PortName, sim.path());
        QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
        // As with the user's choice, the settings query of a full start-up is not sent.
        QVERIFY(!sim.received().contains("Info\\tSettings\\t"));
    }

    // A port that failed during the search is history once the device answers: power-off and
    // shutdown still send their lines.
    void failedPortBeforeDeviceClearsException()
    {
        Simulator sim;
        writeSettings("/dev/kvr-not-there");
        PortName = "/dev/kvr-not-there";
        // The first listed port does not exist, so its open fails during the search before the
        // simulator is tried.
        SetPortListSource([p = QStringList{"/dev/kvr-not-there-either", sim.path()}] { return p; });
        TMainForm f;
        f.PostCreate();
        QVERIFY(f.DeviceConnected);
        // The failure of the earlier port no longer counts once the device has answered.
        QVERIFY(!f.ComException);
        // Lets the start-up lines arrive before the log is cleared.
        QTest::qWait(150);
        sim.clearLog();
        f.PowerAction.action->trigger();
        QTRY_VERIFY(sim.received().contains("OFF"));
    }

    // The delayed connect after a volume arrival: without an answer the device's own later
    // arrival is still handled.
    void volumeArrivalThenDelayedConnect_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("device answers") << true;
        QTest::newRow("no answer") << false;
    }
    void volumeArrivalThenDelayedConnect()
    {
        QFETCH(bool, answers);
        // Only the saved port is varied: it either answers like a device or stays silent.
        Simulator saved(answers ? QJsonObject{} : QJsonObject{{"silent", true}});
        Simulator device;
        // An empty list keeps start-up from searching, so the form starts without a device.
        SetPortListSource([] { return QStringList(); });
        writeSettings(saved.path());
        TMainForm f;
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        f.WMDEVICECHANGE(0x8000, 2, "/dev/sdb1");
        // The arrival marks the device connected at once and starts ConnectTimer instead of
        // connecting.
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.ConnectTimer.isActive());
        // While ConnectTimer runs, a port arrival is not acted on and sends nothing to the
        // arriving port.
        f.WMDEVICECHANGE(0x8000, 3, device.path());   // meanwhile ignored
        QVERIFY(device.received().isEmpty());
        // Stops the timer and calls its slot by hand, so the slot runs exactly once and at a known
        // point.
        f.ConnectTimer.stop();
        f.ConnectTimerTimer();
        QVERIFY(!f.ConnectTimer.isActive());
        QVERIFY(f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
        // Power is on either way, but the connection holds only if the saved port answered.
        QCOMPARE(f.DeviceConnected, answers);
        if (answers) {
            QTRY_VERIFY(saved.received().contains("Info\\tSensor2\\t"));
            return;
        }
        SetPortListSource([p = device.path()] { return QStringList{p}; });
        // After the failed connect, the device's own arrival connects it and becomes the saved
        // port.
        f.WMDEVICECHANGE(0x8000, 3, device.path());
        QVERIFY(f.DeviceConnected);
        QCOMPARE(PortName, device.path());
    }

    // The options: each switch's lines go out once, with their pauses, whichever copy is clicked.
    void optionLines_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("averaging 0s") << "avg0" << QStringList{"Set\\tAveraging\\t0s"};
        QTest::newRow("unit CH1 page") << "unit1" << QStringList{"Set\\tSensor1", "Set\\tUnit\\t1"};
        QTest::newRow("offset CH2 copy") << "offset2copy" << QStringList{"Set\\tSensor2", "Set\\tOffset"};
        QTest::newRow("dose CH1 copy") << "dose1copy" << QStringList{"Set\\tSensor1", "Datarecording\\tDose\\tStart"};
        QTest::newRow("reset min/max CH1") << "reset1" << QStringList{"Set\\tSensor1", "Datarecording\\tMinmax"};
        QTest::newRow("dose reset both") << "doseResetBoth" << QStringList{"Set\\tBoth", "Datarecording\\tDose\\tReset"};
        QTest::newRow("dose both") << "doseBoth" << QStringList{"Set\\tBoth", "Datarecording\\tDose\\tStart"};
    }
    void optionLines()
    {
        QFETCH(QString, control);
        QFETCH(QStringList, lines);
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        sim.clearLog();
        if (control == "avg0") {
            f.MittelungComboBox->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so
            // the signal is emitted by hand.
            emit f.MittelungComboBox->activated(0);
        } else if (control == "unit1") {
            f.CH1_Unit1_1->click();
        } else if (control == "offset2copy") {
            f.Offset2Switch_1->setOn(true);
            // Setting the copy switch also turns on the page switch.
            QVERIFY(f.Offset2Switch->isOn());
        } else if (control == "dose1copy") {
            f.CH1_Dose_1->setOn(true);
            QVERIFY(f.CH1_Dose->isOn());
            QVERIFY(!f.DoseBothToggleSwitch->isOn());
        } else if (control == "reset1") {
            f.ToggleSwitch4->setOn(true);
            QVERIFY(!f.ToggleSwitch4->isOn());   // momentary: off again after its pause
            QVERIFY(!f.CH1_ResetMinMax->isOn());
        } else if (control == "doseResetBoth") {
            f.ResetDoseSwitch->setOn(true);
            QVERIFY(!f.ResetDoseSwitch->isOn());
        } else if (control == "doseBoth") {
            f.DoseBothToggleSwitch->setOn(true);
            // The both-sensor switch turns on all four per-sensor copies.
            for (ToggleSwitch* t : {f.CH1_Dose, f.CH2_Dose, f.CH1_Dose_1, f.CH2_Dose_1}) QVERIFY(t->isOn());
        }
        // Long enough for all of the option's lines and pauses. The exact comparison also shows
        // that each line went out only once.
        QTest::qWait(300);
        QCOMPARE(sim.received(), lines);
    }

    // The both-sensor switch follows the per-sensor switches only when they agree, and never sends.
    void doseSwitchesKeepInStep()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        f.DoseBothToggleSwitch->setOn(true);
        // Lets the start lines of the both-sensor switch arrive before the log is cleared.
        QTest::qWait(150);
        sim.clearLog();
        f.CH1_Dose_1->setOn(false);
        QVERIFY(f.DoseBothToggleSwitch->isOn());   // CH2 still on: the switches disagree
        f.CH2_Dose_1->setOn(false);
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        f.CH1_Dose_1->setOn(true);
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        f.CH2_Dose->setOn(true);
        QVERIFY(f.DoseBothToggleSwitch->isOn());
        QTest::qWait(200);
        // Only per-sensor lines appear, one pair for each of the four presses and in their order,
        // so the both-sensor switch following them sent nothing.
        QCOMPARE(sim.received(), QStringList({"Set\\tSensor1", "Datarecording\\tDose\\tStop",
                                              "Set\\tSensor2", "Datarecording\\tDose\\tStop",
                                              "Set\\tSensor1", "Datarecording\\tDose\\tStart",
                                              "Set\\tSensor2", "Datarecording\\tDose\\tStart"}));
    }

    // A refused command is repeated once, 500 ms later.
    void refusalRepeatsOnce()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        // Tells the simulator to refuse this command; the text is in escaped form, with its line
        // ending.
        sim.control("refuse Set\\tOffset\\r\\n");
        // Gives the simulator time to take the control line before the log is cleared.
        QTest::qWait(100);
        sim.clearLog();
        f.Offset1ToggleSwitch1->setOn(true);
        // The console shows a real tab, while the simulator log below uses the escaped form.
        QTRY_VERIFY(memoLines(f).contains("Txd Repeat: Set\tOffset"));
        // 700 ms covers the repeat sent 500 ms after the refusal, and is long enough to show that
        // no third Offset follows.
        QTest::qWait(700);
        QCOMPARE(sim.received(), QStringList({"Set\\tSensor1", "Set\\tOffset", "Set\\tOffset"}));
    }
};

// Creates the application object and runs the private slots in the order they are declared, each
// data row as its own run.
QTEST_MAIN(TestLink)
#include "test_link.moc"
