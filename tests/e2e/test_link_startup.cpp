// The program against the simulated device: finding it at start-up, on the user's choice
// of a port, and reading its information.
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>

#include <memory>

#include "app/mainform.h"
#include "app/sidemenu.h"
#include "display/inspector.h"
#include "display/toggleswitch.h"
#include "e2e_fixture.h"

using namespace kvr;

class TestLinkStartUp : public E2eTest {
    Q_OBJECT

    // The lines with each run of repeated probes as one: the program asks again when a busy
    // machine delays the device's answer past its window.
    static QStringList withoutRepeatedProbes(const QStringList& lines)
    {
        QStringList out;
        for (const QString& l : lines)
            if (out.isEmpty() || l != out.last() || l != "Info\\tDevice\\t") out << l;
        return out;
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

    void startUpWireOrder_data()
    {
        QTest::addColumn<bool>("setTime");
        QTest::newRow("without clock") << false;
        QTest::newRow("with clock") << true;
    }
    void startUpWireOrder()
    {
        QFETCH(bool, setTime);
        // A device of each start-up's own, so that its log holds that start-up alone.
        std::unique_ptr<Simulator> device;
        std::unique_ptr<TMainForm> form;
        startUpUntilFound(form, [&] {
            device = std::make_unique<Simulator>();
            auto f = std::make_unique<TMainForm>();
            runStartUp(*f, *device, setTime);
            return f;
        });
        if (QTest::currentTestFailed()) return;
        Simulator& sim = *device;
        TMainForm& f = *form;
        QStringList expected{"",
                             "ON",
                             "Info\\tDevice\\t",
                             "Datarecording\\tStop",
                             "",
                             "ON",
                             "Info\\tDevice\\t",
                             "Info\\tSettings\\t",
                             "Info\\tSensor1\\t",
                             "Info\\tSensor2\\t"};
        const QStringList got = withoutRepeatedProbes(sim.receivedSoFar());
        QCOMPARE(got.mid(0, expected.size()), expected);
        if (setTime) {
            QCOMPARE(got.size(), expected.size() + 2);
            QVERIFY(QRegularExpression(R"(^TIME\\t\d\d\\t\d\d\\t\d\d$)").match(got[expected.size()]).hasMatch());
            QVERIFY(
                QRegularExpression(R"(^DATE\\t\d\d\\t\d\d\\t\d\d$)").match(got[expected.size() + 1]).hasMatch());
            // The DATE line is not kept for a repeat; the start-up clears the flag the clock left set.
            QVERIFY(f.RepeatStr.isEmpty());
            QVERIFY(!f.DoNotRepeat);
        } else {
            QCOMPARE(got.size(), expected.size());
        }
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
        std::unique_ptr<TMainForm> form;
        startUpUntilFound(form, [&] {
            auto f = std::make_unique<TMainForm>();
            runStartUp(*f, sim);
            return f;
        });
        if (QTest::currentTestFailed()) return;
        TMainForm& f = *form;
        QCOMPARE(f.KVR.Serialnumber, QString("210042"));
        QVERIFY(f.KVR.Firmware.startsWith("1.3"));
        QVERIFY(f.KVR.Sensor1.connected);
        QVERIFY(f.KVR.Sensor2.connected);
        QCOMPARE(f.KVR.Sensor1.NumberOfChannels, 2);
        QCOMPARE(f.KVR.Sensor2.NumberOfChannels, 1);
        QCOMPARE(f.KVR.Sensor1.Serialnumber, QString("S1-1041"));
        QCOMPARE(f.KVR.Averaging, QString("20"));
        QCOMPARE(f.MittelungComboBox->currentText(), QString("1s"));
        QVERIFY(tabShown(f, f.Multi1));
        QVERIFY(tabShown(f, f.MultiTable1));
        QVERIFY(!tabShown(f, f.Multi2));
        QVERIFY(f.ControlPageControl->isVisibleTo(&f));
        QVERIFY(f.TransferAction.action->isVisible());
        QVERIFY(f.menuButtons[1]->isVisibleTo(f.SV));
        QCOMPARE(f.TransferAction.action->text(), QString("Recording is"));
        QVERIFY(f.CH2_Unit1->isChecked()); // sensor 2 reports µW/cm2
        const QStringList shown = f.KVRInspector->ShownText();
        QVERIFY(shown.join('\n').contains("210042"));
        QVERIFY(shown.join('\n').contains("S1-1041"));
        // every received line is in the console
        QVERIFY(memoLines(f).contains("Sensor 1: connected"));
    }

    // The list search goes past a port that opens but never answers, and finds the device
    // behind it.
    void savedPortMissingRunsListSearch()
    {
        Simulator silent(QJsonObject{{"silent", true}});
        Simulator device;
        writeSettings("/dev/kvr-not-there");
        PortName = "/dev/kvr-not-there";
        const QStringList ports{silent.path(), device.path()};
        SetPortListSource([ports] { return ports; });
        std::unique_ptr<TMainForm> form;
        startUpUntilFound(form, [&] {
            silent.clearLog(); // each search probes it afresh
            return startedWindow();
        });
        if (QTest::currentTestFailed()) return;
        TMainForm& f = *form;
        QVERIFY(f.DeviceConnected);
        QCOMPARE(PortName, device.path());
        QCOMPARE(silent.receivedSoFar().count("Info\\tDevice\\t"), 5);
        QVERIFY(memoLines(f).contains("Teste Port: " + silent.path()));
        QVERIFY(memoLines(f).contains("Teste Port: " + device.path()));
    }

    void noDeviceAnywhere()
    {
        writeSettings("/dev/kvr-not-there");
        SetPortListSource([] { return QStringList(); });
        TMainForm f;
        f.SV->Close();
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QVERIFY(f.SV->Opened());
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
        SetPortListSource([p = QStringList{a.path(), b.path()}] { return p; });
        {
            TMainForm f;
            f.show();
            QTimer::singleShot(400, &f, [&f] { f.close(); });
            f.PostCreate();
            QVERIFY(f.FormClosing);
        }
        SetAbortWaits(false);
        QTest::qWait(200);
        QVERIFY(a.received().count("Info\\tDevice\\t") < 5);
        QVERIFY(b.received().isEmpty());
    }

    void portChosenByUser()
    {
        Simulator sim;
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        TMainForm f;
        // Picked again while a busy machine keeps the device from answering in the probe's windows.
        QVERIFY(waitUntil([&] { return pickPort(f, sim.path(), &m_messages); }));
        const QStringList got = sim.receivedSoFar();
        QCOMPARE(got.mid(got.size() - 2), QStringList({"Datarecording\\tStop", "OFF"}));
        QVERIFY(f.DeviceConnected);
        QVERIFY(!f.PowerOn);
        QCOMPARE(f.PowerAction.action->text(), QString("Power ON"));
        QVERIFY(!got.contains("Info\\tSettings\\t"));
    }

    // A port that failed during the search is history once the device answers: power-off and
    // shutdown still send their lines.
    void failedPortBeforeDeviceClearsException()
    {
        Simulator sim;
        writeSettings("/dev/kvr-not-there");
        PortName = "/dev/kvr-not-there";
        SetPortListSource([p = QStringList{"/dev/kvr-not-there-either", sim.path()}] { return p; });
        std::unique_ptr<TMainForm> form;
        startUpUntilFound(form, startedWindow);
        if (QTest::currentTestFailed()) return;
        TMainForm& f = *form;
        QVERIFY(f.DeviceConnected);
        QVERIFY(!f.ComException);
        sim.clearLog();
        f.PowerAction.action->trigger();
        BUSY_TRY_VERIFY(sim.received().contains("OFF"));
    }
};

QTEST_MAIN(TestLinkStartUp)
#include "test_link_startup.moc"
