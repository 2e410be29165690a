// The program against the simulated device: power and recording.
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "app/mainform.h"
#include "app/sidemenu.h"
#include "display/inspector.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"
#include "e2e_fixture.h"

using namespace kvr;

class TestLinkControl : public E2eTest {
    Q_OBJECT

    // Presses Power ON; returns once the program has read the device's answers to its connect.
    // The one press must switch the device on, and the device must answer it. A busy machine may
    // keep the program from hearing those answers in their windows; the device has then answered
    // all the same, and the press is made again after a Power OFF. Nothing else helps.
    static void pressPowerOn(TMainForm& f, Simulator& sim)
    {
        for (const QDeadlineTimer deadline(kBusyMachineMs);;) {
            const qsizetype heard = sim.receivedSoFar().size(), said = sim.sent().size();
            f.PowerAction.action->trigger();
            QVERIFY(f.PowerOn);
            QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
            QVERIFY2(sim.receivedSoFar().mid(heard).contains("ON"), "the press sent no ON");
            QVERIFY2(sim.state().value("powered").toBool(), "the press left the device off");
            if (connectAsked(f)) break;
            QVERIFY2(sim.sent().size() > said, "the device answered nothing the press sent");
            QVERIFY2(!deadline.hasExpired(), "the program never heard the device answer a press");
            qInfo("the connect missed the device's answers in their windows; the test presses again");
            f.PowerAction.action->trigger(); // off, to be switched on again
            QVERIFY(!f.PowerOn);
        }
        BUSY_TRY_VERIFY(connectAnswered(f));
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

    void powerOffAndOn()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        f.CH1_Dose->setOn(true);
        f.CH2_Dose->setOn(true); // both on: the both-sensor switch follows
        QVERIFY(f.DoseBothToggleSwitch->isOn());
        sim.clearLog();
        f.PowerAction.action->trigger();
        BUSY_TRY_VERIFY(sim.received().size() >= 8);
        QCOMPARE(
            sim.receivedSoFar(),
            QStringList({"Datarecording\\tStop", "Set\\tSensor1", "Datarecording\\tDose\\tStop", "Set\\tSensor2",
                         "Datarecording\\tDose\\tStop", "OFF", "Set\\tBoth", "Datarecording\\tDose\\tStop"}));
        QVERIFY(!f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
        QVERIFY(f.PowerAction.handler);
        QVERIFY(f.SaveAction1.action->text().isEmpty());
        QVERIFY(f.comPort->Connected());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());

        sim.clearLog();
        pressPowerOn(f, sim);
        QVERIFY(sim.receivedSoFar().contains("Info\\tSensor2\\t"));
    }

