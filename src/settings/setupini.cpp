/*
 * Reads and writes the program's settings file and restores or saves the main window's place. The
 * Setup dialog's controls serve as the one store of the display settings. A pass handles the Setup
 * section (decimal separator, port, Pfad, side menu), then the dialog part through readDialogPart
 * and writeDialogPart, then, when asked, the Position section. Reads go through Reader, which
 * collects every value it replaced by its default so ReadSetupIni can report them. The same
 * dialog-part functions fill an in-memory snapshot that RunSetupDialog takes before the dialog
 * opens and reads back on Cancel. Writes load the existing file first and save only after a whole
 * pass.
 */
#include "setupini.h"
#include "datadir.h"
#include "setupform.h"
#include "core/globals.h"
#include "core/records.h"
#include "core/runtime.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <algorithm>

#ifndef KVR_SERVICE_CODE
#error "KVR_SERVICE_CODE must come from the build configuration"
#endif

namespace kvr {

namespace {

// Warnings from failure() and the bad-value report go to this category, so they can be filtered as
// "kvr.settings".
Q_LOGGING_CATEGORY(lcSettings, "kvr.settings")

const QString kSetup = QStringLiteral("Setup");
const QString kGeneral = QStringLiteral("General");
const QString kGraph = QStringLiteral("Graph");
const QString kChannel = QStringLiteral("Channel");
const QString kGraph1 = QStringLiteral("Graph1");
const QString kGraph2 = QStringLiteral("Graph2");
const QString kPosition = QStringLiteral("Position");

// Example: numbered("Color", 3) gives "Color3".
QString numbered(const char* key, int i)
{
    return QString::fromLatin1(key) + IntToStr(i);
}

// Ends in '/' like every Pfad that ApplyDataDirectory stores, so joining a file name needs no
// extra separator.
QString defaultDataDirectory()
{
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/'))) home += QLatin1Char('/');
    return home;
}

// Typed reads that note every value replaced by its default.
class Reader {
public:
    // With bad null, values are still read and replaced by defaults, but nothing is collected.
    Reader(const IniFile& ini, QStringList* bad) : m_ini(ini), m_bad(bad) {}

