#include "serialregistry.h"

#include "core/cp1252.h"
#include "datafile_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace kvr {

namespace {

std::function<TDateTime()>& clock()
{
    static std::function<TDateTime()> c;
    return c;
}

// The registry writes its dates with '.' whatever the rest of the program has switched to, and
// gives the whole format record back on every way out.
class FormatGuard {
public:
    FormatGuard() : m_saved(FormatSettings())
    {
        TFormatSettings& fs = FormatSettings();
        fs.DecimalSeparator = QLatin1Char('.');
        fs.DateSeparator = QLatin1Char('.');
        fs.TimeSeparator = QLatin1Char(':');
    }
    ~FormatGuard() { FormatSettings() = m_saved; }
    FormatGuard(const FormatGuard&) = delete;
    FormatGuard& operator=(const FormatGuard&) = delete;

private:
    TFormatSettings m_saved;
};

// The lines of a registry as read back: split at LF, a CR before it dropped. A lone CR inside
// a line stays part of it. A last line without a line end is a line all the same.
QList<QByteArray> splitLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

bool startsWithKey(const QByteArray& line, const QByteArray& key)
{
    return line.startsWith(key);
}

bool writeWhole(const QString& fileName, const QByteArray& bytes, QString& error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString RegistryFileName(const QString& dataDir)
{
    return dataDir + QStringLiteral("KVR Serial.csv");
}

QString RegistryKey(int serial)
{
    return QStringLiteral("73 90 00 ") + IntToStr(serial).rightJustified(4, QLatin1Char('0'));
}

QString RegistryFirm(const QString& deviceTyp)
{
    if (deviceTyp == QLatin1String("739099") || deviceTyp == QLatin1String("739000XC"))
        return QStringLiteral("Corvan Semiconductor Equipment BV");
    if (deviceTyp == QLatin1String("739000XM")) return QStringLiteral("Mirdel Ultraviolet GmbH");
    return QStringLiteral("Kelvaro Dr. Tessand GmbH");
}

QString RegistryRecord(const RegistryEntry& e)
{
    FormatGuard formats;
    return RegistryKey(e.Serial) + QLatin1Char(';') + DateToStr(e.BuildDate) + QLatin1Char(';')
        + DateToStr(RegistryToday()) + QLatin1Char(';') + e.Client + QLatin1Char(';') + e.Firmware;
}

QByteArray NewRegistry(const QString& deviceTyp, const QString& record)
{
    const QString lines[] = {
        QStringLiteral("KVR Seriennummern"),
        RegistryFirm(deviceTyp),
        DataFileHost(deviceTyp),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("Seriennummer;Herstellungsdatum;Programmierdatum;Kunde;Firmware"),
        record,
    };
    QByteArray out;
    for (const QString& l : lines) out += ToCp1252(l) + "\r\n";
    return out;
}

bool RegistryHasKey(const QByteArray& registry, const QString& key)
{
    const QByteArray k = ToCp1252(key);
    for (const QByteArray& line : splitLines(registry))
        if (startsWithKey(line, k)) return true;
    return false;
}

QByteArray RegistryWithRecord(const QByteArray& registry, const QString& key, const QString& record)
{
    const QByteArray k = ToCp1252(key);
    const QByteArray rec = ToCp1252(record);
    QByteArray out;
    bool replaced = false;
    for (const QByteArray& line : splitLines(registry)) {
        if (startsWithKey(line, k)) {
            out += rec;
            replaced = true;
        } else {
            out += line;
        }
        out += "\r\n";
    }
    if (!replaced) out += rec + "\r\n";
    return out;
}

RegistryResult SaveSerialNumber(const QString& fileName, const RegistryEntry& e, const QString& deviceTyp,
                                const std::function<bool()>& confirmOverwrite)
{
    FormatGuard formats;
    RegistryResult result;
    const QString key = RegistryKey(e.Serial);
    const QString record = RegistryRecord(e);
    QByteArray bytes;
    if (!QFileInfo::exists(fileName)) {
        bytes = NewRegistry(deviceTyp, record);
    } else {
        QFile in(fileName);
        if (!in.open(QIODevice::ReadOnly)) {
            result.Error = fileName + QStringLiteral(": ") + in.errorString();
            return result;
        }
        const QByteArray old = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            result.Error = fileName + QStringLiteral(": ") + in.errorString();
            return result;
        }
        in.close();
        if (RegistryHasKey(old, key) && !(confirmOverwrite && confirmOverwrite())) {
            result.Status = RegistryStatus::Declined;
            return result;
        }
        bytes = RegistryWithRecord(old, key, record);
    }
    QString error;
    if (!writeWhole(fileName, bytes, error)) {
        result.Error = fileName + QStringLiteral(": ") + error;
        return result;
    }
    result.Status = RegistryStatus::Written;
    return result;
}

void SetRegistryClock(std::function<TDateTime()> c)
{
    clock() = std::move(c);
}

TDateTime RegistryToday()
{
    return clock() ? clock()() : Date();
}

} // namespace kvr
