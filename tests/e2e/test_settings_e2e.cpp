// The settings on the real main window: start without a file and close, a hand-written file
// driving the dialog and the service tabs, the side menu's stored state, the "Setup" entry,
// the data-directory edit, what a display-mode switch does to the charts' bookkeeping, and the
// port name kept across a search that found nothing.
#include <QtTest>
#include <QGuiApplication>
#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "device_connect.h"
#include "simulator.h"
#include "../files/filesizelimit.h"
#include "app/mainform.h"
#include "app/sidemenu.h"
#include "core/globals.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "device/portlist.h"
#include "display/reportlistview.h"
#include "settings/datadir.h"
#include "settings/setupform.h"

using namespace kvr;

namespace {

// Returns the bytes "<missing>" when the file cannot be opened, so a comparison tells an absent
// file apart from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, so a path under a fresh temporary folder can be written; a
// failed open is recorded as a test failure, but QVERIFY returns only from this helper, so the
// caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the section headers in file order, duplicates included. Splitting on '\n' and trimming
// drops a trailing CR, so "[Setup]\r\n" gives "[Setup]".
QStringList sections(const QByteArray& text)
{
    QStringList out;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith('[')) out << QString::fromUtf8(line.trimmed());
    return out;
}

// Decodes the bytes as UTF-8 into an IniFile, so the tests can look up keys without depending on
// their order or spacing.
IniFile parsed(const QByteArray& text)
{
    IniFile ini;
    ini.setText(QString::fromUtf8(text));
    return ini;
}

// Looks up the sheet's index in the page control each time, because hidden tabs keep their index.
bool tabVisible(TMainForm& f, QWidget* sheet)
{
    return f.PageControl1->isTabVisible(f.PageControl1->indexOf(sheet));
}

// Every bookkeeping field a display-mode switch may touch, by name.
QMap<QString, double> bookkeeping(const TMainForm& f)
{
    // Twelve scalar fields, then slots 0 to 4 of three arrays, give 27 keys in all. Each key
    // spells the field's name as it stands.
    QMap<QString, double> m{{"DataCnt", f.DataCnt},
                            {"DataCnt1", f.DataCnt1},
                            {"DataCnt2", f.DataCnt2},
                            {"StartTime", f.StartTime},
                            {"StartTime1", f.StartTime1},
                            {"StartTime2", f.StartTime2},
                            {"DataCntChannel", f.DataCntChannel},
                            {"StartTimeChanne", f.StartTimeChanne},
                            {"Save1", f.Save1},
                            {"Save2", f.Save2},
                            {"TempSave1", f.TempSave1},
                            {"TempSave2", f.TempSave2}};
    // Only indices 0 to 4 are taken, so the array elements the fill sets beyond 4 are never
    // compared.
    for (int i = 0; i <= 4; ++i) {
        m.insert(QString("SaveChannel[%1]").arg(i), f.SaveChannel[size_t(i)]);
        m.insert(QString("SaveMulti1[%1]").arg(i), f.SaveMulti1[size_t(i)]);
        m.insert(QString("SaveMulti2[%1]").arg(i), f.SaveMulti2[size_t(i)]);
    }
    return m;
}

// Gives each field a distinct value that is not zero, so a field that reads 0 afterwards was
// cleared and cannot be 0 by chance. The twelve scalars get 1 to 12, and the arrays go on from 13
// over every one of their elements.
void fillBookkeeping(TMainForm& f)
{
    double v = 1;
    for (double* p : {&f.DataCnt, &f.DataCnt1, &f.DataCnt2, &f.DataCntChannel, &f.StartTime, &f.StartTime1,
                      &f.StartTime2, &f.StartTimeChanne, &f.Save1, &f.Save2, &f.TempSave1, &f.TempSave2})
        *p = v++;
    for (DblArr* a : {&f.SaveChannel, &f.SaveMulti1, &f.SaveMulti2})
        for (double& x : *a) x = v++;
}

