// What the information answers leave on the main window's own controls: the factory tab's
// identity fields and the unit buttons. The answers are fed straight to the receive
// handler; no port is opened.
#include <QtTest>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <QTableView>
#include <QTabWidget>
#include <QAbstractItemModel>

#include "app/mainform.h"
#include "app/sidemenu.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"
#include "settings/setupwidgets.h"
#include "display/reportlistview.h"
#include "core/messages.h"
#include "core/runtime.h"

using namespace kvr;

// Each test builds its own TMainForm and passes answer text straight to f.Parser.Receive, then
// reads the form's widgets. Nothing is carried from one test to the next.
class TestReceiveControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The handler returns true for every message kind and ignores the text. It stays installed
        // for all the tests that follow.
        SetMessageHandler([](MsgKind, const QString&) { return true; });
    }

    // Each row gives the serial line that is sent and the serial expected afterwards. The test
    // first sets the field to 2, so a row that expects 2 means the field was left as it was.
    void identityFields_data()
    {
        QTest::addColumn<QString>("serialLine");
        QTest::addColumn<int>("serial");
        QTest::newRow("four digits") << "Serial N.: 0042" << 42;
        QTest::newRow("German key") << "Serien Nr.: 17" << 17;
        // A number the field cannot hold must not turn into a different serial number
        // that a later identity programming would write to the device.
        QTest::newRow("too large for the field keeps it") << "Serial N.: 210042" << 2;
        // The blanks split the digits, so the value is not read as any number at all. The expected
        // 2 shows that the field keeps its old value rather than taking the first group, 73.
        QTest::newRow("not a number keeps it") << "Serial N.: 73 90 00 0002" << 2;
    }
    void identityFields()
    {
        QFETCH(QString, serialLine);
        QFETCH(int, serial);
        TMainForm f;
        // This is a marker value that a rejected serial line must leave in place.
        f.SerialNumber->setValue(2);
        // The date is taken before the answer arrives because 31.02.2020 is not a real date, and
        // the picker must not change.
        const QDate before = f.BuildDate->date();
        // The answers are read as an information reply only while this flag is set. The final
        // check shows that the block clears it once handled.
        f.ReadDevice = true;
        // All five lines arrive in one Receive call, and each ends with \r\n.
        f.Parser.Receive(serialLine
                         + "\r\nType: RM 22\r\nManu.Date: 31.02.2020\r\n"
                           "Customer: Lab A\r\nNotes: none\r\n");
        QCOMPARE(f.SerialNumber->value(), serial);
        QCOMPARE(f.TypeEdit->text(), QString("RM 22"));
        QCOMPARE(f.BuildDate->date(), before); // no such date: the picker stays
        QCOMPARE(f.ClientEdit1->text(), QString("Lab A"));
        QCOMPARE(f.NotizEdit->text(), QString("none"));
        QVERIFY(!f.ReadDevice);
    }

    void validBuildDateIsShown()
    {
        TMainForm f;
        f.ReadDevice = true;
        // A key with a blank in place of the colon is accepted as well. The valid day.month.year
        // text lands in the picker as 5 March 2021.
        f.Parser.Receive("Herst.Dat. 05.03.2021\r\n");
        QCOMPARE(f.BuildDate->date(), QDate(2021, 3, 5));
    }

    // The pressed index counts from Unit0. The captions are listed in button order Unit2, Unit1,
    // Unit0, which is the reverse.
    void unitLinePressesAndCaptionsBothSets_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("pressed");          // 0, 1, 2 = Unit0, Unit1, Unit2
        QTest::addColumn<QStringList>("captions"); // Unit2, Unit1, Unit0
        // Firmware 1.25 given W/cm2 presses Unit1 and labels the three buttons mW/cm², W/cm²,
        // W/m².
        QTest::newRow("old firmware") << "1.25"
                                      << "W/cm2" << 1 << QStringList{"mW/cm\u00B2", "W/cm\u00B2", "W/m\u00B2"};
        QTest::newRow("firmware 1.30") << "1.30" << QString::fromLatin1("\xB5W/cm2") << 1
                                       << QStringList{"mW/cm\u00B2", "\u00B5W/cm\u00B2", "W/m\u00B2"};
        // A lux unit swaps all three captions to lx, klx, Mlx. Mlx then presses Unit0.
        QTest::newRow("lux") << "1.30"
                             << "Mlx" << 0 << QStringList{"lx", "klx", "Mlx"};
    }
    void unitLinePressesAndCaptionsBothSets()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, unit);
        QFETCH(int, pressed);
        QFETCH(QStringList, captions);
        TMainForm f;
        f.ReadDevice = true;
        // The unit line uses a semicolon and comes after the Sensor 2 presence line, and the
        // buttons read here are the CH2_ ones. The Notes line sits in between.
        f.Parser.Receive("Firmware: " + firmware + "\r\nNotes: x\r\nSensor 2: connected\r\nUnit; " + unit
                         + "\r\n");
        // Both button sets must show the same captions and the same pressed button.
        const QList<QRadioButton*> sets[] = {{f.CH2_Unit2, f.CH2_Unit1, f.CH2_Unit0},
                                             {f.CH2_Unit2_1, f.CH2_Unit1_1, f.CH2_Unit0_1}};
        for (const auto& set : sets) {
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(set[i]->text(), captions[i]);
                // The index i walks Unit2, Unit1, Unit0, so 2 - i gives the unit number. For
                // pressed = 1 only the middle button is expected to be checked.
                QCOMPARE(set[i]->isChecked(), 2 - i == pressed);
            }
        }
    }
    // The sum table's columns share the table's width as it is after the window changed
    // size, not as it was before.
    void sumTableColumnsFollowAResize()
    {
        TMainForm f;
        // The form is shown at a known size with the Table tab current, so RLView has a real,
        // laid-out width.
        f.resize(900, 700);
        f.show();
        f.PageControl1->setCurrentWidget(f.Table);
        // Widths are only measured after the window has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The window first grows and then shrinks. A width left over from the previous size fails
        // in either direction.
        for (int w : {1300, 1000}) {
            f.resize(w, 700);
            // This lets the resize and the layout it triggers finish before any widths are read.
            QCoreApplication::processEvents();
            const int n = f.RLView->model()->columnCount();
            QVERIFY(n > 0);
            // Ten pixels are set aside and the rest is split by integer division. For example, a
            // 1210-pixel view with 6 columns gives 200 per column.
            const int want = (f.RLView->width() - 10) / n;
            for (int c = 0; c < n; ++c) QCOMPARE(f.RLView->columnWidth(c), want);
        }
    }
    // Presence lines and the channel count show and hide the sensor's controls.
    void presenceAndChannelCount()
    {
        TMainForm f;
        // Looks up the tab that holds the widget w and asks whether that tab is shown.
        auto tab = [&](QTabWidget* t, QWidget* w) { return t->isTabVisible(t->indexOf(w)); };
        // No ReadDevice flag is set here, yet the presence and channel-count lines still act on
        // the controls. The channel count also uses a semicolon.
        f.Parser.Receive("Sensor 1: connected\r\nNumber of Channels; 3\r\n");
        QVERIFY(tab(f.PageControl1, f.Multi1));
        QVERIFY(tab(f.PageControl1, f.MultiTable1));
        QVERIFY(tab(f.ControlPageControl, f.CH1_ControlSheet));
        // The form is never shown, so isVisible would be false everywhere. isVisibleTo checks the
        // widget's own shown state relative to its parent.
        QVERIFY(f.CH1SetupGroup->isVisibleTo(f.CH1SetupGroup->parentWidget()));
        QVERIFY(f.ToggleSwitch2->isVisibleTo(f.ToggleSwitch2->parentWidget()));
        QVERIFY(f.TransferAction.action->isVisible());
        QCOMPARE(f.TransferAction.action->text(), QString("Recording is"));
        QVERIFY(f.SetupForm->Graph1GroupBox->isVisibleTo(f.SetupForm->Graph1GroupBox->parentWidget()));
        // An END line for the sensor comes before the not-connected line. Afterwards every control
        // shown above must be hidden, and the action text must be empty.
        f.Parser.Receive("Sensor 1 END\r\nSensor 1: not connected\r\n");
        QVERIFY(!tab(f.PageControl1, f.Multi1));
        QVERIFY(!tab(f.PageControl1, f.MultiTable1));
        QVERIFY(!tab(f.ControlPageControl, f.CH1_ControlSheet));
        QVERIFY(!f.CH1SetupGroup->isVisibleTo(f.CH1SetupGroup->parentWidget()));
        QVERIFY(!f.ToggleSwitch2->isVisibleTo(f.ToggleSwitch2->parentWidget()));
        QVERIFY(!f.TransferAction.action->isVisible());
        QCOMPARE(f.TransferAction.action->text(), QString());
    }
};

QTEST_MAIN(TestReceiveControls)
#include "test_receive_controls.moc"
