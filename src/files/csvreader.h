#pragma once
// A reader of delimited text: takes everything from a stream's current position into one
// buffer and splits it line by line into columns in place, honouring quoted fields. Only
// (start, length) pairs are recorded while splitting; bytes are copied when a column's text
// is asked for.
#include <QByteArray>
#include <QByteArrayView>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace kvr {

class TCSVReader {
public:
    struct TStringPos {
        const char* spFirst = nullptr;
        int spLen = 0;
    };

    // aDelimiter 0 takes the low byte of the process-wide list separator in force now.
    // Throws when the stream cannot be read or holds more than a 32-bit size can count.
    TCSVReader(QIODevice& aStream, char aDelimiter);
    // The same over bytes already in memory (the reader keeps its own copy).
    TCSVReader(QByteArrayView data, char aDelimiter);
    // Takes the bytes over: a large file is not held twice. Reserving two bytes of capacity
    // beyond the data spares a reallocation for the sentinels.
    TCSVReader(QByteArray&& data, char aDelimiter);
    // Over memory the caller owns and keeps alive for the reader's life, whose two bytes
    // after size are writable and the reader's to use (a file mapped privately with room
    // left in its last page): a large file is then neither copied nor committed twice.
    TCSVReader(char* data, qsizetype size, char aDelimiter);

    TCSVReader(const TCSVReader&) = delete;
    TCSVReader& operator=(const TCSVReader&) = delete;

    void First();
    // Splits the next line. Throws std::runtime_error("Try to read past eof") when called
    // once more after Eof has become true; the state is then unchanged.
    void Next();
    bool Eof() const { return fIsEOF; }
    int ColumnCount() const { return fColumnCount; }
    // Column Index of the current line, unquoted; empty at or beyond ColumnCount.
    QByteArray Columns(int Index) const;
    // The same without a copy when the column is not quoted: a view into the buffer, or into
    // scratch when unquoting had to rewrite it. Valid until the next Next, First or use of
    // scratch.
    QByteArrayView ColumnView(int Index, QByteArray& scratch) const;
    // Column Index as it stands in the data, quotes included; empty at or beyond ColumnCount.
    QByteArrayView RawColumn(int Index) const;
    // A raw column's text, unquoted as ColumnView does it; a view into raw or into scratch.
    QByteArrayView Unquoted(QByteArrayView raw, QByteArray& scratch) const;

    // Where the current line begins, as an offset into the data; the data itself without the
    // sentinels. For a caller that splits the rest of the data its own way.
    qsizetype LineStart() const { return fLineStart - fData; }
    // Where the current line's line-end byte stands (the end sentinel for the last line).
    qsizetype LineEnd() const { return fLineEnd - fData; }
    QByteArrayView Data() const { return QByteArrayView(fData, fSize - 2); }

    char Delimiter() const { return fDelimiter; }
    void SetDelimiter(char c) { fDelimiter = c; }
    char Quote() const { return fQuote; }
    void SetQuote(char c) { fQuote = c; }
    int EOLLength() const { return fEOLLength; }
    void SetEOLLength(int n) { fEOLLength = n; }
    char EOLChar() const { return fEOLChar; }
    // Also rewrites the end sentinel, so the last line still ends in the line-end byte.
    void SetEOLChar(char c);
    // On (the default), a zero byte right after a line end ends the data there. Off, only
    // the end of the data does, and a zero byte is read like any other.
    void SetZeroEndsData(bool on) { fZeroEndsData = on; }

private:
    void init(char aDelimiter);
    void reset();
    const char* skipQuoted(const char* p) const;
    void storeColumn(const char* start, const char* p);

    // The data followed by two sentinels: the line-end byte and a zero. fBuffer owns it
    // unless the caller lent its memory.
    QByteArray fBuffer;
    char* fData = nullptr;
    const char* fPos = nullptr;
    const char* fLineStart = nullptr;
    const char* fLineEnd = nullptr;
    const char* fEnd = nullptr; // the zero sentinel
    int fSize = 0;
    char fQuote = '"';
    char fDelimiter = ';';
    bool fAtEOF = false;
    bool fIsEOF = false;
    bool fZeroEndsData = true;
    std::vector<TStringPos> fColumns;
    int fColumnCount = 0;
    char fEOLChar = '\r';
    int fEOLLength = 2;
};

} // namespace kvr