// For example, "SaveChannel" gives "SaveChannel[0]" to "SaveChannel[4]", the same spelling that
// bookkeeping uses for its keys.
QStringList slots0to4(const char* name)
{
    QStringList l;
    for (int i = 0; i <= 4; ++i) l << QString("%1[%2]").arg(name).arg(i);
    return l;
}

} // namespace

// Each test gets a fresh temporary folder, set as ALLUSERSPROFILE, and the tests expect the
// settings file at KVR/KVR.ini under it. The globals are reset in init because they outlive any
// one window.
class TestSettingsE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every text shown through the message handler, in order. The handler answers true each time.
    QStringList m_messages;

    QString iniPath() const { return m_dir->path() + "/KVR/KVR.ini"; }

private slots:
    // With an empty port list, no search can find a device unless a test installs its own list.
    // PortName, Pfad and InternMode are globals, so clearing them keeps one test's values from
    // leaking into the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("ALLUSERSPROFILE", m_dir->path().toUtf8());
        m_messages.clear();
        SetMessageHandler([this](MsgKind, const QString& t) {
            m_messages << t;
            return true;
        });
        SetPortListSource([] { return QStringList(); });
        SetAbortWaits(false);
        PortName.clear();
        Pfad.clear();
        InternMode = false;
    }
    // Destroying the temporary folder deletes every file the test wrote. Resetting the port source
    // stops a lambda that captured test data from staying in use.
    void cleanup()
    {
        SetAbortWaits(false);
        SetPortListSource(nullptr);
        m_dir.reset();
    }

    // The bookkeeping is filled before the first settings read, so the checks below can see which
    // fields the dialog's start-up clears.
    void firstStartThenClose()
    {
        TMainForm f;
        fillBookkeeping(f);
        f.show();
        f.PostCreate();

        // The read makes the folder, never the file.
        QVERIFY(QFileInfo(m_dir->path() + "/KVR").isDir());
        QVERIFY(!QFileInfo::exists(iniPath()));

        // The dialog shows the file's defaults, not its own start values.
        TSetupForm& s = *f.SetupForm;
        QCOMPARE(s.parentWidget(), &f);
        // Walks each chart value from SumChart to Multi2Chart; with no file, every display-mode
        // switch must be off.
        for (int c = TSetupForm::SumChart; c <= TSetupForm::Multi2Chart; ++c)
            QVERIFY(!s.displayModeSwitch(TSetupForm::Chart(c))->isOn());
        QCOMPARE(s.ModelLabel->text(), QString("compressing"));
        QCOMPARE(s.DisplayTimeNumIO->value(), 120);
        QCOMPARE(s.Channel_DisplayTimeNumIO->value(), 120);
        QVERIFY(!s.CH1_AutoRangeSwitch->isOn());
        QCOMPARE(s.CH1_maxRangeIO->value(), 200.0);
        QCOMPARE(s.CH2_maxRangeIO->value(), 2000.0);
        QCOMPARE(s.G1_maxRangeIO->value(), 200.0);
        QVERIFY(!s.AddChannels->isChecked());
        QVERIFY(!s.ChannelGroupBox->isEnabled());
        QVERIFY(s.SetTimeCheckBox->isChecked());
        QVERIFY(f.SetTimeOption());
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(s.Multi1_Color[size_t(i)]->colorValue(), ChannelColors[size_t(i)]);
            QVERIFY(s.Multi2_CheckBox[size_t(i)]->isChecked());
        }
        // The colour names in the device records come from the same defaults as the dialog's
        // colour fields.
        QCOMPARE(f.KVR.Sensor1.Color[3], QString("Purple"));
        QCOMPARE(f.KVR.Sensor2.Color[4], QString("Navy"));

        // The main window's side of the file.
        QCOMPARE(f.Decimal, QChar(','));
        QCOMPARE(PortName, QString("COM1"));
        // With no stored Pfad, the data folder is the home folder with a trailing '/'.
        QCOMPARE(Pfad, QDir::homePath() + "/");
        QCOMPARE(f.JvDirectoryEdit1->directory(), Pfad);
        QVERIFY(f.SV->Opened());
        QVERIFY(!InternMode);
        QVERIFY(!tabVisible(f, f.Transfer));
        QVERIFY(!tabVisible(f, f.QPN));
        // The stored 530 x 640 is below the window's minimum.
        QCOMPARE(f.size(), f.minimumSize());

        // The dialog's start values differ from the defaults: every display switch flipped once
        // and started its chart afresh; the sensor-2 values and temporaries are not its business.
        const QMap<QString, double> after = bookkeeping(f);
        // A cleared chart's traces all start again from 0, and the all-channels chart counts on its own.
        QStringList zeroed{"DataCnt",   "DataCnt1",   "DataCnt2",   "DataCntChannel",
                           "StartTime", "StartTime1", "StartTime2", "StartTimeChanne",
                           "Save1",     "Save2",      "TempSave1",  "TempSave2"};
        // The list holds all 27 keys, so every field must read 0 here, and the loop fails on the
        // first key that does not.
        zeroed << slots0to4("SaveChannel") << slots0to4("SaveMulti1") << slots0to4("SaveMulti2");
        for (auto it = after.begin(); it != after.end(); ++it)
            QVERIFY2(zeroed.contains(it.key()) == (it.value() == 0), qPrintable(it.key()));

        // The size is taken before the close, so it can be compared with what the close writes
        // under [Position].
        const QSize size = f.size();
        f.close();
        QVERIFY(f.FormClosing);

        // The close creates the file, which the start never did. The sections are expected in
        // exactly this order.
        const QByteArray text = readAll(iniPath());
        QCOMPARE(
            sections(text),
            (QStringList{"[Setup]", "[General]", "[Graph]", "[Channel]", "[Graph1]", "[Graph2]", "[Position]"}));
        const IniFile ini = parsed(text);
        // A decimal comma is stored as "1". The hand-written file's "Decimal=0" gives '.' instead.
        QCOMPARE(ini.readString("Setup", "Decimal", ""), QString("1"));
        QCOMPARE(ini.readString("Setup", "Pfad", ""), QDir::homePath() + "/");
        QCOMPARE(ini.readString("Setup", "PortName", ""), QString("COM1"));
        QCOMPARE(ini.readString("Setup", "Expand", ""), QString("1"));
        QCOMPARE(ini.readString("General", "SetTime", ""), QString("1"));
        QCOMPARE(ini.readString("Graph", "DisplayMode", ""), QString("0"));
        QCOMPARE(ini.readString("Graph", "CH2max", ""), QString("2000"));
        QCOMPARE(ini.readString("Graph2", "DisplayTime", ""), QString("120"));
        // 8388608 is 0x800000.
        QCOMPARE(ini.readString("Graph2", "Color4", ""), QString("8388608"));
        QCOMPARE(ini.readString("Graph1", "Checked2", ""), QString("1"));
        QCOMPARE(ini.readInteger("Position", "Width", 0), size.width());
        QCOMPARE(ini.readInteger("Position", "Height", 0), size.height());
        // "0" is the state stored for a window that is not maximised.
        QCOMPARE(ini.readString("Position", "State", ""), QString("0"));
        QVERIFY(m_messages.isEmpty());
    }

    // Values of a hand-written file reach the dialog, the records and the window; what the
    // program does not own survives the close.
    void handWrittenFile()
    {
        // A comment line, a comma decimal in CH1max and a DisplayTime above what the dialog shows
        // test what is read, what is replaced and what is kept.
        const QByteArray original = "; written by hand\n"
                                    "[Setup]\nDecimal=0\nPfad=/srv/kvr-data/\nPortName=/dev/ttyKVR-saved\n"
                                    "[Graph]\nDisplayMode=1\nDisplayTime=5000\nCH1-Auto=1\nCH1max=12,5\n"
                                    "[Graph1]\nColor2=16711680\nChecked3=0\n"
                                    "[Position]\nLeft=40\nTop=30\nWidth=1100\nHeight=800\n";
        writeFile(iniPath(), original);
        TMainForm f;
        f.PostCreate();
        TSetupForm& s = *f.SetupForm;
        QCOMPARE(f.Decimal, QChar('.'));
        QCOMPARE(PortName, QString("/dev/ttyKVR-saved"));
        QCOMPARE(f.JvDirectoryEdit1->directory(), QString("/srv/kvr-data/"));
        QVERIFY(s.DisplayModeSwitch->isOn());
        QCOMPARE(s.ModelLabel->text(), QString("running"));
        // The stored 5000 shows as 3600, and the close writes 3600 back.
        QCOMPARE(s.DisplayTimeNumIO->value(), 3600);
        QVERIFY(s.CH1_AutoRangeSwitch->isOn());
        // With auto-range on, the maximum field is hidden, though it still holds a value.
        QVERIFY(!s.CH1_maxRangeIO->isVisibleTo(&s));
        QCOMPARE(s.CH1_maxRangeIO->value(), 200.0); // a decimal comma is no number here
        QVERIFY(!s.Multi1_CheckBox[3]->isChecked());
        QCOMPARE(f.KVR.Sensor1.Color[2], QString("Blue"));
        QCOMPARE(f.KVR.Sensor2.Color[2], QString("Green"));
        // The stored size and position are used as they are, since 1100 x 800 is not below the
        // window's minimum.
        QCOMPARE(f.size(), QSize(1100, 800));
        QCOMPARE(f.pos(), QPoint(40, 30));

        f.close();
        const QByteArray text = readAll(iniPath());
        // The close rewrites the values but keeps the hand-written comment line at the top.
        QVERIFY(text.startsWith("; written by hand\n"));
        const IniFile ini = parsed(text);
        QCOMPARE(ini.readString("Setup", "PortName", ""), QString("/dev/ttyKVR-saved"));
        QCOMPARE(ini.readString("Graph", "DisplayTime", ""), QString("3600"));
        // CH1max could not be read as a number, so the close writes the dialog's default 200.
        QCOMPARE(ini.readString("Graph", "CH1max", ""), QString("200"));
    }

    // A window saved on a larger screen (or written by hand) comes up on the screen it is on.
    void savedWindowLargerThanTheScreenIsFitted_data()
    {
        // The saved rectangle in screen coordinates, and whether its height also exceeds the
        // available area.
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("tooHigh");
        QTest::newRow("larger both ways") << QRect(40, 30, 4000, 3000) << true;
        QTest::newRow("only too wide") << QRect(300, 30, 2500, 800) << false;
    }
    void savedWindowLargerThanTheScreenIsFitted()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, tooHigh);
        // The row expectations need a screen with at least 1100 x 850 available; a smaller screen
        // fails here rather than later.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.width() >= 1100 && area.height() >= 850, "a screen larger than the window's minimum size");
        writeFile(iniPath(),
                  QStringLiteral("[Position]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\nState=0\n")
                      .arg(saved.left())
                      .arg(saved.top())
                      .arg(saved.width())
                      .arg(saved.height())
                      .toUtf8());
        TMainForm f;
        f.show();
        f.PostCreate();
        const QRect frame = f.frameGeometry();
        QVERIFY2(area.contains(frame),
                 qPrintable(
                     QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // In both rows the frame is expected to take the full available width.
        QCOMPARE(frame.width(), area.width());
        // Only a window that is too high is cut to the area's height. A window that is only too
        // wide keeps its saved height of 800 and its top of 30.
        if (tooHigh) {
            QCOMPARE(frame.height(), area.height());
        } else {
            QCOMPARE(f.height(), saved.height());
            QCOMPARE(f.pos().y(), saved.top());
        }
    }

    void serviceTabs_data()
    {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<bool>("service");
        // The code comes from the build. The rows check that only this exact number turns on the
        // service tabs, and that section and key names match in any case and with spaces around
        // '='.
        const QByteArray code = KVR_SERVICE_CODE;
        QTest::newRow("the code") << QByteArray("[SYSTEM]\nVersion=" + code + "\n") << true;
        QTest::newRow("section and key in other case") << QByteArray("[system]\nversion = " + code + "\n") << true;
        // Adds 1 to the code taken as an integer, which gives a number that differs from it.
        QTest::newRow("another number")
            << QByteArray("[SYSTEM]\nVersion=" + QByteArray::number(code.toInt() + 1) + "\n") << false;
        QTest::newRow("not a number") << QByteArray("[SYSTEM]\nVersion=" + code + "x\n") << false;
        QTest::newRow("empty") << QByteArray("[SYSTEM]\nVersion=\n") << false;
        QTest::newRow("no section") << QByteArray() << false;
    }
    void serviceTabs()
    {
        QFETCH(QByteArray, system);
        QFETCH(bool, service);
        // The [SYSTEM] text follows a plain [Setup] section, so the section is found after another
        // one.
        writeFile(iniPath(), "[Setup]\nExpand=1\n" + system);
        TMainForm f;
        f.PostCreate();
        QCOMPARE(InternMode, service);
        QCOMPARE(tabVisible(f, f.Transfer), service);
        QCOMPARE(tabVisible(f, f.QPN), service);
        // The tab keeps its caption even while it is hidden.
        QCOMPARE(f.PageControl1->tabText(f.PageControl1->indexOf(f.QPN)), QString("Intern ONLY"));
        // The close rewrites the file, and the [SYSTEM] bytes must still be in it as written.
        f.close();
        // The program never writes the code, and never drops it.
        QVERIFY(readAll(iniPath()).contains(system));
    }

    // The stored open state runs the split view's own events, as a click would.
    void sideMenuFollowsFile_data()
    {
        // The side menu's state before the read, and the state the file stores.
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("stored");
        QTest::newRow("open, stored closed") << true << false;
        QTest::newRow("closed, stored open") << false << true;
        QTest::newRow("closed, stored closed") << false << false;
    }
    void sideMenuFollowsFile()
    {
        QFETCH(bool, openBefore);
        QFETCH(bool, stored);
        writeFile(iniPath(), QByteArray("[Setup]\nExpand=") + (stored ? "1" : "0") + "\n");
        TMainForm f;
        f.show();
        if (!openBefore) {
            // The menu is closed first, and the test waits until it is at its compact width, so
            // the read starts from a settled closed menu.
            f.SV->Close();
            QTRY_COMPARE(f.catMenuItems->minimumWidth(), f.SV->CompactWidth);
        }
        // Only the settings read runs here, without the rest of the start-up.
        f.ReadSettingsOnStart();
        QCOMPARE(f.SV->Opened(), stored);
        // The width is polled because it may not reach its final value at once.
        QTRY_COMPARE(f.catMenuItems->minimumWidth(), stored ? f.SV->OpenedWidth : f.SV->CompactWidth);
        QCOMPARE(f.ActivityIndicator1->IndicatorSize(),
                 stored ? ActivityIndicator::ExtraLarge : ActivityIndicator::Medium);
        QCOMPARE(f.menuButtons.first()->toolButtonStyle(),
                 stored ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }

    // For each chart, the fields its display-mode switch clears. Every other field must keep its
    // value.
    void displayModeSwitchStartsItsChartAfresh_data()
    {
        QTest::addColumn<int>("chart");
        QTest::addColumn<QStringList>("zeroed");
        QTest::newRow("sum") << int(TSetupForm::SumChart)
                             << QStringList{"DataCnt", "StartTime", "Save1", "Save2", "TempSave1", "TempSave2"};
        QTest::newRow("all channels") << int(TSetupForm::ChannelChart)
                                      << (QStringList{"DataCntChannel", "StartTimeChanne"}
                                          + slots0to4("SaveChannel"));
        QTest::newRow("CH1") << int(TSetupForm::Multi1Chart)
                             << (QStringList{"DataCnt1", "StartTime1"} + slots0to4("SaveMulti1"));
        QTest::newRow("CH2") << int(TSetupForm::Multi2Chart)
                             << (QStringList{"DataCnt2", "StartTime2"} + slots0to4("SaveMulti2"));
    }
    // One switch is flipped on a window that was never started, so only the switch's own handler
    // changes the bookkeeping.
    void displayModeSwitchStartsItsChartAfresh()
    {
        QFETCH(int, chart);
        QFETCH(QStringList, zeroed);
        TMainForm f;
        fillBookkeeping(f);
        const QMap<QString, double> before = bookkeeping(f);
        ToggleSwitch* sw = f.SetupForm->displayModeSwitch(TSetupForm::Chart(chart));
        // Flipping the state is what counts as a change, whatever the start state was.
        sw->setOn(!sw->isOn());
        const QMap<QString, double> after = bookkeeping(f);
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(after.value(it.key()), zeroed.contains(it.key()) ? 0.0 : it.value());
        // Setting the same state again is no change and clears nothing.
        fillBookkeeping(f);
        // The fill is deterministic, so after filling again the map equals the earlier one, unless
        // setting the same state cleared something.
        sw->setOn(sw->isOn());
        QCOMPARE(bookkeeping(f), before);
    }

    void setupEntry_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "box";
    }
    // The single-shot timer runs once the modal loop that trigger starts is running. It changes
    // two values in the open dialog and then closes the dialog by OK, Cancel or its close box.
    void setupEntry()
    {
        QFETCH(QString, close);
        TMainForm f;
        f.show();
        f.PostCreate();
        const QByteArray before = readAll(iniPath());
        // A nonzero value, so clearing by the G2 switch shows as 0.
        f.DataCnt2 = 5;
        bool seen = false;
        QTimer::singleShot(0, &f, [&] {
            auto* dlg = qobject_cast<TSetupForm*>(QApplication::activeModalWidget());
            // If some other modal window is up, it is closed so the test cannot hang in its loop.
            if (!dlg) { // never leave a modal loop running
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            seen = dlg == f.SetupForm;
            // 0xFF0000 is stored as 16711680 and named "Blue" in the records.
            dlg->Multi1_Color[3]->setColorValue(0xFF0000); // blue
            dlg->G2_DisplayModeSwitch->setOn(true);
            if (close == "ok")
                dlg->BitBtn1->click();
            else if (close == "cancel")
                dlg->BitBtn2->click();
            else
                dlg->close();
        });
        // The trigger returns only after the dialog has closed, so `seen` is set by then.
        f.SetupAction.action->trigger();
        QVERIFY(seen);
        QVERIFY(!f.SetupForm->isVisible());
        // The switch changed in the open dialog: its chart started afresh at once.
        QCOMPARE(f.DataCnt2, 0.0);
        if (close == "ok") {
            const IniFile ini = parsed(readAll(iniPath()));
            QCOMPARE(ini.readString("Graph1", "Color3", ""), QString("16711680"));
            QCOMPARE(ini.readString("Graph2", "DisplayMode", ""), QString("1"));
            QCOMPARE(f.KVR.Sensor1.Color[3], QString("Blue"));
            QVERIFY(f.SetupForm->G2_DisplayModeSwitch->isOn());
        } else {
            // Cancel and the close box leave the file byte for byte as it was, and they restore
            // the dialog's colour and switch to the stored values.
            QCOMPARE(readAll(iniPath()), before);
            QCOMPARE(f.KVR.Sensor1.Color[3], QString("Purple"));
            QCOMPARE(f.SetupForm->Multi1_Color[3]->colorValue(), ChannelColors[3]);
            QVERIFY(!f.SetupForm->G2_DisplayModeSwitch->isOn());
        }
        QVERIFY(m_messages.isEmpty());
    }

    // "exit" types the path and ends the editing. "dialog" reports the chooser's result. Folders
    // named "missing" are never created.
    void dataDirectory_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("dir"); // relative to the temporary folder
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("typed, writable") << "exit"
                                         << "data" << true << true << false;
        QTest::newRow("typed, missing") << "exit"
                                        << "missing/deeper" << true << false << true;
        QTest::newRow("chosen, writable") << "dialog"
                                          << "data" << true << true << false;
        QTest::newRow("chosen, missing") << "dialog"
                                         << "missing" << true << false << true;
        QTest::newRow("chooser cancelled") << "dialog"
                                           << "data" << false << false << false;
    }
    void dataDirectory()
    {
        QFETCH(QString, route);
        QFETCH(QString, dir);
        QFETCH(bool, accepted);
        QFETCH(bool, stored);
        QFETCH(bool, refused);
        // The stored data folder is "old", which exists, so the start takes it as it is.
        writeFile(iniPath(), "[Setup]\nPfad=" + m_dir->path().toUtf8() + "/old/\n");
        // Only "data" and "old" exist, so any path under "missing" cannot be written.
        QDir(m_dir->path()).mkpath("data");
        QDir(m_dir->path()).mkpath("old");
        TMainForm f;
        f.PostCreate();
        const QString old = m_dir->path() + "/old/";
        QCOMPARE(Pfad, old);
        const QByteArray before = readAll(iniPath());

        const QString path = m_dir->path() + "/" + dir;
        if (route == "exit") {
            f.JvDirectoryEdit1->edit()->setText(path);
            emit f.JvDirectoryEdit1->editingFinished();
        } else {
            emit f.JvDirectoryEdit1->afterDialog(path, accepted);
        }

        // An accepted folder gains a trailing '/', so "<tmp>/data" becomes "<tmp>/data/".
        // Otherwise the old folder stays.
        const QString expected = stored ? path + "/" : old;
        QCOMPARE(Pfad, expected);
        QCOMPARE(f.JvDirectoryEdit1->directory(), expected);
        if (stored)
            QCOMPARE(parsed(readAll(iniPath())).readString("Setup", "Pfad", ""), expected);
        else
            QCOMPARE(readAll(iniPath()), before);
        // A folder that cannot be written is refused with its path plus '/', and nothing is
        // stored.
        QCOMPARE(m_messages, refused ? QStringList{"Kein Schreibzugriff auf: " + path + "/"} : QStringList());
    }

    // A search that found no device leaves PortName on the last port it tried; the file keeps
    // the stored port, so the next start tries it first again.
    void searchWithoutDeviceKeepsStoredPort_data()
    {
        // Either no port at all, or two ports that cannot be opened.
        QTest::addColumn<QStringList>("ports");
        QTest::newRow("no ports") << QStringList();
        QTest::newRow("ports that do not open") << QStringList{"/nonexistent/ttyKVR0", "/nonexistent/ttyKVR1"};
    }
    void searchWithoutDeviceKeepsStoredPort()
    {
        QFETCH(QStringList, ports);
        // The lambda holds its own copy of the row's list, which it returns on every search.
        SetPortListSource([ports] { return ports; });
        writeFile(iniPath(), "[Setup]\nPortName=/dev/ttyKVR-saved\n");
        TMainForm f;
        f.show();
        f.PostCreate();
        QVERIFY(!f.DeviceConnected);
        // With no ports, PortName keeps the stored port. With the two failing ports, it ends on
        // "/nonexistent/ttyKVR1", the last one tried.
        QCOMPARE(PortName, ports.isEmpty() ? QString("/dev/ttyKVR-saved") : ports.last());
        // OK in the dialog stores what the window holds; the close puts the stored port back.
        QTimer::singleShot(0, &f, [] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->accept();
        });
        // Opens the dialog modally and returns once the timer above has accepted it.
        f.SetupActionExecute();
        // OK wrote the file, and the check after the close shows which port it ended with.
        QVERIFY(QFileInfo::exists(iniPath()));
        f.close();
        QCOMPARE(parsed(readAll(iniPath())).readString("Setup", "PortName", ""), QString("/dev/ttyKVR-saved"));
        QVERIFY(m_messages.isEmpty());
    }

    // A settings file that cannot be read: one warning, the defaults, the search still runs,
    // and the close does not replace what it could not read, nor warn again.
    void unreadableFileAtStart()
    {
        // A folder at the file's path, so the read fails.
        QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
        const QStringList ports{"/nonexistent/ttyKVR0"};
        SetPortListSource([ports] { return ports; });
        TMainForm f;
        f.show();
        f.PostCreate();
        // The failed read gives exactly one warning, naming the file.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains("KVR.ini"));
        QVERIFY(!f.SetupForm->DisplayModeSwitch->isOn());
        QCOMPARE(f.SetupForm->CH2_maxRangeIO->value(), 2000.0);
        // The search ran and ended on the only port it had.
        QCOMPARE(PortName, ports.last()); // the search ran
        f.close();
        QVERIFY(f.FormClosing);
        // The close does not replace the folder with a file.
        QVERIFY(QFileInfo(iniPath()).isDir());
        // Told once: the close leaves the folder alone without saying so again.
        QCOMPARE(m_messages.size(), 1);
    }

    // The port where the device answered is what the file keeps; a write that fails at the
    // close leaves the old file whole, is reported once and still lets the switch-off go out.
    void answeredPortAndFailedCloseWrite_data()
    {
        // Whether the write at the close is made to fail.
        QTest::addColumn<bool>("failingWrite");
        QTest::newRow("write succeeds") << false;
        QTest::newRow("write fails") << true;
    }
    void answeredPortAndFailedCloseWrite()
    {
        QFETCH(bool, failingWrite);
        // The failing port comes first, so the search has to pass it to reach the device.
        Simulator device;
        QVERIFY(!device.path().isEmpty());
        const QStringList ports{"/nonexistent/ttyKVR0", device.path()};
        SetPortListSource([ports] { return ports; });
        // The stored port differs from the device's port, and [SYSTEM] holds a value that must
        // survive the close.
        const QByteArray original = "[Setup]\nPortName=/dev/ttyKVR-saved\n[SYSTEM]\nVersion=1\n";
        writeFile(iniPath(), original);
        {
            // startUpUntilFound fills the form. A failure inside that helper returns only from it,
            // so the check below stops the test there.
            std::unique_ptr<TMainForm> form;
            startUpUntilFound(form, startedWindow);
            if (QTest::currentTestFailed()) return;
            TMainForm& f = *form;
            QVERIFY(f.DeviceConnected);
            QVERIFY(f.PowerOn);
            QCOMPARE(PortName, device.path());
            // Clearing the log leaves only the traffic caused by the close for the comparison.
            device.clearLog();
            if (failingWrite) {
                // While `limit` is in scope, the close's write is expected to fail.
                FileSizeLimit limit(16);
                f.close();
            } else {
                f.close();
            }
            QVERIFY(f.FormClosing);
            QVERIFY(!f.DeviceConnected);
        }
        // The waits may have been set to abort during the close, so they are reset before later
        // checks or tests.
        SetAbortWaits(false);
        // Both rows expect the same closing sequence, ending in "OFF", whether the file write
        // succeeded or not.
        QCOMPARE(device.receivedSoFar(),
                 QStringList({"Datarecording\\tStop", "Set\\tSensor1", "Datarecording\\tDose\\tStop",
                              "Set\\tSensor2", "Datarecording\\tDose\\tStop", "OFF"}));
        if (failingWrite) {
            // The failed write leaves the file as it was, and only one message is reported.
            QCOMPARE(readAll(iniPath()), original);
            QCOMPARE(m_messages.size(), 1);
        } else {
            const IniFile ini = parsed(readAll(iniPath()));
            // The port where the device answered replaces the stored port, and the [SYSTEM] value
            // the program does not own is kept.
            QCOMPARE(ini.readString("Setup", "PortName", ""), device.path());
            QCOMPARE(ini.readString("SYSTEM", "Version", ""), QString("1"));
            QVERIFY(m_messages.isEmpty());
        }
    }
};

// Creates the application object and runs each private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(TestSettingsE2E)
#include "test_settings_e2e.moc"
