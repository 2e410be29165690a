/*
 * Splits delimited text held in one buffer that ends in two sentinel bytes, a line-end byte and a
 * zero, so the scans in Next and skipQuoted need no separate bounds test. Each constructor fills
 * or borrows the buffer and calls init, which writes the sentinels and resets; each Next records
 * the line's columns as (start, length) pairs, and text is copied or unquoted only on request.
 */
#include "csvreader.h"

#include "core/runtime.h"

#include <QIODevice>
#include <climits>
#include <cstring>

namespace kvr {

// Starting capacity of fColumns; Next doubles it when a line has more columns.
static constexpr int kInitialColumns = 100;

TCSVReader::TCSVReader(QIODevice& aStream, char aDelimiter)
{
    if (!aStream.isReadable()) throw std::runtime_error("The file cannot be read.");
    const qint64 remaining = aStream.isSequential() ? -1 : aStream.size() - aStream.pos();
    // The limit keeps the data plus both sentinels countable in fSize, an int; a sequential stream
    // (remaining -1) is checked after readAll instead.
    if (remaining > qint64(INT_MAX) - 2) throw std::runtime_error("The file is too large.");
    if (remaining >= 0) {
        // One read straight into the buffer, with room for the sentinels.
        fBuffer.resize(qsizetype(remaining) + 2);
        // An empty remainder skips the read; a short read throws with the stream's error text.
        const qint64 got = remaining ? aStream.read(fBuffer.data(), remaining) : 0;
        if (got != remaining) throw std::runtime_error(aStream.errorString().toStdString());
        init(aDelimiter);
        return;
    }
    fBuffer = aStream.readAll();
    if (fBuffer.size() > qsizetype(INT_MAX) - 2) throw std::runtime_error("The file is too large.");
    fBuffer.resize(fBuffer.size() + 2);
    init(aDelimiter);
}

TCSVReader::TCSVReader(QByteArrayView data, char aDelimiter)
{
    if (data.size() > qsizetype(INT_MAX) - 2) throw std::runtime_error("The file is too large.");
    fBuffer.reserve(data.size() + 2);
    fBuffer.append(data);
    fBuffer.resize(data.size() + 2);
    init(aDelimiter);
}

TCSVReader::TCSVReader(QByteArray&& data, char aDelimiter) : fBuffer(std::move(data))
{
    if (fBuffer.size() > qsizetype(INT_MAX) - 2) throw std::runtime_error("The file is too large.");
    fBuffer.resize(fBuffer.size() + 2);
    init(aDelimiter);
}

TCSVReader::TCSVReader(char* data, qsizetype size, char aDelimiter)
{
    if (size > qsizetype(INT_MAX) - 2) throw std::runtime_error("The file is too large.");
    // Setting fData here makes init keep the caller's memory instead of fBuffer; fSize counts the
    // two borrowed bytes.
    fData = data;
    fSize = int(size) + 2;
    init(aDelimiter);
}

void TCSVReader::init(char aDelimiter)
{
    if (!fData) {
        fData = fBuffer.data();
        fSize = int(fBuffer.size());
    }
    fEOLChar = '\r';
    fEOLLength = 2;
    // The default line end is CR with length 2; the line-end sentinel ends the last line even when
    // the data has no line end of its own.
    fData[fSize - 2] = fEOLChar;
    fData[fSize - 1] = 0;
    fEnd = fData + fSize - 1;
    fDelimiter = aDelimiter ? aDelimiter : char(FormatSettings().ListSeparator.unicode() & 0xFF);
    fQuote = '"';
    fColumns.resize(kInitialColumns);
    reset();
}

void TCSVReader::reset()
{
    fPos = fData;
    fLineStart = fData;
    fLineEnd = fData;
    fAtEOF = false;
    fIsEOF = false;
    fColumnCount = 0;
}

void TCSVReader::First()
{
    reset();
    Next();
}

void TCSVReader::SetEOLChar(char c)
{
    if (c == fEOLChar) return;
    fEOLChar = c;
    fData[fSize - 2] = c;
}

// p stands on the opening quote. Quoted text may hold delimiters and line ends; the scan
// stops at the end sentinel at the latest, so an unterminated quote runs to the end of the
// data and no further.
const char* TCSVReader::skipQuoted(const char* p) const
{
    const char* const sentinel = fEnd - 1;
    for (;;) {
        do {
            if (p >= sentinel) return sentinel;
            ++p;
        } while (*p != fQuote || p >= sentinel);
        // A doubled quote is text inside the field, so the scan goes on past both.
        if (p[1] == fQuote && p + 1 < sentinel) {
            ++p;
            continue;
        }
        return p + 1;
    }
}

void TCSVReader::storeColumn(const char* start, const char* p)
{
    fColumns[std::size_t(fColumnCount)] = TStringPos{start, int(p - start)};
    ++fColumnCount;
}

void TCSVReader::Next()
{
    if (fAtEOF) {
        if (fIsEOF) throw std::runtime_error("Try to read past eof");
        fIsEOF = true;
        fColumnCount = 0;
        return;
    }
    fColumnCount = 0;
    fLineStart = fPos;
    const char* start = fPos;
    const char* p = fPos;
    if (*p == fQuote) p = skipQuoted(p);
    // A quote counts only at a field's start; inside an unquoted field it is an ordinary byte.
    while (*p != fEOLChar) {
        if (*p == fDelimiter) {
            if (fColumnCount == int(fColumns.size())) fColumns.resize(fColumns.size() * 2);
            storeColumn(start, p);
            ++p;
            start = p;
            if (*p == fQuote) p = skipQuoted(p);
        } else {
            ++p;
        }
    }
    // An empty line stores no column at all, while a line ending in a delimiter stores a final
    // empty one.
    if (p != fPos) {
        if (fColumnCount == int(fColumns.size())) fColumns.resize(fColumns.size() + 1);
        storeColumn(start, p);
    }
    fPos = p;
    fLineEnd = p;
    if (fZeroEndsData ? p[1] == 0 : p + 1 == fEnd) {
        // The zero after a line end: the sentinel, or a zero byte in the data that ends it.
        fAtEOF = true;
    } else {
        const char* const sentinel = fEnd - 1;
        // Never steps past the line-end sentinel: for data "a\r\n" the next position is that
        // sentinel, so one last line with no columns comes before Eof.
        fPos = (sentinel - p) <= fEOLLength ? sentinel : p + fEOLLength;
    }
}

QByteArrayView TCSVReader::RawColumn(int Index) const
{
    if (Index < 0 || Index >= fColumnCount) return {};
    const TStringPos& c = fColumns[std::size_t(Index)];
    return QByteArrayView(c.spFirst, c.spLen);
}

QByteArrayView TCSVReader::ColumnView(int Index, QByteArray& scratch) const
{
    return Unquoted(RawColumn(Index), scratch);
}

QByteArrayView TCSVReader::Unquoted(QByteArrayView raw, QByteArray& scratch) const
{
    if (raw.isEmpty()) return {};
    if (raw[0] != fQuote) return raw;
    if (raw.size() < 2) return {};
    // Drops the first and last byte as quotes and turns each doubled quote into one, so "a""b"
    // becomes a"b; the output never exceeds raw's size minus two.
    scratch.resize(raw.size() - 2);
    char* out = scratch.data();
    const char* in = raw.data() + 1;
    const char* const end = raw.data() + raw.size() - 1;
    while (in < end) {
        if (*in == fQuote && in + 1 < end && in[1] == fQuote) {
            *out++ = fQuote;
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    return QByteArrayView(scratch.constData(), out - scratch.constData());
}

QByteArray TCSVReader::Columns(int Index) const
{
    QByteArray scratch;
    // A copy, so the text outlives the scratch and the current line.
    return ColumnView(Index, scratch).toByteArray();
}

} // namespace kvr
