/*
 * Qt Test cases for reading and writing the settings INI through ReadSetupIni, WriteSetupIni and
 * RunSetupDialog, with a TSetupForm and a FakeHost receiving the values. Before each case, init
 * creates a new temporary folder, points ALLUSERSPROFILE at it and resets the globals InternMode,
 * PortName and Pfad, so every case starts without a file and from default globals. The cases cover
 * the file's location, defaults on first start, keeping hand-written and unknown content, window
 * placement, service mode, places that cannot be used, failed writes, file encodings and the
 * dialog's OK and cancel paths. Write failures are produced with a temporary file-size limit on
 * the process.
 */
#include <QtTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/globals.h"
#include "core/runtime.h"
#include "fakehost.h"
#include "settings/setupform.h"
#include "settings/setupini.h"

using namespace kvr;

namespace {

// Returns the file's bytes, or the marker text <unreadable>, so a missing file fails a comparison
// visibly instead of matching empty content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Creates the parent folders first. A failed QVERIFY in this helper records the failure and
// returns from the helper only.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Writes beyond a few bytes fail for this process while it lives, even for root: the way to
// make a real write fail without special rights.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ would end the process when a write crosses the limit; with it ignored, the write
        // fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old limit is saved so the destructor can put it back when the scope ends.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit l = m_saved;
        // Only the soft limit is lowered, and the process may raise it again without special
        // rights.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

// The default keys of one chart group in written order, shared by [Channel], [Graph1] and [Graph2]
// in the expected file.
const char* const kChartGroup = "DisplayMode=0\nDisplayTime=120\nAuto=0\nMax=200\nMin=0\n";
// The four channel rows of the two graph sections; the first-start read names these colour values
// Red, Green, Purple and Navy.
const char* const kChannelRows = "Color1=255\nChecked1=1\nColor2=32768\nChecked2=1\n"
                                 "Color3=8388736\nChecked3=1\nColor4=8388608\nChecked4=1\n";

} // namespace

class TestSetupIni : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void location();
    void firstStartThenClose();
    void handWrittenFile();
    void rereadWithSameValuesRunsNoHandler();
    void windowPosition();
    void restoredWindowStaysOnItsScreen_data();
    void restoredWindowStaysOnItsScreen();
    void serviceMode_data();
    void serviceMode();
    void failingPlaces_data();
    void failingPlaces();
    void failedWriteKeepsOldFile();
    void unicodeFileFromWindowsIsReadAndKept();
    void undecodableFileIsNeverRewritten_data();
    void undecodableFileIsNeverRewritten();
    void dialogOkAndCancel_data();
    void dialogOkAndCancel();
    void dialogOkWithFailingWrite();

private:
    // The settings file is KVR/KVR.ini under the folder that init gives as ALLUSERSPROFILE.
    QString iniPath() const { return m_dir->path() + "/KVR/KVR.ini"; }
    // Held by a unique_ptr so that cleanup can delete the folder and everything in it between
    // cases.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSetupIni::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // SettingsFilePath reads ALLUSERSPROFILE, so pointing it here keeps every read and write
    // inside this case's folder.
    qputenv("ALLUSERSPROFILE", m_dir->path().toUtf8());
    // Reads set these globals, so they are cleared to keep one case's values out of the next.
    InternMode = false;
    PortName.clear();
    Pfad.clear();
}

void TestSetupIni::cleanup()
{
    m_dir.reset();
}

