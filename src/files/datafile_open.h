#pragma once
// The Open entry's question: which file to open. It goes through a small interface, as the
// Save questions do, so tests and the benchmark open a path through the same code.
#include "datafile_reader.h"

#include <QString>

class QWidget;

namespace kvr {

class OpenDialogs {
public:
    virtual ~OpenDialogs() = default;
    // The file to open; empty when the user cancelled.
    virtual QString AskFileName(QWidget* parent);
};

// Only ".csv" files are data files: the last suffix, letter case ignored.
bool IsDataFileName(const QString& fileName);
// "KVR - " + the name of the file without its folder.
QString OpenedCaption(const QString& fileName);

// Message texts of the Open entry.
QString OpenRefusedMessage(const QString& fileName, const QString& reason);
QString OpenDuringRecordingMessage();
// Asked before a file replaces a recording that has not been saved; yes discards it.
QString OpenDiscardsRecordingQuestion();
// The one warning after a file has been opened: what the dose leaves out (a message of its
// own, possibly empty), then what the reader left out or found cut. Empty when all is well.
QString OpenedFileWarning(const QString& leftOutOfDose, const DataFileNotes& notes);

} // namespace kvr
