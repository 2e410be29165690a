#include "datafile_save.h"

#include "core/globals.h"
#include "core/runtime.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace kvr {

QString FileDialogDirectory()
{
    const QFileInfo dir(Pfad);
    if (!Pfad.isEmpty() && dir.isDir()) return dir.absoluteFilePath();
    return QDir::homePath();
}

std::unique_ptr<QFileDialog> SaveDialogs::CreateFileDialog(QWidget* parent)
{
    auto dlg = std::make_unique<QFileDialog>(parent);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setNameFilters({QStringLiteral("CSV File (*.csv)"), QStringLiteral("All Files (*)")});
    dlg->setDefaultSuffix(QStringLiteral("csv"));
    // We ask our own question, whose Cancel returns to this dialog.
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg->setDirectory(FileDialogDirectory());
    return dlg;
}

QString SaveDialogs::AskFileName(QWidget* parent)
{
    const std::unique_ptr<QFileDialog> dlg = CreateFileDialog(parent);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
    return dlg->selectedFiles().constFirst();
}

bool SaveDialogs::ConfirmOverwrite(QWidget* parent, const QString&)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"),
                    QStringLiteral("File already exists. Override?"), QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    return box.exec() == QMessageBox::Ok;
}

void SaveDialogs::ShowSaveError(QWidget* parent, const QString& reason)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("Error saving data!"),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    if (!reason.isEmpty()) box.setInformativeText(reason);
    box.exec();
}

QString SavedCaption(const QString& fileName)
{
    return QStringLiteral("Software KVR - ") + QFileInfo(fileName).fileName();
}

namespace {

SaveOutcome writeTo(QWidget* parent, const QString& fileName, const DataFileSource& src, SaveDialogs& dialogs)
{
    SaveOutcome out;
    // Saved files always declare and carry the separator of the tables; the number
    // format is left at '.' afterwards, as the program expects after a save.
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    QString reason;
    if (!SaveFile(fileName, src, &reason)) {
        dialogs.ShowSaveError(parent, reason);
        return out;
    }
    out.Saved = true;
    out.Caption = SavedCaption(fileName);
    CurrentFileName = fileName;
    if (parent) parent->window()->setWindowTitle(out.Caption);
    return out;
}

} // namespace

SaveOutcome SaveAs(QWidget* parent, const DataFileSource& src, SaveDialogs& dialogs)
{
    for (;;) {
        const QString name = dialogs.AskFileName(parent);
        if (name.isEmpty()) {
            SaveOutcome out;
            out.Cancelled = true;
            return out;
        }
        if (QFileInfo::exists(name) && !dialogs.ConfirmOverwrite(parent, name)) continue;
        return writeTo(parent, name, src, dialogs);
    }
}

SaveOutcome Save(QWidget* parent, const DataFileSource& src, SaveDialogs& dialogs)
{
    if (CurrentFileName.isEmpty()) return SaveAs(parent, src, dialogs);
    const SaveOutcome out = writeTo(parent, CurrentFileName, src, dialogs);
    // The current file's folder may be gone or locked for good: every further Save would fail
    // the same way and the recording would be stranded, so another place is offered at once.
    if (!out.Saved) return SaveAs(parent, src, dialogs);
    return out;
}

} // namespace kvr
