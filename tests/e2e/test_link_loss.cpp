// The program against the simulated device: losing the link (hang-up, removal of the port
// in use) and finding the device again when a port or a volume arrives.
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
#include "device/devicewatcher.h"
#include "display/inspector.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"
#include "e2e_fixture.h"

using namespace kvr;

class TestLinkLoss : public E2eTest {
    Q_OBJECT
    // Orders of a removal event and the hang-up of the port in use.
    enum Order { RemovalFirst, ReadErrorFirst, RemovalOfDeadPort };

    // The arrival of the device's port. A busy machine may keep the device from answering the
    // arrival's probe in its windows; the program then rightly stays without it, and the device
    // is plugged in again.
    static void plugIn(TMainForm& f, const QString& port)
    {
        const QDeadlineTimer deadline(kBusyMachineMs);
        do f.WMDEVICECHANGE(DeviceWatcher::Arrival, DeviceWatcher::Port, port);
        while (!f.DeviceConnected && !deadline.hasExpired());
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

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
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 3);
        const int from = memoLines(f).size();
        sim.control("hangup");
        BUSY_TRY_VERIFY(!m_messages.isEmpty());
        QTest::qWait(300);
        QCOMPARE(m_messages, QStringList("Lost connection to KVR device"));
        QVERIFY(f.ComException);
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QCOMPARE(MeasurementOpen, 0);
        for (MenuAction* a : {&f.PowerAction, &f.TransferAction}) QVERIFY(a->action->text().isEmpty());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        QVERIFY(!probedSince(f, from));
        QCOMPARE(PortName, sim.path());

