#pragma once
// The data file a recording is saved to: a header block of key;value lines describing the
// device and its sensor heads, then one ';'-separated line per row of the sum table.
// Windows-1252, CR LF after every line. Cells are written as the tables hold them; the
// writer formats no numbers.
#include "core/records.h"
#include "core/texttable.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kvr {

struct DataFileSource {
    const Device& KVR;
    const TextTable& RL;
    const TextTable& MultiRL1;
    const TextTable& MultiRL2;
    // Text of the selected averaging item ("0s" ... "10s"); empty when the device never
    // told us, which is written as an empty value rather than failing the save.
    QString Averaging;
    // The heads that gave the recording's rows, described as they were then; null: none.
    const RecordedHeads* Heads = nullptr;
};

// Host line under the title, chosen by the device type.
QString DataFileTitle(const QString& typ);
QString DataFileHost(const QString& typ);

// Writes the whole file to out; false when a write failed (out's error string says why).
// fileName is the full path, recorded in the "File name;" line.
bool WriteDataFile(QIODevice& out, const QString& fileName, const DataFileSource& src);
// The same bytes in memory.
QByteArray BuildDataFile(const QString& fileName, const DataFileSource& src);

// Saves to fileName atomically: the new text goes to a temporary file beside it, which
// replaces the old file only once it is complete, so a failed save never loses the file
// that was there. Returns false with a reason in *error on failure. Leaves the process-wide
// separators as it found them.
bool SaveFile(const QString& Dateiname, const DataFileSource& src, QString* error = nullptr);

} // namespace kvr
