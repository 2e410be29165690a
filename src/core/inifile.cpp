#include "inifile.h"
#include "runtime.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace kvr {

namespace {

// A settings file is a few kilobytes; anything this big is not one, and reading it whole
// could exhaust memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value must stay on its line: a line break inside it would start new keys or sections.
QString oneLine(QString v)
{
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.trimmed();
}

// The text of a settings file, or nothing when its bytes are no text this program can read
// back and write again unharmed. Windows editors save "Unicode" files as UTF-16 with a
// byte-order mark; a NUL byte is in no text an editor writes (UTF-16 without its mark, UTF-32,
// binary data), and guessing there would rewrite the file as mangled text.
std::optional<QString> decode(const QByteArray& bytes)
{
    QString s;
    const bool utf16le = bytes.startsWith("\xFF\xFE"), utf16be = bytes.startsWith("\xFE\xFF");
    if (utf16le || utf16be) {
        if (bytes.size() % 2 != 0) return std::nullopt;
        QStringDecoder utf16(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        s = utf16(bytes.mid(2));
        // The decoder lets a lone surrogate through; it could not be written back as UTF-8.
        if (utf16.hasError() || !QStringView(s).isValidUtf16()) return std::nullopt;
    } else {
        QByteArray b = bytes;
        if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        s = utf8(b);
        if (utf8.hasError()) {
            // A file saved by hand in a Windows editor: keep its umlauts rather than losing them.
            QStringDecoder cp1252("windows-1252");
            s = cp1252.isValid() ? cp1252(b) : QString::fromLatin1(b);
        }
    }
    if (s.contains(QChar(0))) return std::nullopt;
    return s;
}

// The reason the path cannot be looked at, when it is there but cannot be followed: a loop of
// symbolic links, a folder on the way without permission. Empty when it can, or when nothing
// is there (a missing file, a link to a file not yet made: both are created by the first save).
QString unreachable(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 || errno == ENOENT) return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

IniFile::Line IniFile::parseLine(const QString& raw)
{
    Line l;
    l.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return l;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            l.kind = Line::Section;
            l.name = t.mid(1, close - 1).trimmed();
        }
        return l;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        const QString key = t.left(eq).trimmed();
        if (!key.isEmpty()) {
            l.kind = Line::Key;
            l.name = key;
            l.value = t.mid(eq + 1).trimmed();
        }
    }
    return l;
}

void IniFile::setText(const QString& text)
{
    m_lines.clear();
    m_eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString norm = text;
    norm.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList raw = norm.split(QLatin1Char('\n'));
    // The text's final line break does not open another (empty) line.
    if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();
    for (const QString& r : raw) m_lines.append(parseLine(r));
}

QString IniFile::text() const
{
    QString out;
    for (const Line& l : m_lines) {
        out += l.raw;
        out += m_eol;
    }
    return out;
}

IniFile::LoadStatus IniFile::load()
{
    m_lines.clear();
    m_error.clear();
    const QFileInfo fi(m_fileName);
    if (!fi.exists()) {
        m_error = unreachable(m_fileName);
        return m_error.isEmpty() ? LoadStatus::NotFound : LoadStatus::Failed;
    }
    if (fi.isDir()) {
        m_error = QStringLiteral("%1 is a folder, not a file").arg(m_fileName);
        return LoadStatus::Failed;
    }
    // A FIFO blocks the read until someone writes into it, and a device (a link to
    // /dev/zero) never ends: only a regular file can be a settings file.
    if (!fi.isFile()) {
        m_error = QStringLiteral("%1 is not a regular file").arg(m_fileName);
        return LoadStatus::Failed;
    }
    if (fi.size() > kMaxFileSize) {
        m_error = QStringLiteral("%1 is too large to be a settings file").arg(m_fileName);
        return LoadStatus::Failed;
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return LoadStatus::Failed;
    }
    // The file may have grown, or been replaced, since it was looked at.
    const QByteArray bytes = f.read(kMaxFileSize + 1);
    if (f.error() != QFileDevice::NoError) {
        m_error = f.errorString();
        return LoadStatus::Failed;
    }
    if (bytes.size() > kMaxFileSize) {
        m_error = QStringLiteral("%1 is too large to be a settings file").arg(m_fileName);
        return LoadStatus::Failed;
    }
    const std::optional<QString> text = decode(bytes);
    if (!text) {
        m_error = QStringLiteral("%1 is not a text file in UTF-8, UTF-16 with its byte-order mark or "
                                 "Windows-1252")
                      .arg(m_fileName);
        return LoadStatus::Failed;
    }
    setText(*text);
    return LoadStatus::Loaded;
}

bool IniFile::save()
{
    // Saving would replace a loop of links with a file.
    m_error = unreachable(m_fileName);
    if (!m_error.isEmpty()) return false;
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QByteArray bytes = text().toUtf8();
    // The buffer is flushed by hand: commit() does not notice a write that fails while it
    // flushes, and would then put a truncated file in place of the old one.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        m_error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}

int IniFile::findSection(const QString& section) const
{
    const QString s = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, s)) return i;
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section) ++i;
    return i;
}

int IniFile::findKey(int header, const QString& key) const
{
    const QString k = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].name, k)) return i;
    return -1;
}

const IniFile::Line* IniFile::findValue(const QString& section, const QString& key) const
{
    const int h = findSection(section);
    if (h < 0) return nullptr;
    const int k = findKey(h, key);
    return k < 0 ? nullptr : &m_lines[k];
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findValue(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : m_lines)
        if (l.kind == Line::Section) out << l.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int h = findSection(section);
    if (h < 0) return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key) out << m_lines[i].name;
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findValue(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def, bool* invalid) const
{
    const Line* l = findValue(section, key);
    if (!l || l->value.isEmpty()) return def;
    int v = 0;
    if (TryStrToInt(l->value, v)) return v;
    if (invalid) *invalid = true;
    return def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def, bool* invalid) const
{
    return readInteger(section, key, def ? 1 : 0, invalid) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def, bool* invalid) const
{
    const Line* l = findValue(section, key);
    if (!l || l->value.isEmpty()) return def;
    double v = 0;
    if (TryStrToFloat(l->value, v, QLatin1Char('.')) && std::isfinite(v)) return v;
    if (invalid) *invalid = true;
    return def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = oneLine(section);
    const QString k = oneLine(key);
    const QString v = oneLine(value);
    const int h = findSection(s);
    if (h < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = s;
        head.raw = QLatin1Char('[') + s + QLatin1Char(']');
        m_lines.append(head);
        Line kv;
        kv.kind = Line::Key;
        kv.name = k;
        kv.value = v;
        kv.raw = k + QLatin1Char('=') + v;
        m_lines.append(kv);
        return;
    }
    const int at = findKey(h, k);
    if (at >= 0) {
        Line& l = m_lines[at];
        // An unchanged value keeps its line as written (spacing, spelling of the key).
        if (l.value == v) return;
        l.value = v;
        l.raw = l.name + QLatin1Char('=') + v;
        return;
    }
    // After the section's last key, so blank lines and comments that close the section
    // stay between it and the next one.
    int insertAt = h + 1;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key) insertAt = i + 1;
    Line kv;
    kv.kind = Line::Key;
    kv.name = k;
    kv.value = v;
    kv.raw = k + QLatin1Char('=') + v;
    m_lines.insert(insertAt, kv);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, IntToStr(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    writeString(section, key, FloatToStr(value, QLatin1Char('.')));
}

} // namespace kvr