    void recordingStartAndStop()
    {
        Simulator sim(QJsonObject{{"rate_ms", 50}});
        TMainForm f;
        startUp(f, sim);
        f.KVR.Sensor1.Min[1] = 5;
        f.KVR.Sensor1.Max[1] = 9;
        sim.clearLog();
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 1);
        QVERIFY(f.ToggleSwitch2->isOn());
        QCOMPARE(f.SaveAction1.action->text(), QString("Save"));
        QVERIFY(!f.CH1_Unit0->isEnabled());
        QVERIFY(!f.CH2_Unit1_1->isEnabled());
        QVERIFY(std::isinf(f.KVR.Sensor2.Min[0]));
        QCOMPARE(f.KVR.Sensor1.Max[1], 0.0);
        QVERIFY(CurrentFileName.isEmpty());
        BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStart"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ReadData);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QVERIFY(f.CH1_Unit0->isEnabled());
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QCOMPARE(f.ReportAction1.action->text(), QString("Save Report"));
        BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStop"));
        QCOMPARE(sim.received().count("Datarecording\\tStart"), 1);
    }

    // A redraw from the tables leaves MeasurementOpen at 1: the next press only stops; and
    // while the power entry's sequence runs, the recording entry does nothing.
    void recordingAfterRedrawAndDuringPower()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        sim.clearLog();
        f.TransferStartActive = true;
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        f.TransferStartActive = false;
        MeasurementOpen = 1;
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ToggleSwitch2->isOn());
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QTest::qWait(200);
        QCOMPARE(sim.receivedSoFar(), QStringList("Datarecording\\tStop"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 1);
        QVERIFY(f.ToggleSwitch2->isOn());
        BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStart"));
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 0);
    }

    // Switching off keeps a recording: whether it was stopped first or is still running, the
    // rows stay, Save, Print Report and Save Report stay armed, and Save writes every row. A
    // running recording ends in the program as a stop ends it, and after switching on again
    // the recording entry starts a new one, as it does after a stop.
    void powerOffKeepsTheRecording_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stop, then power off") << true;
        QTest::newRow("power off while recording") << false;
    }
    void powerOffKeepsTheRecording()
    {
        QFETCH(bool, stopFirst);
        Simulator sim(QJsonObject{{"rate_ms", 50}});
        TMainForm f;
        startUp(f, sim);
        f.TransferAction.action->trigger();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 5);
        if (stopFirst) f.TransferAction.action->trigger();
        f.PowerAction.action->trigger();
        QVERIFY(!f.PowerOn);
        const int rows = f.RL->RowCount();
        QTest::qWait(200);
        QCOMPARE(f.RL->RowCount(), rows);
        QCOMPARE(MeasurementOpen, 0);
        QVERIFY(!f.ReadData);
        QVERIFY(!f.ToggleSwitch2->isOn());
        // Unlocked; their setup groups, disabled with the device, come back with the next connect.
        for (QRadioButton* b : f.UnitButtons()) QVERIFY(!b->testAttribute(Qt::WA_ForceDisabled));
        for (RChart* c : {f.RChart1, f.MultiChart1, f.MultiChart2, f.ChannelRChart})
            QCOMPARE(c->mouseAction(), maZoomWindPos);
        const std::pair<MenuAction*, QString> armed[] = {
            {&f.SaveAction1, "Save"}, {&f.PrintAction1, "Print Report"}, {&f.ReportAction1, "Save Report"}};
        for (const auto& [a, caption] : armed) {
            QCOMPARE(a->action->text(), caption);
            QVERIFY(a->handler);
        }
        QTemporaryDir out;
        const QStringList saved = saveThroughMenu(f, out.filePath("kept.csv"));
        QCOMPARE(saved.size(), rows);
        QVERIFY(saved.last().startsWith(';' + f.RL->Cell(1, rows) + ';' + f.RL->Cell(2, rows) + ';'));
        QVERIFY(m_messages.isEmpty());

        f.PowerAction.action->trigger();
        QVERIFY(f.PowerOn);
        for (QRadioButton* b : f.UnitButtons()) QVERIFY(b->isEnabled());
        awaitDevice(f, sim, &m_messages);
        sim.clearLog();
        f.TransferAction.action->trigger();
        QCOMPARE(MeasurementOpen, 1);
        QVERIFY(f.ToggleSwitch2->isOn());
        BUSY_TRY_VERIFY(sim.received().contains("Datarecording\\tStart"));
        QVERIFY(!sim.received().contains("Datarecording\\tStop"));
        f.TransferAction.action->trigger();
    }

    // A press of the recording switch that the running power or recording sequence swallows
    // leaves the switch showing what runs.
    void swallowedSwitchPressLeavesTheSwitch_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("idle") << false;
        QTest::newRow("recording") << true;
    }
    void swallowedSwitchPressLeavesTheSwitch()
    {
        QFETCH(bool, recording);
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        if (recording) f.TransferAction.action->trigger();
        QCOMPARE(f.ToggleSwitch2->isOn(), recording);
        f.TransferStartActive = true; // as inside the power entry's waits
        f.ToggleSwitch2->click();
        QCOMPARE(f.ToggleSwitch2->isOn(), recording);
        QCOMPARE(MeasurementOpen, recording ? 1 : 0);
        f.TransferStartActive = false;
        // An ordinary press still works and shows its outcome.
        f.ToggleSwitch2->click();
        QCOMPARE(f.ToggleSwitch2->isOn(), !recording);
        QCOMPARE(MeasurementOpen, recording ? 0 : 1);
        if (!recording) f.TransferAction.action->trigger();
    }

    // A lost link inside the power-off sequence blanks the power entry; the sequence's end
    // must leave a "Power ON" entry that acts, not a caption without a handler.
    void lostLinkInsidePowerOffLeavesAWorkingEntry()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        sim.control("hangup");
        // Its port leaves the list, as an unplugged device's does: a search must not find another
        // test's simulator on a pseudo-terminal that got the freed number.
        SetPortListSource([] { return QStringList(); });
        QThread::msleep(500); // no events: the hang-up is noticed by the power-off's writes
        f.PowerAction.action->trigger();
        QCOMPARE(m_messages, QStringList("Lost connection to KVR device")); // inside the sequence
        QVERIFY(!f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
        QVERIFY(f.PowerAction.handler);
        QVERIFY(!f.PowerAction.action->icon().isNull());
    }

    // An entry's handler that blanks or re-arms its own entry keeps running to its end on a
    // copy: the stored function it was called from is gone by then.
    void handlerThatReplacesItselfRunsToItsEnd_data()
    {
        QTest::addColumn<int>("way"); // 0: power entry, 1: recording entry, 2: recording switch
        QTest::newRow("power entry") << 0;
        QTest::newRow("recording entry") << 1;
        QTest::newRow("recording switch") << 2;
    }
    void handlerThatReplacesItselfRunsToItsEnd()
    {
        QFETCH(int, way);
        TMainForm f;
        MenuAction& entry = way == 0 ? f.PowerAction : f.TransferAction;
        auto token = std::make_shared<int>(1);
        const std::weak_ptr<int> watch = token;
        bool capturesAlive = false;
        f.ArmAction(entry, 16, "x", [&f, &entry, &watch, &capturesAlive, token] {
            f.DisarmAction(entry);
            capturesAlive = !watch.expired();
        });
        token.reset();
        if (way == 2)
            f.ToggleSwitch2->click();
        else
            entry.action->trigger();
        QVERIFY(capturesAlive);
        QVERIFY(!entry.handler);
    }

    // The zeroed dose, minimum and maximum of a recording start show in every inspector before
    // the first sample arrives.
    void recordingStartShowsZeroedValuesAtOnce()
    {
        Simulator sim(QJsonObject{{"rate_ms", 5000}});
        TMainForm f;
        startUp(f, sim);
        for (Sensor* s : {&f.KVR.Sensor1, &f.KVR.Sensor2}) {
            s->Dosis.fill(5);
            s->Min.fill(-1);
            s->Max.fill(9);
        }
        f.RefreshInspectors();
        f.TransferAction.action->trigger();
        QCOMPARE(f.RL->RowCount(), 0);
        QVERIFY(std::isinf(f.KVR.Sensor1.Min[1]));
        const std::pair<Inspector*, InspectorLayout> shown[] = {
            {f.KVRInspector, KVRInspectorLayout(f.KVR)},
            {f.Multi_1_Insp, MultiInspectorLayout(f.KVR, 1)},
            {f.Multi_2_Insp, MultiInspectorLayout(f.KVR, 2)},
            {f.AllChannelInsp, AllChannelInspectorLayout(f.KVR)}};
        for (const auto& [insp, layout] : shown) {
            Inspector fresh;
            fresh.Rebuild(layout);
            QCOMPARE(insp->ShownText(), fresh.ShownText());
        }
        // Zeroed, and shown as no value until the first sample.
        QVERIFY(f.Multi_1_Insp->ShownText().contains("max:|"));
        QVERIFY(!f.Multi_1_Insp->ShownText().contains("max:|9"));
        QVERIFY(!f.Multi_1_Insp->ShownText().contains("min:|INF"));
        QVERIFY(!f.Multi_1_Insp->ShownText().contains("Dose:|5"));
        f.TransferAction.action->trigger();
    }
};

QTEST_MAIN(TestLinkControl)
#include "test_link_control.moc"
