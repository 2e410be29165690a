/*
 * Builds the list of serial port paths the program offers. The platform enumeration is cleaned and
 * sorted by SerialPortList, which may add the configured PortName. A source set through
 * SetPortListSource replaces the whole list.
 */
#include "portlist.h"
#include "core/globals.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace kvr {

namespace {

// Held in a function-local static, so it exists from its first use; an empty function means the
// default enumeration.
std::function<QStringList()>& source()
{
    static std::function<QStringList()> s;
    return s;
}

// Compares case-insensitively, with a case-sensitive tie-break. "/dev/ttyA" and "/dev/ttya"
// therefore get a fixed order, and exact duplicates end up adjacent for std::unique.
bool lessAsText(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

bool DeviceFileExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

QStringList SerialPortList(QStringList enumerated, const QString& portName,
                           const std::function<bool(const QString& path)>& deviceExists)
{
    enumerated.removeAll(QString());
    std::sort(enumerated.begin(), enumerated.end(), lessAsText);
    enumerated.erase(std::unique(enumerated.begin(), enumerated.end()), enumerated.end());
    // Only an absolute path: a name like "COM1" from an old settings file must not be
    // resolved against the working directory.
    if (portName.startsWith(QLatin1Char('/')) && !enumerated.contains(portName) && deviceExists
        && deviceExists(portName)) {
        enumerated.append(portName);
        std::sort(enumerated.begin(), enumerated.end(), lessAsText);
    }
    return enumerated;
}

QStringList ListSerialPorts()
{
    // A set source is returned untouched: no sorting, no dropping of duplicates, no PortName.
    if (source()) return source()();
    QStringList found;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) found.append(info.systemLocation());
    return SerialPortList(found, PortName, DeviceFileExists);
}

void SetPortListSource(std::function<QStringList()> s)
{
    source() = std::move(s);
}

} // namespace kvr
