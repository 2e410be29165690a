#include "entries.h"

#include "core/inifile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace kvr::fuzz {

namespace {

// One file per process, so fuzzers running side by side never read each other's input.
QString scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/kvr-fuzz-ini-%1.ini").arg(::getpid());
    return path;
}

// Section and key names the program itself writes are plain words; others cannot be
// written back unchanged ("[a]b]", "k=ey") and are not expected to.
QString plainName(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    return out.isEmpty() ? QStringLiteral("Setup") : out.left(20);
}

void check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

void IniReader(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(scratchFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        f.write(bytes);
    }
    IniFile ini(scratchFile());
    if (ini.load() != IniFile::LoadStatus::Loaded) return;

    const QStringList sections = ini.sections();
    for (const QString& s : sections) {
        check(ini.sectionExists(s));
        for (const QString& k : ini.keys(s)) {
            check(ini.valueExists(s, k));
            bool bad = false;
            ini.readString(s, k, QString());
            ini.readInteger(s, k, 7, &bad);
            ini.readBool(s, k, true, &bad);
            ini.readFloat(s, k, 1.5, &bad);
        }
    }

    // Written text reads back the same.
    const QString text = ini.text();
    IniFile again;
    again.setText(text);
    check(again.text() == text);
    check(again.sections() == sections);

    // A key written with a plain name reads back as written, also after a round through text.
    const QString section = plainName(sections.isEmpty() ? QString() : sections.first());
    const QString key = plainName(QString::fromLatin1(bytes.right(12)));
    const QString value = QString::fromUtf8(bytes.left(40)).simplified();
    ini.writeString(section, key, value);
    check(ini.readString(section, key, QStringLiteral("\x01")) == value);
    again.setText(ini.text());
    check(again.readString(section, key, QStringLiteral("\x01")) == value);
    ini.writeFloat(section, key, 0.1);
    check(ini.readFloat(section, key, 9) == 0.1);
}

} // namespace kvr::fuzz
