#pragma once
// The settings file: one ini file for all users of the PC holding the serial port, the data
// directory, the side-menu state, every control of the settings dialog, the main window's
// bounds and the service-mode access code.
//
// ReadSetupIni and WriteSetupIni copy the values between the file and their live places: the
// dialog's controls, the program-wide PortName, Pfad and InternMode, and a few things of the
// main window reached through SetupIniHost. Neither keeps state between calls, and neither
// throws: a file that cannot be read, a folder that cannot be created or a value that does
// not convert leaves the defaults in place, and the result says what went wrong in one
// message (also logged), so start-up and shutdown always run to their end.
#include "core/inifile.h"

#include <QChar>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace kvr {

struct Device;
class TSetupForm;
class DirectoryEdit;

// What the settings file needs of the main window. The main window implements it; tests
// implement it with plain fields.
struct SetupIniHost {
    virtual ~SetupIniHost() = default;

    // TMainForm.Decimal: ',' or '.' (stored as Boolean "Decimal": true for ',').
    virtual QChar& decimal() = 0;
    // The device record; every read and every OK copies the colour names into its sensors.
    virtual Device& device() = 0;

    // Side menu SV open; setting a different state runs its open or close handlers.
    virtual bool sideMenuOpen() const = 0;
    virtual void setSideMenuOpen(bool open) = 0;

    // Bounds of the main window in its normal (not maximized) state, and whether it is
    // maximized now. Written only by a write with position. (Names differ from QWidget's so
    // that the main window can implement them beside its own.)
    virtual QRect windowNormalBounds() const = 0;
    virtual bool windowMaximized() const = 0;
    // A write with position leaves a maximized window in its normal state.
    virtual void setWindowNormal() {}
    // Applied only by a read with position: bounds first, then maximized or normal. The bounds
    // may lie below the window's minimum size, exceed the screen or lie off every screen; the
    // window keeps itself usable (PlaceRestoredWindow below).
    virtual void setWindowBounds(const QRect& bounds, bool maximized) = 0;

    // The data-directory edit on the service tab; a read shows Pfad in it. May be null.
    virtual DirectoryEdit* dataDirectoryEdit() { return nullptr; }

    // After OK in the settings dialog: redraw charts, scales and inspectors from the tables
    // (TMainForm.ShowFile), then refresh the displayed values of Multi_1_Insp, Multi_2_Insp
    // and AllChannelInsp.
    virtual void redrawFromTables() {}
    virtual void refreshInspectors() {}

    // A message for the user (information box with OK), e.g. a failed write test.
    virtual void showMessage(const QString& text) = 0;
};

struct SettingsResult {
    bool ok = true;        // false: the file (or its folder) could not be read or written
    QString message;       // one clear warning for the user or the log; empty when all went well
    QStringList badValues; // read: "[Graph] CH1max=12,5" for each value replaced by its default
    // The path, or the folder it needs, holds something that cannot be used as the settings
    // file (a folder, a FIFO, a device, a file without permission); it was left alone.
    bool unusablePath = false;
};

// $ALLUSERSPROFILE/KVR/KVR.ini when that variable is set and not empty, otherwise the user's
// configuration folder + /KVR/KVR.ini.
QString SettingsFilePath();

// Reads every setting (section Position only with withPosition) and applies it through its
// control: a switch whose state changes runs its handler, the mode labels are set either way,
// the colour names go into Sensor1/2.Color[1..4], and InternMode is set from [SYSTEM] Version.
// Creates the settings folder when missing. Never writes the file.
SettingsResult ReadSetupIni(SetupIniHost& host, TSetupForm& form, bool withPosition);

// Writes every setting (section Position only with withPosition) into the file as it is on
// disk, keeping everything else in it. A file that exists but cannot be read is left alone
// (it would otherwise be replaced by what the program holds, losing [SYSTEM], comments and the
// user's settings); the write is atomic, so a failure leaves the old file whole.
SettingsResult WriteSetupIni(SetupIniHost& host, const TSetupForm& form, bool withPosition);

// The two passes over an ini held in memory, in the order of the file; ReadSetupIni and
// WriteSetupIni wrap them with the file. badValues (when given) collects values replaced by
// their defaults.
void ReadSetupPass(const IniFile& ini, SetupIniHost& host, TSetupForm& form, bool withPosition,
                   QStringList* badValues = nullptr);
void WriteSetupPass(IniFile& ini, SetupIniHost& host, const TSetupForm& form, bool withPosition);

// Only the dialog's own controls (sections General to Graph2), for the dialog's snapshot:
// applying them sets the colour names of the device's sensors as a read does.
IniFile CaptureDialogSettings(const TSetupForm& form);
void ApplyDialogSettings(const IniFile& snapshot, TSetupForm& form, Device& device,
                         QStringList* badValues = nullptr);

// Where a window restored to `saved` (top left of its frame, size of its client area) is put so
// that it stays usable. `screens` are the screens' available areas, the primary one first;
// `frame` is what the window's frame adds to its client size (none when not known yet).
// - A window whose title bar lies on no screen goes to the top left corner of the primary one.
// - On the screen its title bar lies on, a size larger than the screen's area is fitted to it,
//   though never below `minimum`, and the window is moved in so that it lies on the screen.
// A size that fits keeps its place: a window the user left partly off the screen stays there.
QRect PlaceRestoredWindow(const QRect& saved, const QSize& minimum, const QSize& frame,
                          const QList<QRect>& screens);

// True when the value of [SYSTEM] Version unlocks the service mode.
bool IsServiceCode(const IniFile& ini);

// The side-menu entry "Setup": snapshot of the dialog's controls, modal show, then
// OK: write the settings (a failure is shown through host.showMessage), copy the colour names
//     into the Sensor records, host.redrawFromTables(), host.refreshInspectors(); returns true.
// Cancel or the close box: the snapshot goes back into the controls and the colour names
//     (switches that differ run their handlers again); returns false.
// The snapshot is kept in memory, so Cancel restores the controls even when the file cannot be
// written, and leaves the file untouched.
bool RunSetupDialog(TSetupForm& form, SetupIniHost& host);

} // namespace kvr
