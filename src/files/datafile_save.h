#pragma once
// The Save and Save As entries: file dialog, overwrite question, the write, and what a
// successful save changes (CurrentFileName and the window caption). The questions go
// through a small interface so the flow can be run without a user.
#include "datafile_writer.h"

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace kvr {

class SaveDialogs {
public:
    virtual ~SaveDialogs() = default;
    // The file to save to; empty when the user cancelled.
    virtual QString AskFileName(QWidget* parent);
    // The file dialog AskFileName shows, ready to run: it opens in the data directory.
    static std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* parent);
    // "File already exists. Override?": true for OK.
    virtual bool ConfirmOverwrite(QWidget* parent, const QString& fileName);
    // "Error saving data!"
    virtual void ShowSaveError(QWidget* parent, const QString& reason);
};

struct SaveOutcome {
    bool Saved = false;     // the file was written; CurrentFileName and Caption are new
    bool Cancelled = false; // the user cancelled; nothing was written or changed
    QString Caption;        // "Software KVR - " + file name, when saved
};

// The folder a file dialog opens in: the data directory, or the home folder while the data
// directory does not exist, never the folder the program was started from.
QString FileDialogDirectory();

// "Software KVR - " + the name of the file without its folder.
QString SavedCaption(const QString& fileName);

// Save As: asks for a name (asking again when an existing file's overwrite is cancelled),
// writes, and on success sets CurrentFileName and the caption of parent's window. A failed
// write shows the error and changes neither.
SaveOutcome SaveAs(QWidget* parent, const DataFileSource& src, SaveDialogs& dialogs);
// Save: writes to CurrentFileName without a question, or runs Save As when there is none.
// When the write to CurrentFileName fails, Save As follows the error message at once.
SaveOutcome Save(QWidget* parent, const DataFileSource& src, SaveDialogs& dialogs);

} // namespace kvr
