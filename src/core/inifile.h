#pragma once
// An ini file read and written the way Windows private-profile files behave, because the
// settings file is shared with hand edits and with keys this program does not own:
// - section and key names compare case-insensitively; blanks around names and values are trimmed;
// - values are taken literally: no quotes, no escapes, so "C:\Daten\" and "a;b,c" stay as they are;
// - "[General]" is a section like any other;
// - lines the program does not own (other sections, keys, comments, blank lines) are kept in order;
// - a new key goes after the last key of its section, a new section to the end of the file;
// - Booleans are written "1"/"0"; integers are read in decimal or with a "0x" prefix;
// - floats are written and read with '.' only, whatever the process-wide separator is.
// QSettings does none of this (it writes "[%General]", escapes backslashes, reorders keys).
#include <QList>
#include <QString>
#include <QStringList>

namespace kvr {

class IniFile {
public:
    enum class LoadStatus {
        Loaded,   // the file was read
        NotFound, // no file: every key reads as its default
        Failed    // the file exists but could not be read, or is no regular file (a folder,
                  // a FIFO, a device), too large, or no text load() can decode; or the path is
                  // a loop of symbolic links. See errorString(). Such a file must not be saved
                  // over: its content would be lost.
    };

    IniFile() = default;
    explicit IniFile(const QString& fileName) : m_fileName(fileName) {}

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // Replaces the content with the file's. After Failed the content is empty.
    LoadStatus load();
    // Writes the content as UTF-8, atomically (temporary file, then rename): on failure the
    // old file is left whole and false is returned with errorString() set. A path that is a
    // loop of symbolic links is refused, not replaced by a file.
    bool save();
    QString errorString() const { return m_error; }

    // The content as text, and parsing from text (load() decodes UTF-8, UTF-16 with its
    // byte-order mark, and Windows-1252 where UTF-8 does not fit).
    void setText(const QString& text);
    QString text() const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Missing section or key gives def. For the typed reads a present but empty value also
    // gives def; a value that does not convert gives def and sets *invalid (when given).
    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def, bool* invalid = nullptr) const;
    bool readBool(const QString& section, const QString& key, bool def, bool* invalid = nullptr) const;
    double readFloat(const QString& section, const QString& key, double def, bool* invalid = nullptr) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);

private:
    struct Line {
        enum Kind { Other, Section, Key };
        Kind kind = Other;
        QString raw;   // as it stands in the file
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed
    };

    int findSection(const QString& section) const;     // index of the header line or -1
    int sectionEnd(int header) const;                  // index past the section's last line
    int findKey(int header, const QString& key) const; // index of the key line or -1
    const Line* findValue(const QString& section, const QString& key) const;
    static Line parseLine(const QString& raw);

    QString m_fileName;
    QString m_error;
    QString m_eol = QStringLiteral("\n");
    QList<Line> m_lines;
};

} // namespace kvr
