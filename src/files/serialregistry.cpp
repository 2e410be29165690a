#include "serialregistry.h"

#include "core/cp1252.h"
#include "datafile_writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// A registry saved by an editor as UTF-8 begins with its mark. Its lines are then probably
// UTF-8 too, but one this program added to it before is Windows-1252, so each line is judged
// on its own: a line is converted only when it is valid UTF-8 and the code page holds every
// character of it. Any other line keeps its bytes, so nothing it says is lost to a '?'.
constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

QByteArray fromMarkedLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(line);
    if (utf8.hasError()) return line;
    const QByteArray cp = ToCp1252(text);
    return FromCp1252(cp) == text ? cp : line;
}

// The lines of a registry as read back, without their line ends: CR LF, CR alone and LF alone
// each end a line, whatever editor saved the file last. A last line without a line end is a
// line all the same. A UTF-8 mark is no part of the first line.
QList<QByteArray> splitLines(const QByteArray& text)
{
    const bool marked = text.startsWith(kUtf8Mark);
    const QByteArrayView rest = QByteArrayView(text).sliced(marked ? kUtf8Mark.size() : 0);
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c != '\r' && c != '\n') continue;
        lines.append(rest.sliced(start, i - start).toByteArray());
        if (c == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < rest.size()) lines.append(rest.sliced(start).toByteArray());
    if (marked)
        for (QByteArray& l : lines) l = fromMarkedLine(l);
    return lines;
}

bool startsWithKey(const QByteArray& line, const QByteArray& key)
{
    return line.startsWith(key);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An exclusive lock on a file beside the registry. The registry itself is no good for it: its
// replacement gives the name a new file, and a program waiting on the old one would then
// hold a lock nobody else sees. The lock file is removed again on release; a program that got
// the lock on a file removed meanwhile notices by the name no longer naming its file, and
// tries again.
class RegistryLock {
public:
    explicit RegistryLock(QString path) : m_path(std::move(path)) {}
    ~RegistryLock()
    {
        if (m_fd < 0) return;
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd); // releases the lock
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    // Waits up to waitMs for the lock; false with error set when it is not had.
    bool acquire(int waitMs, QString& error)
    {
        const QByteArray path = QFile::encodeName(m_path);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
            if (fd < 0) {
                error = systemError(errno);
                return false;
            }
            struct stat held {};
            if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
                ::close(fd);
                error = QStringLiteral("Sperrdatei ") + m_path + QStringLiteral(" ist keine gewöhnliche Datei.");
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat named {};
                if (::stat(path.constData(), &named) == 0 && named.st_dev == held.st_dev
                    && named.st_ino == held.st_ino) {
                    m_fd = fd;
                    return true;
                }
                ::close(fd); // the holder before us removed this one
                continue;
            }
            const int why = errno;
            ::close(fd);
            if (why != EWOULDBLOCK && why != EINTR) {
                error = systemError(why);
                return false;
            }
            if (waited.elapsed() >= waitMs) {
                error = QStringLiteral("wird gerade von einem anderen Programm benutzt.");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
    }

private:
    static constexpr int kLockPollMs = 20;
    QString m_path;
    int m_fd = -1;
};

// Reads the registry; exists is false when there is none yet. A name that is not a regular
// file is refused before anything is read from it: a FIFO would block the program.
bool readRegistry(const QString& fileName, QByteArray& bytes, bool& exists, QString& error)
{
    exists = false;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        error = systemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("keine gewöhnliche Datei.");
        return false;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = in.errorString();
        return false;
    }
    bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        error = in.errorString();
        return false;
    }
    exists = true;
    return true;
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
    const QString name = QStringLiteral("KVR Serial.csv");
    if (dataDir.isEmpty() || dataDir.endsWith(QLatin1Char('/'))) return dataDir + name;
    return dataDir + QLatin1Char('/') + name;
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
                                const std::function<bool()>& confirmOverwrite, int lockWaitMs)
{
    FormatGuard formats;
    RegistryResult result;
    const QString key = RegistryKey(e.Serial);
    const QString record = RegistryRecord(e);
    auto fail = [&](const QString& why) {
        const QString end = why.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
        result.Error = fileName + QStringLiteral(": ") + why + end + QStringLiteral("Nichts wurde eingetragen.");
        return result;
    };
    RegistryLock lock(fileName + QStringLiteral(".lock"));
    QString error;
    if (!lock.acquire(lockWaitMs, error)) return fail(error);
    // Read only now, under the lock: a record another program added while we waited is kept.
    QByteArray old;
    bool exists = false;
    if (!readRegistry(fileName, old, exists, error)) return fail(error);
    QByteArray bytes;
    if (!exists) {
        bytes = NewRegistry(deviceTyp, record);
    } else {
        if (RegistryHasKey(old, key) && !(confirmOverwrite && confirmOverwrite())) {
            result.Status = RegistryStatus::Declined;
            return result;
        }
        bytes = RegistryWithRecord(old, key, record);
    }
    if (!writeWhole(fileName, bytes, error)) return fail(error);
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