    QString str(const QString& s, const QString& k, const QString& def) const
    {
        // Strings are taken as they stand, so they are never noted as invalid.
        return m_ini.readString(s, k, def);
    }
    bool boolean(const QString& s, const QString& k, bool def) const
    {
        bool invalid = false;
        const bool v = m_ini.readBool(s, k, def, &invalid);
        note(invalid, s, k);
        return v;
    }
    int integer(const QString& s, const QString& k, int def) const
    {
        bool invalid = false;
        const int v = m_ini.readInteger(s, k, def, &invalid);
        note(invalid, s, k);
        return v;
    }
    double real(const QString& s, const QString& k, double def) const
    {
        bool invalid = false;
        const double v = m_ini.readFloat(s, k, def, &invalid);
        note(invalid, s, k);
        return v;
    }

private:
    void note(bool invalid, const QString& s, const QString& k) const
    {
        // The raw text is read again for the report. Example: "[Graph] DisplayTime=abc".
        if (invalid && m_bad) *m_bad << QStringLiteral("[%1] %2=%3").arg(s, k, m_ini.readString(s, k, QString()));
    }
    const IniFile& m_ini;
    QStringList* m_bad;
};

// The five keys every chart group has, in the order of the file.
struct ChartControls {
    ToggleSwitch* mode;
    TimeSpinEdit* time;
    ToggleSwitch* autoRange;
    NumIO* maxIO;
    NumIO* minIO;
};

void readChartGroup(const Reader& r, const QString& section, TSetupForm& form, TSetupForm::Chart chart,
                    const ChartControls& c)
{
    c.mode->setOn(r.boolean(section, QStringLiteral("DisplayMode"), false));
    // Runs whether the switch changed or not, so the labels match the read state even when no
    // switch handler ran.
    form.ShowDisplayMode(chart);
    // The file defaults differ from the dialog's start values: 120 here against 30.
    c.time->setValue(r.integer(section, QStringLiteral("DisplayTime"), 120));
    c.autoRange->setOn(r.boolean(section, QStringLiteral("Auto"), false));
    c.maxIO->setValue(r.real(section, QStringLiteral("Max"), 200.0));
    c.minIO->setValue(r.real(section, QStringLiteral("Min"), 0.0));
}

void writeChartGroup(IniFile& ini, const QString& section, const ChartControls& c)
{
    ini.writeBool(section, QStringLiteral("DisplayMode"), c.mode->isOn());
    ini.writeInteger(section, QStringLiteral("DisplayTime"), c.time->value());
    ini.writeBool(section, QStringLiteral("Auto"), c.autoRange->isOn());
    ini.writeFloat(section, QStringLiteral("Max"), c.maxIO->value());
    ini.writeFloat(section, QStringLiteral("Min"), c.minIO->value());
}

ChartControls channelControls(const TSetupForm& f)
{
    // Fields follow ChartControls order: mode, time, auto, max, min.
    return {f.Channel_DisplayModeSwitch, f.Channel_DisplayTimeNumIO, f.Channel_AutoRangeSwitch,
            f.Channel_maxRangeIO, f.Channel_minRangeIO};
}
ChartControls g1Controls(const TSetupForm& f)
{
    return {f.G1_DisplayModeSwitch, f.G1_DisplayTimeNumIO, f.G1_AutoRangeSwitch, f.G1_maxRangeIO, f.G1_minRangeIO};
}
ChartControls g2Controls(const TSetupForm& f)
{
    return {f.G2_DisplayModeSwitch, f.G2_DisplayTimeNumIO, f.G2_AutoRangeSwitch, f.G2_maxRangeIO, f.G2_minRangeIO};
}

void readDialogPart(const Reader& r, TSetupForm& form, Device& device)
{
    form.SetTimeCheckBox->setChecked(r.boolean(kGeneral, QStringLiteral("SetTime"), true));

    form.DisplayModeSwitch->setOn(r.boolean(kGraph, QStringLiteral("DisplayMode"), false));
    form.ShowDisplayMode(TSetupForm::SumChart);
    form.DisplayTimeNumIO->setValue(r.integer(kGraph, QStringLiteral("DisplayTime"), 120));
    form.AddChannels->setChecked(r.boolean(kGraph, QStringLiteral("AddChannel"), false));
    // setChecked emits toggled only on a change, so the group's enabled state is set here
    // explicitly for an unchanged box.
    form.AddChannelsClick();
    form.CH1_AutoRangeSwitch->setOn(r.boolean(kGraph, QStringLiteral("CH1-Auto"), false));
    form.CH1_maxRangeIO->setValue(r.real(kGraph, QStringLiteral("CH1max"), 200.0));
    form.CH1_minRangeIO->setValue(r.real(kGraph, QStringLiteral("CH1min"), 0.0));
    form.CH2_AutoRangeSwitch->setOn(r.boolean(kGraph, QStringLiteral("CH2-Auto"), false));
    // CH2 has its own default maximum of 2000, while every other chart uses 200.
    form.CH2_maxRangeIO->setValue(r.real(kGraph, QStringLiteral("CH2max"), 2000.0));
    form.CH2_minRangeIO->setValue(r.real(kGraph, QStringLiteral("CH2min"), 0.0));

    readChartGroup(r, kChannel, form, TSetupForm::ChannelChart, channelControls(form));
    readChartGroup(r, kGraph1, form, TSetupForm::Multi1Chart, g1Controls(form));
    readChartGroup(r, kGraph2, form, TSetupForm::Multi2Chart, g2Controls(form));

    for (int i = 1; i <= 4; ++i) {
        const auto at = size_t(i);
        const TColor def = ChannelColors[at];
        // The default is the same table colour FormCreate used, so a missing key keeps the start
        // colour.
        form.Multi1_Color[at]->setColorValue(r.integer(kGraph1, numbered("Color", i), def));
        form.Multi2_Color[at]->setColorValue(r.integer(kGraph2, numbered("Color", i), def));
        form.Multi1_CheckBox[at]->setChecked(r.boolean(kGraph1, numbered("Checked", i), true));
        form.Multi2_CheckBox[at]->setChecked(r.boolean(kGraph2, numbered("Checked", i), true));
        // The device records follow the colour boxes right after they are read, so a read or a
        // restored snapshot also updates the sensors' colour names.
        device.Sensor1.Color[at] = ColorName(form.Multi1_Color[at]->colorValue());
        device.Sensor2.Color[at] = ColorName(form.Multi2_Color[at]->colorValue());
    }
}

void writeDialogPart(IniFile& ini, const TSetupForm& form)
{
    // The same keys as readDialogPart, so a snapshot written here reads back fully.
    ini.writeBool(kGeneral, QStringLiteral("SetTime"), form.SetTimeCheckBox->isChecked());

    ini.writeBool(kGraph, QStringLiteral("DisplayMode"), form.DisplayModeSwitch->isOn());
    ini.writeInteger(kGraph, QStringLiteral("DisplayTime"), form.DisplayTimeNumIO->value());
    ini.writeBool(kGraph, QStringLiteral("AddChannel"), form.AddChannels->isChecked());
    ini.writeBool(kGraph, QStringLiteral("CH1-Auto"), form.CH1_AutoRangeSwitch->isOn());
    ini.writeFloat(kGraph, QStringLiteral("CH1max"), form.CH1_maxRangeIO->value());
    ini.writeFloat(kGraph, QStringLiteral("CH1min"), form.CH1_minRangeIO->value());
    ini.writeBool(kGraph, QStringLiteral("CH2-Auto"), form.CH2_AutoRangeSwitch->isOn());
    ini.writeFloat(kGraph, QStringLiteral("CH2max"), form.CH2_maxRangeIO->value());
    ini.writeFloat(kGraph, QStringLiteral("CH2min"), form.CH2_minRangeIO->value());

    writeChartGroup(ini, kChannel, channelControls(form));
    writeChartGroup(ini, kGraph1, g1Controls(form));
    writeChartGroup(ini, kGraph2, g2Controls(form));

    for (int i = 1; i <= 4; ++i) {
        const auto at = size_t(i);
        ini.writeInteger(kGraph1, numbered("Color", i), form.Multi1_Color[at]->colorValue());
        ini.writeInteger(kGraph2, numbered("Color", i), form.Multi2_Color[at]->colorValue());
        ini.writeBool(kGraph1, numbered("Checked", i), form.Multi1_CheckBox[at]->isChecked());
        ini.writeBool(kGraph2, numbered("Checked", i), form.Multi2_CheckBox[at]->isChecked());
    }
}

// The folder of the settings file, created when missing.
bool ensureFolder(const QString& path, QString& error)
{
    // Example: "/srv/KVR/KVR.ini" gives the folder "/srv/KVR".
    const QString dir = QFileInfo(path).absolutePath();
    if (QFileInfo(dir).isDir()) return true;
    // mkpath also creates missing parents; the folder is checked again because mkpath reporting
    // success is not taken as proof.
    if (QDir().mkpath(dir) && QFileInfo(dir).isDir()) return true;
    error = QStringLiteral("The settings folder %1 could not be created.").arg(QDir::toNativeSeparators(dir));
    return false;
}

SettingsResult failure(const QString& message)
{
    SettingsResult r;
    r.ok = false;
    r.message = message;
    // Each failure is logged here as well as returned, so a message the caller does not show still
    // reaches the log.
    qCWarning(lcSettings).noquote() << message;
    return r;
}

} // namespace

QString SettingsFilePath()
{
    // ALLUSERSPROFILE is used when set; otherwise the platform's general config location is used.
    const QString profile = qEnvironmentVariable("ALLUSERSPROFILE");
    QString base = profile;
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // "/" and "/srv/" alike: the file name below brings its own separator.
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/KVR/KVR.ini");
}

QRect PlaceRestoredWindow(const QRect& saved, const QSize& minimum, const QSize& frame,
                          const QList<QRect>& screens)
{
    // Without screen information the saved rectangle is returned unchanged.
    if (screens.isEmpty()) return saved;
    // Only a title-bar strip at least 100 by 30 pixels must be on a screen, since the window can
    // be grabbed and moved by that strip.
    const QRect titleBar(saved.topLeft(), QSize(std::max({saved.width(), minimum.width(), 100}), 30));
    QRect area;
    for (const QRect& s : screens)
        if (s.intersects(titleBar)) {
            area = s;
            break;
        }
    QPoint topLeft = saved.topLeft();
    // No screen holds the title bar, so the window moves to the first screen's top-left; its size
    // is still fitted below.
    if (area.isNull()) {
        area = screens.first();
        topLeft = area.topLeft();
    }
    // One axis at a time: a window only too wide keeps its height and its vertical place.
    const auto fit = [](int pos, int size, int minSize, int frameSize, int start, int length, int& outPos) {
        // Example: area x 0, width 1024, frame 16 gives room 1008. A saved width of 800 keeps x; a
        // width of 1200 becomes 1008 at x = max(0, min(x, 1024 - 1008 - 16)) = 0.
        const int room = length - frameSize;
        if (size <= room) {
            outPos = pos;
            return size;
        }
        const int fitted = std::max(room, minSize);
        outPos = std::max(start, std::min(pos, start + length - fitted - frameSize));
        return fitted;
    };
    int x = 0, y = 0;
    const int width = fit(topLeft.x(), saved.width(), minimum.width(), frame.width(), area.x(), area.width(), x);
    const int height =
        fit(topLeft.y(), saved.height(), minimum.height(), frame.height(), area.y(), area.height(), y);
    return QRect(x, y, width, height);
}

bool IsServiceCode(const IniFile& ini)
{
    int code = 0;
    // A build code that is not a number disables the service mode regardless of the file.
    if (!TryStrToInt(QStringLiteral(KVR_SERVICE_CODE), code)) return false;
    bool invalid = false;
    const int version = ini.readInteger(QStringLiteral("SYSTEM"), QStringLiteral("Version"), 0, &invalid);
    // The Version key must exist, be a valid integer and equal the build code; a missing key does
    // not count through its default 0.
    return !invalid && ini.valueExists(QStringLiteral("SYSTEM"), QStringLiteral("Version")) && version == code;
}

void ReadSetupPass(const IniFile& ini, SetupIniHost& host, TSetupForm& form, bool withPosition, QStringList* bad)
{
    const Reader r(ini, bad);
    // The key stores whether the separator is a comma: true gives ',' and false gives '.'.
    host.decimal() = r.boolean(kSetup, QStringLiteral("Decimal"), true) ? QLatin1Char(',') : QLatin1Char('.');
    PortName = r.str(kSetup, QStringLiteral("PortName"), QStringLiteral("COM1"));
    Pfad = r.str(kSetup, QStringLiteral("Pfad"), defaultDataDirectory());
    // The edit exists only when the host has one; Pfad is set either way.
    if (DirectoryEdit* edit = host.dataDirectoryEdit()) edit->setDirectory(Pfad);
    const bool expand = r.boolean(kSetup, QStringLiteral("Expand"), true);
    // The side menu is switched only when its state differs from the file's.
    if (host.sideMenuOpen() != expand) host.setSideMenuOpen(expand);

    readDialogPart(r, form, host.device());

    if (withPosition) {
        const int top = r.integer(kPosition, QStringLiteral("Top"), 0);
        const int left = r.integer(kPosition, QStringLiteral("Left"), 0);
        int width = r.integer(kPosition, QStringLiteral("Width"), 530);
        int height = r.integer(kPosition, QStringLiteral("Height"), 640);
        // A window without area cannot be shown or grabbed again.
        if (width < 1) width = 530;
        if (height < 1) height = 640;
        const bool maximized = r.boolean(kPosition, QStringLiteral("State"), false);
        host.setWindowBounds(QRect(left, top, width, height), maximized);
    }

    // Set last from the file itself, not through Reader, so a missing Version is not reported as a
    // bad value.
    InternMode = IsServiceCode(ini);
}

void WriteSetupPass(IniFile& ini, SetupIniHost& host, const TSetupForm& form, bool withPosition)
{
    // Writes true for ',' to match the read in ReadSetupPass.
    ini.writeBool(kSetup, QStringLiteral("Decimal"), host.decimal() == QLatin1Char(','));
    ini.writeString(kSetup, QStringLiteral("Pfad"), Pfad);
    ini.writeString(kSetup, QStringLiteral("PortName"), PortName);
    ini.writeBool(kSetup, QStringLiteral("Expand"), host.sideMenuOpen());

    writeDialogPart(ini, form);

    if (withPosition) {
        // The normal bounds, so that a maximized window comes back maximized over them and
        // returns to them when restored.
        const bool maximized = host.windowMaximized();
        const QRect g = host.windowNormalBounds();
        host.setWindowNormal();
        ini.writeInteger(kPosition, QStringLiteral("Top"), g.top());
        ini.writeInteger(kPosition, QStringLiteral("Left"), g.left());
        ini.writeInteger(kPosition, QStringLiteral("Width"), g.width());
        ini.writeInteger(kPosition, QStringLiteral("Height"), g.height());
        ini.writeBool(kPosition, QStringLiteral("State"), maximized);
    }
}

IniFile CaptureDialogSettings(const TSetupForm& form)
{
    // A file without a path that holds only the dialog part; Pfad, port and window keys are not in
    // it.
    IniFile snapshot;
    writeDialogPart(snapshot, form);
    return snapshot;
}

void ApplyDialogSettings(const IniFile& snapshot, TSetupForm& form, Device& device, QStringList* bad)
{
    // Reading the snapshot also resets the sensors' colour names through readDialogPart.
    readDialogPart(Reader(snapshot, bad), form, device);
}

SettingsResult ReadSetupIni(SetupIniHost& host, TSetupForm& form, bool withPosition)
{
    SettingsResult result;
    const QString path = SettingsFilePath();
    IniFile ini(path);
    QString error;
    // The file is never loaded on this path, so the pass below reads nothing but defaults.
    if (!ensureFolder(path, error)) {
        result = failure(error + QStringLiteral(" The default settings are used."));
        result.unusablePath = true;
    } else if (ini.load() == IniFile::LoadStatus::Failed) {
        result =
            failure(QStringLiteral("The settings file %1 could not be read (%2). The default settings are used.")
                        .arg(QDir::toNativeSeparators(path), ini.errorString()));
        result.unusablePath = true;
        // A fresh object drops anything a failed load may have left, so only defaults are read.
        ini = IniFile(path);
    }
    QStringList bad;
    // The pass runs in every case, so the form and the globals always get either file values or
    // defaults.
    ReadSetupPass(ini, host, form, withPosition, &bad);
    if (!bad.isEmpty()) {
        result.badValues = bad;
        const QString msg =
            QStringLiteral("The settings file %1 holds values that are not valid; their defaults are used: %2")
                .arg(QDir::toNativeSeparators(path), bad.join(QStringLiteral(", ")));
        // An earlier failure message is kept, but the bad values are still returned in badValues.
        if (result.message.isEmpty()) {
            result.message = msg;
            qCWarning(lcSettings).noquote() << msg;
        }
    }
    return result;
}

SettingsResult WriteSetupIni(SetupIniHost& host, const TSetupForm& form, bool withPosition)
{
    const QString path = SettingsFilePath();
    QString error;
    if (!ensureFolder(path, error)) {
        SettingsResult r = failure(error + QStringLiteral(" The settings were not saved."));
        r.unusablePath = true;
        return r;
    }
    IniFile ini(path);
    // Loading first keeps keys this pass does not write, such as SYSTEM Version. An unreadable
    // file is not overwritten.
    if (ini.load() == IniFile::LoadStatus::Failed) {
        SettingsResult r =
            failure(QStringLiteral("The settings file %1 could not be read (%2), so it was left as it is. "
                                   "The settings were not saved.")
                        .arg(QDir::toNativeSeparators(path), ini.errorString()));
        r.unusablePath = true;
        return r;
    }
    WriteSetupPass(ini, host, form, withPosition);
    if (!ini.save())
        return failure(
            QStringLiteral("The settings file %1 could not be written (%2). The settings were not saved.")
                .arg(QDir::toNativeSeparators(path), ini.errorString()));
    // A default SettingsResult marks success with no message.
    return {};
}

bool RunSetupDialog(TSetupForm& form, SetupIniHost& host)
{
    // Taken before exec, because the controls change live while the dialog is open.
    const IniFile snapshot = CaptureDialogSettings(form);
    if (form.exec() == QDialog::Accepted) {
        // Only the settings keys are written; the window position is saved elsewhere.
        const SettingsResult r = WriteSetupIni(host, form, false);
        if (!r.ok) host.showMessage(r.message);
        // The colour names are copied even when the write failed, so the charts drawn below use
        // the accepted colours.
        CopyColorNames(form, host.device());
        host.redrawFromTables();
        host.refreshInspectors();
        return true;
    }
    // Cancel restores the dialog part from the snapshot and writes nothing to the file.
    ApplyDialogSettings(snapshot, form, host.device());
    return false;
}

} // namespace kvr
