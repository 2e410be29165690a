#pragma once
// The list of serial ports the program offers and searches.
#include <QString>
#include <QStringList>
#include <functional>

namespace kvr {

// The serial ports as full device paths ("/dev/ttyUSB0"), sorted as text, plus PortName when
// that device file exists but the enumeration cannot see it. QSerialPortInfo never lists a
// pseudo-terminal ("/dev/pts/5"), not even through a "/dev/ttyUSB9" link, nor most virtual or
// network serial ports; without this rule a configured port of that kind could never be used.
//
// With a source set by SetPortListSource, the list is exactly what the source returns, in its
// order: tests decide which ports exist and in which order they are searched.
QStringList ListSerialPorts();
void SetPortListSource(std::function<QStringList()> source); // nullptr restores the default

// The rule behind the default list: enumerated paths sorted as text (case-insensitive, as the
// user reads them; duplicates dropped), plus portName when it is an absolute path that
// deviceExists accepts and the enumeration does not already hold.
QStringList SerialPortList(QStringList enumerated, const QString& portName,
                           const std::function<bool(const QString& path)>& deviceExists);

// The device file exists (a dangling link does not) and is not a directory.
bool DeviceFileExists(const QString& path);

} // namespace kvr
