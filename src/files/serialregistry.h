#pragma once
// The registry of issued serial numbers, "KVR Serial.csv" in the data directory: a short head
// for a new file, then one ';'-separated record per serial number. Written in Windows-1252
// with CR LF; read as an editor may have left it: a UTF-8 mark skipped, CR, LF or CR LF ends.
#include "core/runtime.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace kvr {

struct RegistryEntry {
    int Serial = 0;
    TDateTime BuildDate = 0;
    QString Client;
    QString Firmware;
};

// The registry in dataDir, whether dataDir ends in its separator or not.
QString RegistryFileName(const QString& dataDir);
// "73 90 00 " and the serial number with four digits: 13 characters.
QString RegistryKey(int serial);
// The firm of the head, chosen by the type the device reported.
QString RegistryFirm(const QString& deviceTyp);
// One record line without its line end; the programming date is the registry clock's today.
QString RegistryRecord(const RegistryEntry& e);
// A new registry whose first record is record.
QByteArray NewRegistry(const QString& deviceTyp, const QString& record);

// The registry passed to these two is the file's bytes as read. In a file that begins with a
// UTF-8 mark, a line is taken as UTF-8 when it is valid UTF-8 that Windows-1252 can hold, and
// as its own bytes otherwise.
// Whether a line of the registry starts with key.
bool RegistryHasKey(const QByteArray& registry, const QString& key);
// The registry with record in place of every line that starts with key, or appended when
// there is none; every line ends in CR LF, also a last line that had no line end, and a
// UTF-8 mark is left out.
QByteArray RegistryWithRecord(const QByteArray& registry, const QString& key, const QString& record);

enum class RegistryStatus { Written, Declined, Failed };
struct RegistryResult {
    RegistryStatus Status = RegistryStatus::Failed;
    QString Error; // what went wrong, for the message, when Failed
};

// How long a save waits for another program that holds the registry.
constexpr int kRegistryLockWaitMs = 5000;

// Records e in the registry file, replacing its file in one step, so that the registry is
// either the old or the new one, never missing or cut off. confirmOverwrite is asked only
// when the serial number is already there; false leaves the file unchanged. deviceTyp picks
// the firm of a new file. Leaves the process-wide formats as it found them.
// Programs recording at the same time take turns: the file is read, the question asked and
// the file replaced under one exclusive lock, so no record written by another program in the
// meantime is lost. A save that cannot get the lock within lockWaitMs, or whose registry
// name is not a regular file (a folder, a FIFO, a device), fails and records nothing.
RegistryResult SaveSerialNumber(const QString& fileName, const RegistryEntry& e, const QString& deviceTyp,
                                const std::function<bool()>& confirmOverwrite,
                                int lockWaitMs = kRegistryLockWaitMs);

// Today's date for the records; tests set a fixed one. A null clock restores the real one.
void SetRegistryClock(std::function<TDateTime()> clock);
TDateTime RegistryToday();

} // namespace kvr
