// The send path against simulated devices: the console log, the repeat buffer, the answer
// wait's time-out, the search for the device when the port is closed, and the shutdown lines.
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/sidemenu.h"
#include "display/rchart_view.h"
#include "display/reportlistview.h"
#include "e2e_fixture.h"

using namespace kvr;

class TestSendPath : public E2eTest {
    Q_OBJECT

    QString lastMemoLine(TMainForm& f)
    {
        const QStringList lines = f.USBDataMemo->Lines();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // The device the search found is switched on, asked until it answers (once, unless a busy
    // machine delays its answer past the window), and only then given the line that started the
    // search.
    static bool askedUntilItAnswered(const QStringList& got)
    {
        if (got.size() < 3 || got.first() != "ON" || got.last() != "Info\\tSettings\\t") return false;
        for (const QString& l : got.mid(1, got.size() - 2))
            if (l != "Info\\tDevice\\t") return false;
        return true;
    }
    void openOn(TMainForm& f, const QString& path)
    {
        f.comPort->Port = path;
        PortName = path;
        f.comPort->Open();
        QVERIFY(f.comPort->Connected());
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

    void consoleAndRepeatBuffer()
    {
        Simulator sim;
        TMainForm f;
        openOn(f, sim.path());
        QVERIFY(f.USB_Send("\r\n"));
        QCOMPARE(lastMemoLine(f), QString("Txd: "));
        QCOMPARE(f.RepeatStr, QString("\r\n"));
        f.WaitAnswer();

        f.DoNotRepeat = true;
        f.USB_Send("Set\tSensor1\r\n");
        QVERIFY(f.RepeatStr.isEmpty());
        QVERIFY(!f.DoNotRepeat);
        QCOMPARE(lastMemoLine(f), QString("Txd: Set\tSensor1"));
        f.WaitAnswer();
        f.USB_Send("Set\tSensor2\r\n");
        QCOMPARE(f.RepeatStr, QString("Set\tSensor2\r\n"));
        f.WaitAnswer();
    }

    // A line whose answer is not an answer end is awaited until the time-out.
    void unansweredLineEndsByTimeout()
    {
        Simulator sim;
        TMainForm f;
        openOn(f, sim.path());
        QElapsedTimer t;
        t.start();
        f.USB_Send("Info\tSettings\t\r\n");
        QVERIFY(f.WaitForAnswer);
        f.WaitAnswer();
        QVERIFY(!f.WaitForAnswer);
        QVERIFY(f.TransferWatchdogFlag);
        QVERIFY(!f.TransferWatchdog.isActive());
        QVERIFY(t.elapsed() >= 90);
        // Bounded from above too, by the timer rather than the clock, which a busy machine
        // stretches: a time-out ten times too long would still pass the bound above.
        QCOMPARE(f.TransferWatchdog.interval(), 100);
    }

    void closedPortSearchFindsTheSecondPort()
    {
        // A busy machine may keep the device from answering the search's probes in their
        // windows; the program then rightly finds none, and the search is run afresh.
        for (const QDeadlineTimer deadline(kBusyMachineMs);;) {
            Simulator silent1(QJsonObject{{"silent", true}});
            Simulator device;
            Simulator silent3(QJsonObject{{"silent", true}});
            const QStringList ports{silent1.path(), device.path(), silent3.path()};
            SetPortListSource([ports] { return ports; });
            m_messages.clear();
            TMainForm f;
            f.DeviceConnected = false;
            QVERIFY(!f.comPort->Connected());
            QVERIFY(f.USB_Send("Info\tSettings\t\r\n"));
            f.WaitAnswer();
            if (!f.DeviceConnected && !deadline.hasExpired()) continue;
            QVERIFY(f.DeviceConnected);
            QVERIFY(!f.TestComPort);
            QCOMPARE(PortName, device.path());
            QCOMPARE(f.RibbonComboBox1->currentText(), device.path());

            const QStringList first = silent1.receivedSoFar();
            QCOMPARE(first.count("ON"), 1);
            QCOMPARE(first.count("Info\\tDevice\\t"), 5);
            QCOMPARE(first.size(), 6);
            const QStringList second = device.receivedSoFar();
            QVERIFY2(askedUntilItAnswered(second), qPrintable(second.join('|')));
            QVERIFY(silent3.received().isEmpty());
            QVERIFY(m_messages.isEmpty());
            return;
        }
    }

    void closedPortSearchWithoutDevice()
    {
        Simulator a(QJsonObject{{"silent", true}});
        Simulator b(QJsonObject{{"silent", true}});
        const QStringList ports{a.path(), b.path()};
        SetPortListSource([ports] { return ports; });
        TMainForm f;
        f.DeviceConnected = true; // a device had been connected: the loss is reported once
        f.USB_Send("Set\tSensor1\r\n");
        f.WaitAnswer();
        QVERIFY(!f.DeviceConnected);
        QCOMPARE(m_messages, QStringList("No connection to KVR device (" + b.path() + " Set\tSensor1\r\n)"));
        QCOMPARE(a.receivedSoFar().count("Info\\tDevice\\t"), 5);
        QCOMPARE(b.receivedSoFar().count("Info\\tDevice\\t"), 5);
        // The line still goes to the last port tried.
        QVERIFY(b.receivedSoFar().contains("Set\\tSensor1"));
    }

    // A listed port that cannot be opened is passed over without a nested search.
    void closedPortSearchSkipsUnopenablePort()
    {
        // Run afresh while a busy machine keeps the device from answering in the probes' windows.
        for (const QDeadlineTimer deadline(kBusyMachineMs);;) {
            Simulator device;
            const QStringList ports{QStringLiteral("/dev/nonexistent-kvr-port"), device.path()};
            SetPortListSource([ports] { return ports; });
            TMainForm f;
            QVERIFY(f.USB_Send("Info\tSettings\t\r\n"));
            f.WaitAnswer();
            if (!f.DeviceConnected && !deadline.hasExpired()) continue;
            QVERIFY(f.DeviceConnected);
            QCOMPARE(PortName, device.path());
            const QStringList got = device.receivedSoFar();
            QVERIFY2(askedUntilItAnswered(got), qPrintable(got.join('|')));
            return;
        }
    }

    void shutdownSendsSixLinesWhilePowered()
    {
        Simulator sim;
        {
            TMainForm f;
            openOn(f, sim.path());
            f.PowerOn = true;
            f.show();
            sim.clearLog();
            f.close();
            QVERIFY(!f.DeviceConnected);
            QVERIFY(f.FormClosing);
        }
        SetAbortWaits(false);
        QCOMPARE(sim.receivedSoFar(),
                 QStringList({"Datarecording\\tStop", "Set\\tSensor1", "Datarecording\\tDose\\tStop",
                              "Set\\tSensor2", "Datarecording\\tDose\\tStop", "OFF"}));
    }

    void shutdownSendsNothingWhenOffOrFailed_data()
    {
        QTest::addColumn<bool>("powerOn");
        QTest::addColumn<bool>("exception");
        QTest::newRow("off") << false << false;
        QTest::newRow("after a serial exception") << true << true;
    }
    void shutdownSendsNothingWhenOffOrFailed()
    {
        QFETCH(bool, powerOn);
        QFETCH(bool, exception);
        Simulator sim;
        {
            TMainForm f;
            openOn(f, sim.path());
            f.PowerOn = powerOn;
            f.ComException = exception;
            sim.clearLog();
            f.show();
            f.close();
        }
        SetAbortWaits(false);
        QTest::qWait(200);
        QVERIFY(sim.received().isEmpty());
    }

    // The console keeps at least the newest 10,000 lines and never grows without bound.
    void consoleKeepsNewestLines()
    {
        TMainForm f;
        for (int i = 1; i <= 25000; ++i) f.MemoAdd(QString::number(i));
        const QStringList lines = f.USBDataMemo->Lines();
        QVERIFY(lines.size() >= 10000);
        QVERIFY(lines.size() <= 11001);
        QCOMPARE(lines.last(), QString("25000"));
        QCOMPARE(lines.first().toInt(), 25000 - lines.size() + 1);
    }

    // The menu button hides the tables and the sum chart; the end of each animation shows them.
    void menuButtonTwice()
    {
        TMainForm f;
        f.show();
        const bool first = f.SV->Opened();
        for (int i = 1; i <= 2; ++i) {
            f.imgMenuClick();
            QVERIFY(f.RLView->isHidden());
            QVERIFY(f.RChart1->isHidden());
            QTRY_VERIFY(!f.RLView->isHidden() && !f.MultiRL1View->isHidden() && !f.RChart1->isHidden());
            QCOMPARE(f.SV->Opened(), i == 1 ? !first : first);
        }
        QCOMPARE(f.SV->width(), first ? f.SV->OpenedWidth : f.SV->CompactWidth);
    }

    void entriesBlankWithoutDevice()
    {
        SetPortListSource([] { return QStringList(); });
        TMainForm f;
        f.PostCreate();
        for (MenuAction* a :
             {&f.PowerAction, &f.TransferAction, &f.SaveAction1, &f.PrintAction1, &f.ReportAction1}) {
            QVERIFY(a->action->text().isEmpty());
            QVERIFY(a->action->icon().isNull());
            QVERIFY(!a->handler);
            a->action->trigger(); // does nothing
        }
        QVERIFY(!f.TransferAction.action->isVisible());
        // The invisible recording entry leaves the menu; the other blank entries keep their place.
        QVERIFY(!f.menuButtons[1]->isVisibleTo(f.SV));
        for (int i : {0, 4, 6, 7}) QVERIFY(f.menuButtons[i]->isVisibleTo(f.SV));
        QVERIFY(QRegularExpression("^v\\d+\\.\\d+\\.\\d+$").match(f.VersionString->text()).hasMatch());
        for (MenuAction* a : {&f.OpenAction1, &f.PortAction1, &f.SetupAction, &f.ResetZoom})
            QVERIFY(a->handler && !a->action->text().isEmpty());
        QCOMPARE(f.menuButtons.size(), 12);
        QStringList colors;
        for (int i = 0; i <= 4; ++i) colors << f.KVR.Sensor1.Color[i];
        QCOMPARE(colors, QStringList({"Blue", "Red", "Green", "Purple", "Navy"}));
        QCOMPARE(f.windowTitle(), QString("KVR Software"));
    }
};

QTEST_MAIN(TestSendPath)
#include "test_sendpath.moc"
