/*
 * Lets the user pick the program-wide data directory Pfad through a line edit with a folder-dialog
 * button, then checks and stores a new choice. The button's dialog result leaves through
 * afterDialog and a finished edit through editingFinished. The main window routes these to
 * DataDirectoryAfterDialog and DataDirectoryExit, and both end in ApplyDataDirectory. That
 * function normalises the text and probes the directory with HasWriteAccess by creating a
 * temporary file. Only after the probe succeeds does it set Pfad and write the settings file
 * through WriteSetupIni.
 */
#include "datadir.h"
#include "setupform.h"
#include "setupini.h"
#include "core/globals.h"
#include "core/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>

namespace kvr {

// ------------------------------------------------------------------ DirectoryEdit

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_button(new QToolButton(this))
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // Clicking a focusless button leaves the focus in the edit, so opening the dialog does not
    // first end the editing and fire editingFinished.
    m_button->setFocusPolicy(Qt::NoFocus);
    // Focusing the composite widget puts the cursor into the line edit.
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &DirectoryEdit::openDialog);
    connect(m_edit, &QLineEdit::editingFinished, this, &DirectoryEdit::editingFinished);
}

QString DirectoryEdit::directory() const
{
    return m_edit->text();
}

void DirectoryEdit::setDirectory(const QString& dir)
{
    m_edit->setText(dir);
}

void DirectoryEdit::openDialog()
{
    // The dialog starts at the edit's current text; a cancelled dialog returns an empty string,
    // which becomes accepted == false.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QString(), directory(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    emit afterDialog(chosen, !chosen.isEmpty());
}

// ------------------------------------------------------------------ write test

bool HasWriteAccess(const QString& path)
{
    // Only the part up to the last '/' is tested: "/srv/data/" tests "/srv/data/", while
    // "/srv/data" would test "/srv/".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.contains(QChar(0))) return false;
    const QString dir = path.left(slash + 1);
    if (!QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir()) return false;
    // A few names in case another probe happens to hold one; NewOnly never opens an existing file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString probe = dir
            + QStringLiteral(".kvr-write-test-%1-%2.tmp")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile f(probe);
        // NewOnly fails on an existing name. Another failure, such as a denied create, falls
        // through to the exists() check below and ends the test as not writable.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            f.remove();
            return true;
        }
        // Each of the 8 attempts draws a new random part; eight name clashes in a row also count
        // as not writable.
        if (f.exists()) continue;
        return false;
    }
    return false;
}

// ------------------------------------------------------------------ handlers

DataDirectoryOutcome ApplyDataDirectory(const QString& text, DirectoryEdit* edit, TSetupForm& form,
                                        SetupIniHost& host)
{
    QString dir = text.trimmed();
    if (dir.isEmpty() || dir.contains(QChar(0))) {
        if (edit) edit->setDirectory(Pfad);
        return DataDirectoryOutcome::Unchanged;
    }
    // Example: "/srv/data" becomes "/srv/data/", so HasWriteAccess tests the directory itself and
    // not its parent.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');

    if (!HasWriteAccess(dir)) {
        host.showMessage(QStringLiteral("Kein Schreibzugriff auf: ") + dir);
        // Only the directory goes back; the other settings stay as they are, so no switch
        // flips and no chart is cleared.
        if (edit) {
            edit->setDirectory(Pfad);
            // A folder dialog may still write its choice into the edit after this handler.
            QPointer<DirectoryEdit> guard(edit);
            QTimer::singleShot(25, edit, [guard] {
                if (guard) guard->setDirectory(Pfad);
            });
        }
        return DataDirectoryOutcome::NoAccess;
    }

    // Pfad is set before the write because WriteSetupPass stores Pfad. On StoreFailed, the new
    // Pfad stays in effect.
    Pfad = dir;
    if (edit) edit->setDirectory(Pfad);
    // Without the window position, so only the settings keys are written and the window is not
    // touched.
    const SettingsResult r = WriteSetupIni(host, form, false);
    if (!r.ok) {
        host.showMessage(r.message);
        return DataDirectoryOutcome::StoreFailed;
    }
    return DataDirectoryOutcome::Stored;
}

DataDirectoryOutcome DataDirectoryAfterDialog(DirectoryEdit& edit, TSetupForm& form, SetupIniHost& host,
                                              const QString& name, bool accepted)
{
    if (!accepted) return DataDirectoryOutcome::Unchanged;
    return ApplyDataDirectory(name, &edit, form, host);
}

DataDirectoryOutcome DataDirectoryExit(DirectoryEdit& edit, TSetupForm& form, SetupIniHost& host)
{
    // Leaving the edit without a change must not test, write or complain again.
    const QString text = edit.directory().trimmed();
    // Example: Pfad "/srv/data/" with text "/srv/data" counts as unchanged, and the edit gets the
    // trailing '/' back. Empty text falls through to ApplyDataDirectory, which restores Pfad.
    if (text == Pfad || (!text.isEmpty() && text + QLatin1Char('/') == Pfad)) {
        edit.setDirectory(Pfad);
        return DataDirectoryOutcome::Unchanged;
    }
    // The untrimmed text is passed on; ApplyDataDirectory trims it itself.
    return ApplyDataDirectory(edit.directory(), &edit, form, host);
}

} // namespace kvr