void TestSetupIni::location()
{
    QCOMPARE(SettingsFilePath(), m_dir->path() + "/KVR/KVR.ini");
    // A trailing double slash is folded into the same path.
    qputenv("ALLUSERSPROFILE", (m_dir->path() + "//").toUtf8());
    QCOMPARE(SettingsFilePath(), m_dir->path() + "/KVR/KVR.ini");
    qputenv("ALLUSERSPROFILE", "/");
    // The root folder gives /KVR/KVR.ini, with no doubled slash.
    QCOMPARE(SettingsFilePath(), QString("/KVR/KVR.ini"));
    qputenv("ALLUSERSPROFILE", "");
    // An empty ALLUSERSPROFILE is treated like an unset one, and the path falls back to
    // XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    QCOMPARE(SettingsFilePath(), m_dir->path() + "/cfg/KVR/KVR.ini");
    qunsetenv("ALLUSERSPROFILE");
    QCOMPARE(SettingsFilePath(), m_dir->path() + "/cfg/KVR/KVR.ini");
    // Unset again so later cases in this process see the same environment as before.
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSetupIni::firstStartThenClose()
{
    TSetupForm form;
    FakeHost host;
    // The host starts maximized, to show that the first read restores a normal window.
    host.maximized = true;
    QList<int> cleared;
    connect(&form, &TSetupForm::displayModeChanged, &form, [&](int c) { cleared << c; });

    // The third argument, true, asks for the window position to be read and applied as well.
    const SettingsResult r = ReadSetupIni(host, form, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(r.message.isEmpty());
    QVERIFY(QFileInfo(m_dir->path() + "/KVR").isDir()); // the read creates the folder
    QVERIFY(!QFileInfo::exists(iniPath()));             // but never the file

    // The file's defaults, not the window's start values; each display switch flipped once.
    QCOMPARE(cleared, (QList<int>{0, 1, 2, 3}));
    // With no file the defaults apply: Decimal=1, as written below, gives a comma, while
    // handWrittenFile shows that Decimal=0 gives a point.
    QCOMPARE(host.dec, QChar(','));
    QCOMPARE(PortName, QString("COM1"));
    QCOMPARE(Pfad, QDir::homePath() + "/");
    QVERIFY(host.menuOpen);
    QCOMPARE(host.restores, 1);
    // The default bounds are 530 by 640 at the origin, not maximized, although the host was
    // maximized before the read.
    QCOMPARE(host.restoredBounds, QRect(0, 0, 530, 640));
    QVERIFY(!host.restoredMaximized);
    QVERIFY(!InternMode);
    QVERIFY(form.SetTimeCheckBox->isChecked());
    QVERIFY(!form.DisplayModeSwitch->isOn());
    QCOMPARE(form.ModelLabel->text(), QString("compressing"));
    QVERIFY(!form.DisplayTimeNumIO->isVisibleTo(&form));
    // The file's default DisplayTime=120 replaces the window's start value of 30.
    QCOMPARE(form.DisplayTimeNumIO->value(), 120);
    QCOMPARE(form.G2_DisplayTimeNumIO->value(), 120);
    QVERIFY(!form.AddChannels->isChecked());
    QVERIFY(!form.ChannelGroupBox->isEnabled());
    QVERIFY(!form.CH2_AutoRangeSwitch->isOn());
    QVERIFY(form.CH2_maxRangeIO->isVisibleTo(&form));
    // CH2 defaults to a fixed range of 0 to 2000, so its maximum field is shown, while CH1 keeps
    // auto range with 200.
    QCOMPARE(form.CH2_maxRangeIO->value(), 2000.0);
    QCOMPARE(form.CH1_maxRangeIO->value(), 200.0);
    QCOMPARE(host.dev.Sensor1.Color[1], QString("Red"));
    QCOMPARE(host.dev.Sensor2.Color[2], QString("Green"));
    QCOMPARE(host.dev.Sensor1.Color[3], QString("Purple"));
    QCOMPARE(host.dev.Sensor2.Color[4], QString("Navy"));

    // Closing writes every section in its order, with the position and no SYSTEM section.
    const SettingsResult w = WriteSetupIni(host, form, true);
    QVERIFY2(w.ok, qPrintable(w.message));
    // [Channel] gets only the chart keys (%2), while both graph sections add the four channel rows
    // (%3). State=1 records that the host was maximized.
    const QString expected = QString("[Setup]\nDecimal=1\nPfad=%1/\nPortName=COM1\nExpand=1\n"
                                     "[General]\nSetTime=1\n"
                                     "[Graph]\nDisplayMode=0\nDisplayTime=120\nAddChannel=0\n"
                                     "CH1-Auto=0\nCH1max=200\nCH1min=0\nCH2-Auto=0\nCH2max=2000\nCH2min=0\n"
                                     "[Channel]\n%2"
                                     "[Graph1]\n%2%3"
                                     "[Graph2]\n%2%3"
                                     "[Position]\nTop=20\nLeft=10\nWidth=800\nHeight=600\nState=1\n")
                                 .arg(QDir::homePath(), kChartGroup, kChannelRows);
    QCOMPARE(QString::fromUtf8(readAll(iniPath())), expected);
}

void TestSetupIni::handWrittenFile()
{
    const QByteArray code = KVR_SERVICE_CODE;
    // The file mixes the case of section names, puts blanks round '=', and holds a comment, a
    // blank line, an unknown section and values that do not parse.
    const QByteArray original = "; kept as it is\n"
                                "[setup]\n"
                                "pfad = C:\\Daten\\KVR\\\n"
                                "PortName=/dev/ttyUSB3\n"
                                "Decimal=0\n"
                                "Expand=0\n"
                                "\n"
                                "[GRAPH]\n"
                                "DisplayTime=10\n"
                                "CH1max=12,5\n"
                                "CH1-Auto=0x1\n"
                                "CH2-Auto=true\n"
                                "CH2max=12.345\n"
                                "[Channel]\n"
                                "DisplayTime=5000\n"
                                "Max = 1e3\n"
                                "[Graph1]\n"
                                "Color1=16711680\n"
                                "Color2=blue\n"
                                "Checked3=0\n"
                                "[Custom]\n"
                                "Foo=a;b,c\\d\n"
                                "[SYSTEM]\n"
                                "Version="
        + code + "\n";
    writeFile(iniPath(), original);

    TSetupForm form;
    FakeHost host;
    // The menu is marked open so the effect of Expand=0 can be seen.
    host.menuOpen = true;
    const SettingsResult r = ReadSetupIni(host, form, false);
    QVERIFY(r.ok);
    // Only values that fail to parse are reported, each under the section name the program uses,
    // with key and value as written. CH1max=12,5 counts as bad in the file even though the field
    // itself accepts a comma, while 0x1 is accepted as a number.
    QCOMPARE(r.badValues, (QStringList{"[Graph] CH1max=12,5", "[Graph] CH2-Auto=true", "[Graph1] Color2=blue"}));
    QVERIFY(r.message.contains("CH1max=12,5"));
    QCOMPARE(host.restores, 0); // no position without withPosition

    QCOMPARE(Pfad, QString("C:\\Daten\\KVR\\"));
    QCOMPARE(PortName, QString("/dev/ttyUSB3"));
    QCOMPARE(host.dec, QChar('.'));
    QVERIFY(!host.menuOpen);
    // DisplayTime=10 is clamped to 30 and 5000 to 3600, as the field itself does.
    QCOMPARE(form.DisplayTimeNumIO->value(), 30);
    QCOMPARE(form.Channel_DisplayTimeNumIO->value(), 3600);
    // The bad CH1max falls back to 200, and CH1-Auto=0x1 reads as on, so the fixed field stays
    // hidden.
    QCOMPARE(form.CH1_maxRangeIO->value(), 200.0);
    QVERIFY(form.CH1_AutoRangeSwitch->isOn());
    QVERIFY(!form.CH1_maxRangeIO->isVisibleTo(&form));
    QVERIFY(!form.CH2_AutoRangeSwitch->isOn());
    QCOMPARE(form.CH2_maxRangeIO->value(), 12.345); // shown with two decimals, kept whole
    // Max = 1e3, with blanks round '=', is read as 1000.
    QCOMPARE(form.Channel_maxRangeIO->value(), 1000.0);
    QCOMPARE(form.Multi1_Color[1]->colorValue(), 0xFF0000);
    // Color2=blue is not a number, so channel 2 keeps its default colour.
    QCOMPARE(form.Multi1_Color[2]->colorValue(), ChannelColors[2]);
    QVERIFY(!form.Multi1_CheckBox[3]->isChecked());
    // 16711680 is 0xFF0000, which channelControls shows is named Blue.
    QCOMPARE(host.dev.Sensor1.Color[1], QString("Blue"));
    QCOMPARE(host.dev.Sensor1.Color[2], QString("Green"));
    // The service code under [SYSTEM] switches InternMode on.
    QVERIFY(InternMode);

    // The rewrite changes only what the program owns and keeps the rest in place.
    QVERIFY(WriteSetupIni(host, form, false).ok);
    const QString text = QString::fromUtf8(readAll(iniPath()));
    // Existing keys are rewritten in place, with the file's own spelling of section and key names.
    // A bad value is replaced by what the form now holds, and CH2max keeps all of 12.345.
    QVERIFY2(text.startsWith("; kept as it is\n[setup]\npfad = C:\\Daten\\KVR\\\nPortName=/dev/ttyUSB3\n"
                             "Decimal=0\nExpand=0\n\n[GRAPH]\nDisplayTime=30\nCH1max=200\nCH1-Auto=1\n"
                             "CH2-Auto=0\nCH2max=12.345\n"),
             qPrintable(text));
    // The unknown section and the SYSTEM section come through unchanged.
    QVERIFY(text.contains("\n[Custom]\nFoo=a;b,c\\d\n[SYSTEM]\nVersion=" + code + "\n"));
    // Parsed again to check order: new sections follow the old ones, and new keys follow the keys
    // already present in their section.
    IniFile after;
    after.setText(text);
    QCOMPARE(after.sections(),
             (QStringList{"setup", "GRAPH", "Channel", "Graph1", "Custom", "SYSTEM", "General", "Graph2"}));
    QCOMPARE(after.keys("Graph1"),
             (QStringList{"Color1", "Color2", "Checked3", "DisplayMode", "DisplayTime", "Auto", "Max", "Min",
                          "Checked1", "Checked2", "Color3", "Color4", "Checked4"}));
    // The bad Color2 is written back as the default colour's decimal value.
    QCOMPARE(after.readString("Graph1", "Color2", ""), IntToStr(ChannelColors[2]));
    QCOMPARE(after.readString("Channel", "Max", ""), QString("1000"));
}

void TestSetupIni::rereadWithSameValuesRunsNoHandler()
{
    TSetupForm form;
    FakeHost host;
    ReadSetupIni(host, form, false);
    QVERIFY(WriteSetupIni(host, form, false).ok);
    // The first read's menu changes are cleared so that only the second read counts.
    host.menuChanges = 0;
    QSignalSpy cleared(&form, &TSetupForm::displayModeChanged);
    QVERIFY(ReadSetupIni(host, form, false).ok);
    // The read finds the same values already in place, so no display-mode switch flips.
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(host.menuChanges, 0);
}

void TestSetupIni::windowPosition()
{
    TSetupForm form;
    FakeHost host;
    // A normal rectangle partly off the left edge, to show it is stored and restored unchanged.
    host.normal = QRect(-30, 40, 1200, 900);
    host.maximized = true;
    QVERIFY(WriteSetupIni(host, form, true).ok);
    // The maximized state is stored, and the window itself is left normal.
    QCOMPARE(host.normals, 1);
    QVERIFY(!host.maximized);
    QVERIFY(ReadSetupIni(host, form, true).ok);
    QCOMPARE(host.restoredBounds, QRect(-30, 40, 1200, 900));
    QVERIFY(host.restoredMaximized);

    // Without position neither is written nor applied.
    host.restores = 0;
    // A file holding only [Setup] shows that a write without position adds no [Position].
    writeFile(iniPath(), "[Setup]\nDecimal=1\n");
    QVERIFY(WriteSetupIni(host, form, false).ok);
    IniFile stored(iniPath());
    QCOMPARE(stored.load(), IniFile::LoadStatus::Loaded);
    QVERIFY(stored.sectionExists("Setup"));
    QVERIFY(!stored.sectionExists("Position"));
    ReadSetupIni(host, form, false);
    QCOMPARE(host.restores, 0);

    // A stored size without area falls back to the default size.
    writeFile(iniPath(), "[Position]\nTop=5\nLeft=6\nWidth=0\nHeight=-3\nState=0\n");
    ReadSetupIni(host, form, true);
    // Top 5 and Left 6 are kept, while width 0 and height -3 fall back to the default 530 by 640.
    QCOMPARE(host.restoredBounds, QRect(6, 5, 530, 640));
    QVERIFY(!host.restoredMaximized);
}

void TestSetupIni::restoredWindowStaysOnItsScreen_data()
{
    // The primary screen is 1920 by 1040 at the origin, and a second screen of 1280 by 984 starts
    // at x 1920.
    const QRect primary(0, 0, 1920, 1040), right(1920, 0, 1280, 984);
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("fits: kept as it is")
        << QRect(40, 30, 1100, 800) << QSize(0, 0) << QList{primary} << QRect(40, 30, 1100, 800);
    QTest::newRow("fits, partly off the screen: kept where the user left it")
        << QRect(1500, 600, 1100, 800) << QSize(0, 0) << QList{primary} << QRect(1500, 600, 1100, 800);
    QTest::newRow("larger both ways: the screen's area")
        << QRect(40, 30, 3000, 2000) << QSize(0, 0) << QList{primary} << QRect(0, 0, 1920, 1040);
    // Only the axis that does not fit changes: x moves to 0 and the width becomes 1920, while top
    // 30 and height 800 stay.
    QTest::newRow("only too wide: the height and the top stay")
        << QRect(300, 30, 2500, 800) << QSize(0, 0) << QList{primary} << QRect(0, 30, 1920, 800);
    QTest::newRow("only too high: the width and the left stay")
        << QRect(300, 30, 1100, 1500) << QSize(0, 0) << QList{primary} << QRect(300, 0, 1100, 1040);
    // The screen is 1920 by 1040 and the frame adds 8 by 31, so the window itself gets 1912 by
    // 1009.
    QTest::newRow("the frame counts: the window with its frame fits")
        << QRect(40, 30, 3000, 2000) << QSize(8, 31) << QList{primary} << QRect(0, 0, 1912, 1009);
    QTest::newRow("on the second screen: fitted to that one")
        << QRect(2000, 100, 3000, 2000) << QSize(0, 0) << QList{primary, right} << QRect(1920, 0, 1280, 984);
    // The minimum size of 1016 by 750 given to the function wins over an 800 by 600 screen, placed
    // at that screen's corner.
    QTest::newRow("screen smaller than the minimum: the minimum, at the corner")
        << QRect(40, 30, 3000, 2000) << QSize(0, 0) << QList{QRect(0, 0, 800, 600)} << QRect(0, 0, 1016, 750);
    QTest::newRow("on no screen: the primary screen's corner")
        << QRect(5000, 4000, 1100, 800) << QSize(0, 0) << QList{primary, right} << QRect(0, 0, 1100, 800);
    // Off every screen the window moves to the primary's corner, then its width of 4000 shrinks to
    // 1920; the height of 900 fits.
    QTest::newRow("on no screen and too large: fitted on the primary screen")
        << QRect(-9000, 30, 4000, 900) << QSize(0, 0) << QList{primary, right} << QRect(0, 0, 1920, 900);
    QTest::newRow("no screen known: as saved")
        << QRect(40, 30, 3000, 2000) << QSize(0, 0) << QList<QRect>{} << QRect(40, 30, 3000, 2000);
}

void TestSetupIni::restoredWindowStaysOnItsScreen()
{
    QFETCH(QRect, saved);
    QFETCH(QSize, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    // QSize(1016, 750) is the minimum window size passed to PlaceRestoredWindow.
    QCOMPARE(PlaceRestoredWindow(saved, QSize(1016, 750), frame, screens), placed);
}

void TestSetupIni::serviceMode_data()
{
    const QString code = KVR_SERVICE_CODE;
    // The code is parsed as a number so the hex row can write the same value another way.
    const int value = code.toInt();
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("service");

    QTest::newRow("matching code") << "[SYSTEM]\nVersion=" + code + "\n" << true;
    QTest::newRow("names in other case, blanks") << "[system]\n version = " + code + " \n" << true;
    QTest::newRow("same value in hex") << "[SYSTEM]\nVersion=0x" + QString::number(value, 16) + "\n" << true;
    QTest::newRow("other value") << "[SYSTEM]\nVersion=" + QString::number(value + 1) + "\n" << false;
    QTest::newRow("not a number") << "[SYSTEM]\nVersion=" + code + "x\n" << false;
    QTest::newRow("no SYSTEM section") << "[Setup]\nDecimal=1\n" << false;
    QTest::newRow("key in another section") << "[Setup]\nVersion=" + code + "\n" << false;
    // A null string means that no file is written at all.
    QTest::newRow("no file") << QString() << false;
}

void TestSetupIni::serviceMode()
{
    QFETCH(QString, file);
    QFETCH(bool, service);
    // isNull, not isEmpty, picks out the no-file row.
    if (!file.isNull()) writeFile(iniPath(), file.toUtf8());
    TSetupForm form;
    FakeHost host;
    // Every read sets the mode afresh, in both directions.
    InternMode = !service;
    ReadSetupIni(host, form, false);
    QCOMPARE(InternMode, service);
}

void TestSetupIni::failingPlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("folder where the file should be") << "folder";
    QTest::newRow("folder cannot be created") << "nofolder";
    QTest::newRow("file without read permission") << "noread";
    // Neither may hold the program: a FIFO blocks its reader, /dev/zero never ends.
    QTest::newRow("FIFO where the file should be") << "fifo";
    QTest::newRow("link to a device where the file should be") << "device";
    // Two links pointing at each other, so the path can never be opened.
    QTest::newRow("loop of symbolic links where the file should be") << "loop";
}

void TestSetupIni::failingPlaces()
{
    QFETCH(QString, place);
    QString marker;
    if (place == "folder") {
        // mkpath on the file's own path puts a folder there. The file placed inside it is checked
        // later to show the folder was left alone.
        QVERIFY(QDir().mkpath(iniPath()));
        marker = iniPath() + "/keep.txt";
        writeFile(marker, "mine");
    } else if (place == "fifo" || place == "device" || place == "loop") {
        QVERIFY(QDir().mkpath(m_dir->path() + "/KVR"));
        if (place == "fifo") {
            // mkfifo returns 0 on success.
            QCOMPARE(mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
        } else if (place == "device") {
            QVERIFY(QFile::link("/dev/zero", iniPath()));
        } else {
            QVERIFY(QFile::link(iniPath() + ".2", iniPath()));
            // Each link points at the other, which closes the loop.
            QVERIFY(QFile::link(iniPath(), iniPath() + ".2"));
        }
        marker = iniPath();
    } else if (place == "nofolder") {
        // A plain file where the folder has to go.
        writeFile(m_dir->path() + "/KVR", "not a folder");
        marker = m_dir->path() + "/KVR";
    } else {
        if (geteuid() == 0) QSKIP("read permissions do not bind root");
        writeFile(iniPath(), "[SYSTEM]\nVersion=1\n[Graph]\nDisplayTime=300\n");
        // With only write permission the file is present but cannot be read.
        QFile::setPermissions(iniPath(), QFileDevice::WriteOwner);
        marker = iniPath();
    }

    TSetupForm form;
    FakeHost host;
    const SettingsResult r = ReadSetupIni(host, form, true);
    QVERIFY(!r.ok);
    QVERIFY(!r.message.isEmpty());
    // Start-up goes on with the defaults.
    QCOMPARE(form.DisplayTimeNumIO->value(), 120);
    QCOMPARE(host.restoredBounds, QRect(0, 0, 530, 640));
    QCOMPARE(PortName, QString("COM1"));
    QVERIFY(!InternMode);

    // A write never replaces what could not be read.
    const SettingsResult w = WriteSetupIni(host, form, true);
    QVERIFY(!w.ok);
    QVERIFY(!w.message.isEmpty());
    // Both results mark the path itself as unusable, not only its content.
    QVERIFY(r.unusablePath);
    QVERIFY(w.unusablePath);
    if (place == "fifo" || place == "device" || place == "loop") {
        // Left as it was: not read, not replaced by a file.
        const QFileInfo fi(iniPath());
        QVERIFY(!fi.isFile());
        // The FIFO is a special file, while the device and loop cases are still symbolic links.
        QCOMPARE(fi.isSymLink(), place != "fifo");
        // The loop fails on opening, while the FIFO and the device are turned away as not regular
        // files.
        QVERIFY(r.message.contains(place == "loop" ? "could not be read" : "not a regular file"));
    } else if (place == "noread") {
        // Read permission is given back so the test can show the content was not touched.
        QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(iniPath()), QByteArray("[SYSTEM]\nVersion=1\n[Graph]\nDisplayTime=300\n"));
    } else {
        QVERIFY(QFileInfo::exists(marker));
        QCOMPARE(readAll(marker), place == "folder" ? QByteArray("mine") : QByteArray("not a folder"));
    }
    // For a folder in place of the file, the write's message reports that the file could not be
    // read.
    if (place == "folder") QVERIFY(w.message.contains("could not be read"));
}

void TestSetupIni::failedWriteKeepsOldFile()
{
    const QByteArray old = "[SYSTEM]\nVersion=1\n; note\n[Graph]\nDisplayTime=300\n";
    writeFile(iniPath(), old);
    TSetupForm form;
    FakeHost host;
    QVERIFY(ReadSetupIni(host, form, false).ok);
    // A changed value makes sure the write has something new to store.
    form.DisplayTimeNumIO->setValue(600);

    // Declared outside the block so the result outlives the file-size limit.
    SettingsResult w;
    {
        // 16 bytes is less than the settings text, so the write crosses the limit.
        FileSizeLimit limit(16);
        w = WriteSetupIni(host, form, true);
    }
    QVERIFY(!w.ok);
    QVERIFY(w.message.contains("could not be written"));
    // The old bytes survive whole, so the failed write did not truncate the file in place.
    QCOMPARE(readAll(iniPath()), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path() + "/KVR").entryList(QDir::Files | QDir::Hidden), QStringList{"KVR.ini"});

    // The next write succeeds and keeps the old content.
    QVERIFY(WriteSetupIni(host, form, false).ok);
    const QString now = QString::fromUtf8(readAll(iniPath()));
    QVERIFY(now.startsWith("[SYSTEM]\nVersion=1\n; note\n[Graph]\nDisplayTime=600\n"));
}

// Windows editors save "Unicode" as UTF-16 with a byte-order mark: the settings hold, and the
// close keeps every line of the file.
void TestSetupIni::unicodeFileFromWindowsIsReadAndKept()
{
    // CRLF line ends and a non-ASCII letter in Pfad.
    const QString text = QStringLiteral("[Setup]\r\nPfad=/home/jörg/Messdaten/\r\n; von Hand\r\n"
                                        "[Graph]\r\nDisplayTime=300\r\n[SYSTEM]\r\nVersion=%1\r\n")
                             .arg(QStringLiteral(KVR_SERVICE_CODE));
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The UTF-16 little-endian byte-order mark, FF FE, is written before the encoded text.
    writeFile(iniPath(), QByteArray("\xFF\xFE") + QByteArray(utf16(text)));
    TSetupForm form;
    FakeHost host;
    const SettingsResult r = ReadSetupIni(host, form, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    // The non-ASCII letter comes through decoding intact.
    QCOMPARE(Pfad, QStringLiteral("/home/jörg/Messdaten/"));
    QCOMPARE(form.DisplayTimeNumIO->value(), 300);
    QVERIFY(InternMode);

    QVERIFY(WriteSetupIni(host, form, true).ok);
    // The rewrite reads back as UTF-8 and keeps the CRLF line ends and the hand-written comment.
    const QString now = QString::fromUtf8(readAll(iniPath()));
    QVERIFY2(now.startsWith("[Setup]\r\nPfad=/home/jörg/Messdaten/\r\n"), qPrintable(now));
    QVERIFY(now.contains("; von Hand\r\n"));
    QVERIFY(now.contains("[Graph]\r\nDisplayTime=300\r\n"));
    QVERIFY(now.contains("[SYSTEM]\r\nVersion=" KVR_SERVICE_CODE "\r\n"));
}

void TestSetupIni::undecodableFileIsNeverRewritten_data()
{
    const QString text = QStringLiteral("[Graph]\r\nDisplayTime=300\r\n");
    QTest::addColumn<QByteArray>("bytes");
    QStringEncoder utf16(QStringEncoder::Utf16LE), utf32(QStringEncoder::Utf32LE);
    // Without a mark, UTF-16 puts a zero byte after every ASCII letter.
    QTest::newRow("UTF-16 without its byte-order mark") << QByteArray(utf16(text));
    // FF FE 00 00 is the UTF-32 little-endian byte-order mark.
    QTest::newRow("UTF-32 with its byte-order mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + QByteArray(utf32(text));
    // The explicit length of 29 (9 + 3 NULs + 17) keeps the bytes that follow the first NUL, where
    // a C string would end.
    QTest::newRow("NUL bytes among the lines") << QByteArray("[Graph]\r\n\0\0\0DisplayTime=300\r\n", 29);
}

// Read as defaults and written at the close, it would come back as mangled text plus defaults.
void TestSetupIni::undecodableFileIsNeverRewritten()
{
    QFETCH(QByteArray, bytes);
    writeFile(iniPath(), bytes);
    TSetupForm form;
    FakeHost host;
    const SettingsResult r = ReadSetupIni(host, form, true);
    QVERIFY(!r.ok);
    QVERIFY(r.unusablePath);
    QVERIFY2(r.message.contains("could not be read"), qPrintable(r.message));
    // The defaults apply, as when there is no file.
    QCOMPARE(form.DisplayTimeNumIO->value(), 120);

    // A changed value makes sure any write would change the file.
    form.DisplayTimeNumIO->setValue(600);
    const SettingsResult w = WriteSetupIni(host, form, true);
    QVERIFY(!w.ok);
    QVERIFY(w.unusablePath);
    // The file is unchanged byte for byte, and no temporary file is left beside it.
    QCOMPARE(readAll(iniPath()), bytes);
    QCOMPARE(QDir(m_dir->path() + "/KVR").entryList(QDir::Files | QDir::Hidden), QStringList{"KVR.ini"});
}

void TestSetupIni::dialogOkAndCancel_data()
{
    QTest::addColumn<QString>("close");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close box") << "close";
}

void TestSetupIni::dialogOkAndCancel()
{
    QFETCH(QString, close);
    TSetupForm form;
    FakeHost host;
    ReadSetupIni(host, form, false);
    // The written file is the baseline for the cancel and close rows.
    QVERIFY(WriteSetupIni(host, form, false).ok);
    const QByteArray before = readAll(iniPath());
    QList<int> cleared;
    connect(&form, &TSetupForm::displayModeChanged, &form, [&](int c) { cleared << c; });

    // The user changes a colour, a switch and a range while the dialog is open.
    QTimer::singleShot(0, &form, [&] {
        QVERIFY(form.isVisible());
        form.Multi1_Color[2]->setColorValue(0xFF0000);
        // The read left G1's switch off (DisplayMode=0), so turning it on emits displayModeChanged
        // once.
        form.G1_DisplayModeSwitch->setOn(true);
        form.CH1_maxRangeIO->setValue(55);
        if (close == "ok")
            form.BitBtn1->click();
        else if (close == "cancel")
            form.BitBtn2->click();
        else
            form.close();
    });
    // Across the three rows, RunSetupDialog returns true for OK and false for Cancel and the close
    // box.
    const bool ok = RunSetupDialog(form, host);

    if (close == "ok") {
        QVERIFY(ok);
        IniFile after;
        after.setText(QString::fromUtf8(readAll(iniPath())));
        // The colour set above, 0xFF0000, is stored in decimal.
        QCOMPARE(after.readString("Graph1", "Color2", ""), QString("16711680"));
        QCOMPARE(after.readString("Graph1", "DisplayMode", ""), QString("1"));
        QCOMPARE(after.readString("Graph", "CH1max", ""), QString("55"));
        // Sensor1's channel 2 takes the name Blue, as channelControls shows for 0xFF0000.
        QCOMPARE(host.dev.Sensor1.Color[2], QString("Blue"));
        // An accepted dialog leads to exactly one redraw and one refresh.
        QCOMPARE(host.redraws, 1);
        QCOMPARE(host.refreshes, 1);
        QCOMPARE(cleared, QList<int>{TSetupForm::Multi1Chart});
        QVERIFY(form.G1_DisplayModeSwitch->isOn());
    } else {
        // Cancel and the close box put back the values from before the dialog, and leave the file
        // and the Device names as they were.
        QVERIFY(!ok);
        QCOMPARE(readAll(iniPath()), before);
        QCOMPARE(form.Multi1_Color[2]->colorValue(), ChannelColors[2]);
        QVERIFY(!form.G1_DisplayModeSwitch->isOn());
        QCOMPARE(form.G1_ModelLabel->text(), QString("compressing"));
        QCOMPARE(form.CH1_maxRangeIO->value(), 200.0);
        QCOMPARE(host.dev.Sensor1.Color[2], QString("Green"));
        QCOMPARE(host.redraws, 0);
        // Cleared when switched and once more when switched back.
        QCOMPARE(cleared, (QList<int>{TSetupForm::Multi1Chart, TSetupForm::Multi1Chart}));
    }
    // Neither path shows a message to the user.
    QVERIFY(host.messages.isEmpty());
}

void TestSetupIni::dialogOkWithFailingWrite()
{
    TSetupForm form;
    FakeHost host;
    ReadSetupIni(host, form, false);
    QVERIFY(WriteSetupIni(host, form, false).ok);
    const QByteArray before = readAll(iniPath());
    bool done = false;
    QTimer::singleShot(0, &form, [&] {
        form.Multi2_Color[4]->setColorValue(0x0000FF);
        // accept() closes the dialog as OK does, without going through the button.
        form.accept();
    });
    {
        FileSizeLimit limit(16);
        // The limit covers the whole dialog run, so the write made on OK fails.
        done = RunSetupDialog(form, host);
    }
    // OK still counts as done although storing failed.
    QVERIFY(done);
    // The failed write is reported exactly once.
    QCOMPARE(host.messages.size(), 1);
    QCOMPARE(readAll(iniPath()), before);
    // The change is live even though it could not be stored.
    QCOMPARE(host.dev.Sensor2.Color[4], QString("Red"));
    // The redraw still happens after the failed write.
    QCOMPARE(host.redraws, 1);
}

// Each test file builds its own executable, with its own main and moc include.
QTEST_MAIN(TestSetupIni)
#include "test_setupini.moc"
