/*
 * Supplies the Open entry's file question and its texts: a dialog that returns the path of one
 * existing file, a suffix test, a window caption and fixed messages. OpenedFileWarning joins the
 * optional dose message and the reader's notes into one line of sentences. The only state used is
 * the global Pfad, read by the dialog.
 */
#include "datafile_open.h"

#include "core/globals.h"
#include "core/runtime.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kvr {

QString OpenDialogs::AskFileName(QWidget* parent)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Linux file names are case-sensitive, so both spellings of each extension are listed.
    dlg.setNameFilter(QStringLiteral("CSV File (*.csv *.CSV);;XML File (*.xml *.XML);;All Files (*)"));
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    // The dialog starts in Pfad only when it names a folder that still exists; otherwise it keeps
    // its own starting folder.
    if (!Pfad.isEmpty() && QDir(Pfad).exists()) dlg.setDirectory(Pfad);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}

bool IsDataFileName(const QString& fileName)
{
    // Only the last suffix counts: "a.CSV" is a data file, while "a.csv.bak" and a bare "csv"
    // without a dot are not.
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("csv");
}

QString OpenedCaption(const QString& fileName)
{
    return QStringLiteral("KVR - ") + QFileInfo(fileName).fileName();
}

QString OpenRefusedMessage(const QString& fileName, const QString& reason)
{
    // The folder is dropped, so the heading, the file name and the reason each stand on their own
    // line.
    return QStringLiteral("Error reading data!\n%1\n%2").arg(QFileInfo(fileName).fileName(), reason);
}

QString OpenDuringRecordingMessage()
{
    return QStringLiteral("A recording is running. Stop it before opening a file.");
}

QString OpenDiscardsRecordingQuestion()
{
    return QStringLiteral("The recording in the tables has not been saved. Discard it and open another file?");
}

QString OpenedFileWarning(const QString& leftOutOfDose, const DataFileNotes& notes)
{
    QStringList sentences;
    if (!leftOutOfDose.isEmpty()) sentences << leftOutOfDose;
    // Zero lines not read adds no sentence. When the dose message comes first, " of this file" is
    // left out, so 3 lines read "3 lines hold ...".
    if (const long long n = notes.LinesNotRead) {
        // "of this file" once, in the first sentence that counts.
        const QString ofFile = sentences.isEmpty() ? QStringLiteral(" of this file") : QString();
        sentences << IntToStr(n)
                + (n == 1 ? QStringLiteral(" line") + ofFile
                           + QStringLiteral(" holds a row's date and time but was not read, because "
                                            "something stands before them.")
                          : QStringLiteral(" lines") + ofFile
                           + QStringLiteral(" hold a row's date and time but were not read, because "
                                            "something stands before them."));
    }
    if (notes.LastRowUnended)
        sentences << QStringLiteral("The file's last line has no line end, so its last row may be cut short.");
    // The sentences are joined by one blank each.
    return sentences.join(QLatin1Char(' '));
}

} // namespace kvr
