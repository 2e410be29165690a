// The program against the simulated device: the measuring option commands, the dose
// switches kept in step, and the one-shot repeat of a refused command.
#include <QtTest>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>

#include "app/mainform.h"
#include "display/toggleswitch.h"
#include "e2e_fixture.h"

using namespace kvr;

class TestLinkOptions : public E2eTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpTest(); }

    // The options: each switch's lines go out once, with their pauses, whichever copy is clicked.
    void optionLines_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("averaging 0s") << "avg0" << QStringList{"Set\\tAveraging\\t0s"};
        QTest::newRow("unit CH1 page") << "unit1" << QStringList{"Set\\tSensor1", "Set\\tUnit\\t1"};
        QTest::newRow("offset CH2 copy") << "offset2copy" << QStringList{"Set\\tSensor2", "Set\\tOffset"};
        QTest::newRow("dose CH1 copy") << "dose1copy"
                                       << QStringList{"Set\\tSensor1", "Datarecording\\tDose\\tStart"};
        QTest::newRow("reset min/max CH1") << "reset1" << QStringList{"Set\\tSensor1", "Datarecording\\tMinmax"};
        QTest::newRow("dose reset both")
            << "doseResetBoth" << QStringList{"Set\\tBoth", "Datarecording\\tDose\\tReset"};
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
            emit f.MittelungComboBox->activated(0);
        } else if (control == "unit1") {
            f.CH1_Unit1_1->click();
        } else if (control == "offset2copy") {
            f.Offset2Switch_1->setOn(true);
            QVERIFY(f.Offset2Switch->isOn());
        } else if (control == "dose1copy") {
            f.CH1_Dose_1->setOn(true);
            QVERIFY(f.CH1_Dose->isOn());
            QVERIFY(!f.DoseBothToggleSwitch->isOn());
        } else if (control == "reset1") {
            f.ToggleSwitch4->setOn(true);
            QVERIFY(!f.ToggleSwitch4->isOn()); // momentary: off again after its pause
            QVERIFY(!f.CH1_ResetMinMax->isOn());
        } else if (control == "doseResetBoth") {
            f.ResetDoseSwitch->setOn(true);
            QVERIFY(!f.ResetDoseSwitch->isOn());
        } else if (control == "doseBoth") {
            f.DoseBothToggleSwitch->setOn(true);
            for (ToggleSwitch* t : {f.CH1_Dose, f.CH2_Dose, f.CH1_Dose_1, f.CH2_Dose_1}) QVERIFY(t->isOn());
        }
        QTest::qWait(300);
        QCOMPARE(sim.receivedSoFar(), lines);
    }

    // The unit buttons as a person meets them at the default window size: each lies whole inside
    // its page, clear of its neighbours, and a click where it is drawn sends its sensor's
    // selector and its unit line.
    void unitButtonsAreWholeAndAClickSendsTheirLine_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("CH1 control page") << "CH1_ControlSheet";
        QTest::newRow("CH2 control page") << "CH2_ControlSheet";
        QTest::newRow("CH1 setup group") << "CH1SetupGroup";
        QTest::newRow("CH2 setup group") << "CH2SetupGroup";
    }
    void unitButtonsAreWholeAndAClickSendsTheirLine()
    {
        QFETCH(QString, page);
        // Two four-channel heads: both sensor tabs with their setup groups are shown.
        Simulator sim(QJsonObject(), "four-four.json");
        TMainForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        startUp(f, sim);
        QVERIFY(f.KVR.Sensor1.connected && f.KVR.Sensor2.connected);
        const int sensor = page.startsWith("CH1") ? 1 : 2;
        QWidget* w = nullptr;
        QList<QRadioButton*> buttons; // units 2, 1, 0
        if (page.endsWith("ControlSheet")) {
            w = sensor == 1 ? f.CH1_ControlSheet : f.CH2_ControlSheet;
            f.PageControl1->setCurrentWidget(f.Graph);
            f.ControlPageControl->setCurrentWidget(w);
            buttons = sensor == 1 ? QList<QRadioButton*>{f.CH1_Unit2_1, f.CH1_Unit1_1, f.CH1_Unit0_1}
                                  : QList<QRadioButton*>{f.CH2_Unit2_1, f.CH2_Unit1_1, f.CH2_Unit0_1};
        } else {
            w = sensor == 1 ? f.CH1SetupGroup : f.CH2SetupGroup;
            f.PageControl1->setCurrentWidget(sensor == 1 ? f.Multi1 : f.Multi2);
            buttons = sensor == 1 ? QList<QRadioButton*>{f.CH1_UNIT2, f.CH1_Unit1, f.CH1_Unit0}
                                  : QList<QRadioButton*>{f.CH2_Unit2, f.CH2_Unit1, f.CH2_Unit0};
        }
        BUSY_TRY_VERIFY(w->isVisible() && w->isEnabled());
        for (QRadioButton* b : buttons) {
            QVERIFY2(w->rect().contains(b->geometry()), qPrintable(b->text()));
            QVERIFY2(b->height() >= b->sizeHint().height() && b->width() >= b->sizeHint().width(),
                     qPrintable(b->text()));
            for (QRadioButton* other : buttons)
                if (other != b) QVERIFY2(!b->geometry().intersects(other->geometry()), qPrintable(b->text()));
        }
        const QString selector = QString("Set\\tSensor%1").arg(sensor);
        for (int i = 0; i < 3; ++i) {
            sim.clearLog();
            const QPoint centre = buttons[i]->geometry().center();
            QWidget* hit = w->childAt(centre);
            QCOMPARE(hit, static_cast<QWidget*>(buttons[i]));
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(w, centre));
            // Only the unit lines count: the program may still be asking for the device's state.
            const QStringList expected{selector, QString("Set\\tUnit\\t%1").arg(2 - i)};
            auto unitLines = [&] {
                QStringList out;
                for (const QString& l : sim.received())
                    if (l.startsWith("Set\\tSensor") || l.startsWith("Set\\tUnit")) out << l;
                return out;
            };
            BUSY_TRY_COMPARE(unitLines(), expected);
        }
    }

    // The both-sensor switch follows the per-sensor switches only when they agree, and never sends.
    void doseSwitchesKeepInStep()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        f.DoseBothToggleSwitch->setOn(true);
        sim.clearLog();
        f.CH1_Dose_1->setOn(false);
        QVERIFY(f.DoseBothToggleSwitch->isOn()); // CH2 still on: the switches disagree
        f.CH2_Dose_1->setOn(false);
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        f.CH1_Dose_1->setOn(true);
        QVERIFY(!f.DoseBothToggleSwitch->isOn());
        f.CH2_Dose->setOn(true);
        QVERIFY(f.DoseBothToggleSwitch->isOn());
        QTest::qWait(200);
        QCOMPARE(sim.receivedSoFar(),
                 QStringList({"Set\\tSensor1", "Datarecording\\tDose\\tStop", "Set\\tSensor2",
                              "Datarecording\\tDose\\tStop", "Set\\tSensor1", "Datarecording\\tDose\\tStart",
                              "Set\\tSensor2", "Datarecording\\tDose\\tStart"}));
    }

    // A refused command is repeated once, 500 ms later.
    void refusalRepeatsOnce()
    {
        Simulator sim;
        TMainForm f;
        startUp(f, sim);
        sim.control("refuse Set\\tOffset\\r\\n");
        QTest::qWait(100);
        sim.clearLog();
        f.Offset1ToggleSwitch1->setOn(true);
        BUSY_TRY_VERIFY(memoLines(f).contains("Txd Repeat: Set\tOffset"));
        QTest::qWait(700);
        QCOMPARE(sim.receivedSoFar(), QStringList({"Set\\tSensor1", "Set\\tOffset", "Set\\tOffset"}));
    }
};

QTEST_MAIN(TestLinkOptions)
#include "test_link_options.moc"
