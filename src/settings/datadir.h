#pragma once
// The data directory (program-wide Pfad): the directory edit with its chooser that the main
// window puts on its service tab, labelled "Ini-Path", and the handlers that check and store a
// new directory.
//
// Main window wiring:
//   JvDirectoryEdit1 = new DirectoryEdit(QPN);
//   connect(JvDirectoryEdit1, &DirectoryEdit::afterDialog, this, [this](const QString& name, bool ok) {
//       DataDirectoryAfterDialog(*JvDirectoryEdit1, *SetupForm, host, name, ok); });
//   connect(JvDirectoryEdit1, &DirectoryEdit::editingFinished, this, [this] {
//       DataDirectoryExit(*JvDirectoryEdit1, *SetupForm, host); });
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kvr {

class TSetupForm;
struct SetupIniHost;

// A path edit with a button that opens a folder dialog (directories only). The edit never
// takes over a chosen directory by itself: the afterDialog handler decides.
class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString directory() const;
    void setDirectory(const QString& dir);

    QLineEdit* edit() const { return m_edit; }
    QToolButton* button() const { return m_button; }

    // Opens the folder dialog, then emits afterDialog.
    void openDialog();

signals:
    // The folder dialog closed: name is the chosen directory, accepted is false on Cancel.
    void afterDialog(const QString& name, bool accepted);
    // The edit lost the focus or Return was pressed.
    void editingFinished();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
};

// True when a new file can be created in the directory part of path (up to and including its
// last '/'). The probe is a file of a unique name, created exclusively and removed again, so
// a file left behind by someone else never makes a writable directory look read-only.
// A relative path or one without a directory part is not writable.
bool HasWriteAccess(const QString& path);

// The result of applying a directory text.
enum class DataDirectoryOutcome {
    Unchanged,   // empty or invalid text: nothing changed
    Stored,      // Pfad changed (with trailing '/') and the settings were written
    StoreFailed, // Pfad changed but the settings file could not be written (message shown)
    NoAccess     // write test failed: message shown, Pfad and the edit keep the old directory
};

// Applies a directory text: appends '/' when missing, runs the write test, and on success
// sets Pfad, shows it in the edit and writes the settings. On failure it shows
// "Kein Schreibzugriff auf: " + the directory, puts the previous Pfad back into the edit
// (once now and once more 25 ms later, after a folder dialog has let go of the edit) and
// touches no other setting.
DataDirectoryOutcome ApplyDataDirectory(const QString& text, DirectoryEdit* edit, TSetupForm& form,
                                        SetupIniHost& host);

// The folder dialog closed: only a confirmed choice is applied.
DataDirectoryOutcome DataDirectoryAfterDialog(DirectoryEdit& edit, TSetupForm& form, SetupIniHost& host,
                                              const QString& name, bool accepted);
// The edit lost the focus: its text is applied.
DataDirectoryOutcome DataDirectoryExit(DirectoryEdit& edit, TSetupForm& form, SetupIniHost& host);

} // namespace kvr