        // The recording ends in the program as a stop ends it, and what arrived before the
        // hang-up stays savable.
        QVERIFY(!f.ReadData);
        QVERIFY(!f.ToggleSwitch2->isOn());
        // Unlocked; their setup groups, disabled with the device, come back with the next connect.
        for (QRadioButton* b : f.UnitButtons()) QVERIFY(!b->testAttribute(Qt::WA_ForceDisabled));
        for (RChart* c : {f.RChart1, f.MultiChart1, f.MultiChart2, f.ChannelRChart})
            QCOMPARE(c->mouseAction(), maZoomWindPos);
        QCOMPARE(f.PrintAction1.action->text(), QString("Print Report"));
        QCOMPARE(f.ReportAction1.action->text(), QString("Save Report"));
        const int rows = f.RL->RowCount();
        QTemporaryDir out;
        const QStringList saved = saveThroughMenu(f, out.filePath("kept.csv"));
        QCOMPARE(saved.size(), rows);
        QVERIFY(saved.last().startsWith(';' + f.RL->Cell(1, rows) + ';' + f.RL->Cell(2, rows) + ';'));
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
        const int from = memoLines(f).size();
        if (order == RemovalFirst) {
            f.WMDEVICECHANGE(DeviceWatcher::RemoveComplete, DeviceWatcher::Port, sim.path());
            sim.control("hangup");
            QTest::qWait(300);
        } else if (order == ReadErrorFirst) {
            sim.control("hangup");
            BUSY_TRY_VERIFY(!m_messages.isEmpty());
            f.WMDEVICECHANGE(DeviceWatcher::RemoveComplete, DeviceWatcher::Port, sim.path());
        } else {
            sim.control("hangup");
            QThread::msleep(500); // no events: the hang-up stays unnoticed until the next write
            f.WMDEVICECHANGE(DeviceWatcher::RemoveComplete, DeviceWatcher::Port, sim.path());
            QTest::qWait(300);
        }
        QCOMPARE(m_messages.count("USB Port of KVR removed!"), 1);
        QVERIFY(!m_messages.join('\n').contains("No connection"));
        // Checked on the program's own console: the other simulator's pseudo-terminal number
        // may be one that another process on the machine still writes to.
        QVERIFY(!probedSince(f, from));
        QCOMPARE(PortName, sim.path());
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        QVERIFY(f.ComException);
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QVERIFY(f.PowerAction.action->text().isEmpty());
        QVERIFY(m_messages.contains("USB Port of KVR removed!"));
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
        f.WMDEVICECHANGE(DeviceWatcher::RemoveComplete, DeviceWatcher::Port, "/dev/ttyUSB7");
        QCOMPARE(memoLines(f).mid(before),
                 QStringList({"WMDEVICECHANGE 32772 3", "WMDEVICECHANGE PORTNAME /dev/ttyUSB7"}));
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.PowerOn);
        QVERIFY(m_messages.isEmpty());
        f.WMDEVICECHANGE(DeviceWatcher::NodesChanged, 0, QString());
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
        plugIn(f, sim.path());
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.PowerOn);
        QCOMPARE(PortName, sim.path());
        QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
        QVERIFY(!sim.received().contains("Info\\tSettings\\t"));
    }

    // The delayed connect after a volume arrival. A volume is as often a USB stick as the
    // device: without an answer the program stays exactly as it was without a device (no
    // controls, no power entry, the port as it was, no message), and the
    // device's own later arrival is still handled.
    void volumeArrivalThenDelayedConnect_data()
    {
        QTest::addColumn<QString>("saved"); // what answers on the saved port
        QTest::newRow("device answers") << "device";
        QTest::newRow("silent port") << "silent";
        QTest::newRow("saved port gone") << "gone";
    }
    void volumeArrivalThenDelayedConnect()
    {
        QFETCH(QString, saved);
        const bool answers = saved == "device";
        Simulator savedSim(answers ? QJsonObject{} : QJsonObject{{"silent", true}});
        Simulator device;
        SetPortListSource([] { return QStringList(); });
        writeSettings(saved == "gone" ? QString("/dev/kvr-not-there") : savedSim.path());
        TMainForm f;
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.comPort->Connected());
        f.WMDEVICECHANGE(DeviceWatcher::Arrival, DeviceWatcher::Volume, "/dev/sdb1");
        QVERIFY(f.DeviceConnected);
        QVERIFY(f.ConnectTimer.isActive());
        f.WMDEVICECHANGE(DeviceWatcher::Arrival, DeviceWatcher::Port, device.path()); // meanwhile ignored
        QVERIFY(device.received().isEmpty());
        f.ConnectTimer.stop();
        f.ConnectTimerTimer();
        QVERIFY(!f.ConnectTimer.isActive());
        // A busy machine may keep the device from answering the delayed connect's probe in its
        // windows; the program then rightly stays without it, and the device is plugged in again.
        for (const QDeadlineTimer deadline(kBusyMachineMs);
             answers && !connectAsked(f) && !deadline.hasExpired();) {
            f.WMDEVICECHANGE(DeviceWatcher::Arrival, DeviceWatcher::Volume, "/dev/sdb1");
            f.ConnectTimer.stop();
            f.ConnectTimerTimer();
        }
        QCOMPARE(f.DeviceConnected, answers);
        QCOMPARE(f.PowerOn, answers);
        if (answers) {
            QCOMPARE(f.PowerAction.action->text(), QString("Power OFF"));
            QVERIFY(f.ControlPageControl->isVisibleTo(&f));
            QVERIFY(savedSim.receivedSoFar().contains("Info\\tSensor2\\t"));
            return;
        }
        QVERIFY(f.PowerAction.action->text().isEmpty());
        QVERIFY(!f.PowerAction.handler);
        QVERIFY(!f.ControlPageControl->isVisibleTo(&f));
        QVERIFY(!f.TransferAction.action->isVisible());
        QVERIFY(!f.comPort->Connected());
        QTest::qWait(200);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QVERIFY(!savedSim.received().contains("Info\\tSettings\\t"));

        SetPortListSource([p = device.path()] { return QStringList{p}; });
        plugIn(f, device.path());
        QVERIFY(f.DeviceConnected);
        QCOMPARE(PortName, device.path());
    }
};

QTEST_MAIN(TestLinkLoss)
#include "test_link_loss.moc"
