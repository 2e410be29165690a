#pragma once
// The Open entry's question: which file to open. It goes through a small interface, as the
// Save questions do, so tests and the benchmark open a path through the same code.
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

} // namespace kvr
