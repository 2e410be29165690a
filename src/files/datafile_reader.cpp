#include "datafile_reader.h"

#include "csvreader.h"
#include "core/cp1252.h"
#include "core/runtime.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <exception>
#include <atomic>
#include <limits>
#include <cerrno>
#include <sched.h>
#include <unistd.h>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvr {

QString DeleteToSemicolon(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char(';'));
    return i < 0 ? s : s.mid(i + 1);
}

QString DeleteToBlank(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char(' '));
    return i < 0 ? s : s.mid(i + 1);
}

QString DeleteToComma(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char(','));
    return i < 0 ? s : s.mid(i + 1);
}

QString TextBeforeSemicolon(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char(';'));
    return i < 0 ? QString() : s.left(i);
}

QString TextBeforeComma(const QString& s)
{
    const qsizetype i = s.indexOf(QLatin1Char(','));
    return i < 0 ? QString() : s.left(i);
}

QString TextInBrackets(const QString& s)
{
    const qsizetype close = s.indexOf(QLatin1Char(']'));
    if (close < 0) return {};
    const qsizetype open = s.indexOf(QLatin1Char('['));
    if (open < 0) return s.left(close);
    if (close < open) return {};
    return s.mid(open + 1, close - open - 1);
}

namespace {

const QByteArray kDateTitle = QByteArrayLiteral("Date [DD.MM.YYYY]");
// How the line of column titles begins: its empty column 0, then the date's title.
const QByteArray kTitlesStart = ';' + kDateTitle;

struct Refused : std::exception {
    QString why;
    explicit Refused(QString w) : why(std::move(w)) {}
};

QString cutInTitlesMessage()
{
    return QStringLiteral("The file is cut short: it ends inside its line of column titles "
                          "(\";Date [DD.MM.YYYY]; Time [HH:MM:SS];...\").");
}

QString lineTooLongMessage(qint64 line)
{
    return QStringLiteral("Line %1 is longer than %2 bytes: the file is not a data file of this program.")
        .arg(IntToStr(line), IntToStr(kMaxLineBytes));
}

// The number of the line that holds the byte at offset, counting lines by their LF.
qint64 lineNumberAt(QByteArrayView data, qint64 offset)
{
    return qint64(std::count(data.begin(), data.begin() + std::min<qint64>(offset, data.size()), '\n')) + 1;
}

// The first lines of the file as text. A line ends at CR LF, LF or a lone CR, as a text
// file reader takes them. cut, when given, tells whether the bytes ran out before maxLines
// lines had ended: the bytes were then too few to know the lines of the whole file. A line
// longer than any data file has is refused before it is converted.
QStringList headerLines(QByteArrayView bytes, int maxLines, bool* cut = nullptr)
{
    QStringList out;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    if (cut) *cut = true;
    while (p < end && out.size() < maxLines) {
        const char* e = p;
        const char* const limit = p + std::min<qint64>(end - p, kMaxLineBytes + 1);
        while (e < limit && *e != '\r' && *e != '\n') ++e;
        if (e - p > kMaxLineBytes) throw Refused(lineTooLongMessage(out.size() + 1));
        if (cut && e < end && out.size() == maxLines - 1) *cut = false;
        out.append(FromCp1252(QByteArrayView(p, e - p)));
        if (e < end && *e == '\r') {
            if (++e < end && *e == '\n') ++e;
        } else if (e < end) {
            ++e;
        }
        p = e;
    }
    return out;
}

// Keeps the first ';' and deletes every later one, then drops a ';' at the end.
QString normalised(const QString& line)
{
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    if (first < 0) return line;
    QString s = line.left(first + 1) + QString(line.mid(first + 1)).remove(QLatin1Char(';'));
    if (s.endsWith(QLatin1Char(';'))) s.chop(1);
    return s;
}

// A decimal integer with leading blanks allowed, and one the records can hold.
bool channelCount(const QString& value, int& n)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == QLatin1Char(' ')) ++i;
    if (i == value.size()) return false;
    n = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < QLatin1Char('0') || value[i] > QLatin1Char('9') || n > 4) return false;
        n = n * 10 + (value[i].unicode() - '0');
    }
    return ValidChannelCount(n);
}

// A value for a message: as it stands, but not the whole of a huge one.
QString shownValue(const QString& value)
{
    constexpr qsizetype kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("...");
}

void readHeaderBlock(const QStringList& lines, DataFileLoad& r)
{
    Device& KVR = r.KVR;
    ResetSensorRecords(KVR);
    int section = 0; // 0 none, 1 CH1, 2 CH2
    int channel = 1;
    int idLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = normalised(lines[i]);
        const QString key = TextBeforeSemicolon(line);
        const QString value = DeleteToSemicolon(line);
        if (i == idLine) KVR.TextZeile = value;
        Sensor* s = section == 1 ? &KVR.Sensor1 : section == 2 ? &KVR.Sensor2 : nullptr;

        if (value == QLatin1String("[KVR Info]")) {
            idLine = i + 1;
        } else if (key == QLatin1String("Type")) {
            if (s)
                s->TypNumber[0] = value;
            else
                KVR.Typ = value;
        } else if (key == QLatin1String("Serial N.")) {
            KVR.Serialnumber = value;
        } else if (key == QLatin1String("Manu.Date")) {
            KVR.BuildDate = value;
        } else if (key == QLatin1String("Firmware")) {
            KVR.Firmware = value;
        } else if (key == QLatin1String("time interval")) {
            KVR.Intervall = value;
        } else if (key == QLatin1String("Averaging")) {
            KVR.Averaging = value;
        } else if (key == QLatin1String("Decimal separator")) {
            KVR.separator = value;
            const QChar sep = value.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(',');
            KVR.ZSeparator = sep;
            r.DecimalSeparator = sep;
        } else if (value == QLatin1String("[CH1 Info]") || value == QLatin1String("[CH2 Info]")) {
            section = value == QLatin1String("[CH1 Info]") ? 1 : 2;
            (section == 1 ? KVR.Sensor1 : KVR.Sensor2).connected = true;
            channel = 0;
        } else if (key == QLatin1String("Sensor type")) {
            if (!s) continue;
            const QStringList parts = value.split(QLatin1Char(','));
            s->SensorTyp[0] = parts.size() < 3 ? QString() : QString(parts[1]).remove(QLatin1Char(' '));
        } else if (key == QLatin1String("Number of Channels")) {
            if (!s) continue;
            int n = 0;
            // The records and the settings dialog hold four channels; a count they cannot
            // hold would index past them, so the file is refused instead of read in part.
            // The message quotes the text after the ';' as it stands: trimmed, a count
            // refused for the blank after it would look like a valid one.
            if (!channelCount(value, n))
                throw Refused(QStringLiteral("\"%1\" is not a channel count from 1 to 4 (line %2).")
                                  .arg(shownValue(DeleteToSemicolon(lines[i])), IntToStr(i + 1)));
            s->NumberOfChannels = n;
            r.ChannelTabs[std::size_t(section - 1)] = n > 1;
            if (n > 1) r.SetupChannels[std::size_t(section - 1)] = n;
        } else if (key.size() == 11 && key.startsWith(QLatin1String("-Channel ")) && key.endsWith(QLatin1Char('-'))
                   && key[9] >= QLatin1Char('1') && key[9] <= QLatin1Char('4')) {
            if (!s) continue;
            channel = key[9].unicode() - '0';
            s->TypNumber[std::size_t(channel)] = value;
            s->SensorTyp[std::size_t(channel)] = value;
        } else if (key == QLatin1String("Serial number")) {
            if (s) s->Serialnumber = value;
        } else if (key == QLatin1String("Calibration date")) {
            if (s) s->CalibDate = value;
        } else if (key == QLatin1String("Wavelength range")) {
            if (s) s->Wavelenght[std::size_t(channel)] = value;
        } else if (key == QLatin1String("Measuring range")) {
            if (!s) continue;
            s->Messbereich[std::size_t(channel)] = value;
            const QString unit = DeleteToBlank(value);
            s->Einheit[std::size_t(channel)] = unit;
            if (channel == 0) {
                s->ShowSum = true;
                if (unit.startsWith(QLatin1Char('-'))) {
                    s->ShowSum = false;
                    r.HideSumScale[section == 1 || !KVR.Sensor1.connected ? 0 : 1] = true;
                }
            }
        }
    }
}

// Cells of a row as they go into the tables: Windows-1252 bytes turned into UTF-8. Digits,
// separators and dates are ASCII, which needs no conversion.
QByteArrayView utf8Cell(QByteArrayView raw, QByteArray& store)
{
    for (char c : raw)
        if (uchar(c) >= 0x80) {
            store = FromCp1252(raw).toUtf8();
            return store;
        }
    return raw;
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool emptyOrDash(QByteArrayView v)
{
    return v.isEmpty() || (v.size() == 1 && v[0] == '-');
}

// Whether v has the form given, where '9' stands for any digit.
bool hasForm(QByteArrayView v, QByteArrayView form)
{
    if (v.size() != form.size()) return false;
    for (qsizetype i = 0; i < v.size(); ++i)
        if (form[i] == '9' ? (v[i] < '0' || v[i] > '9') : v[i] != form[i]) return false;
    return true;
}

// A line whose first column is not empty is no row, but one with a row's date and time in
// their columns and a value after them was one before something was written in front of it
// (zero bytes of a damaged disk, a stray character). The trailer lines after the rows hold
// a date and time too, but nothing after them, and the header lines stand before the titles.
bool holdsRowDateAndTime(const QByteArrayView* columns, int count)
{
    return count >= 4 && hasForm(columns[1], "99.99.9999") && hasForm(columns[2], "99:99:99");
}

// Where the sample table's columns go: the same for every row of a file.
struct RowLayout {
    int N[2] = {1, 1}; // channels per sensor
    int K[2] = {1, 1}; // column group width per sensor
    int temp1 = 0, temp2 = 0;
};

// Turns the split lines of the sample table into rows of the three tables. One per thread:
// it holds the scratch of a row.
class RowBuilder {
public:
    RowBuilder(const RowLayout& layout, TextTable& RL, TextTable& M1, TextTable& M2)
        : L(layout),
          m_RL(RL),
          m_multi{&M1, &M2},
          rl(8),
          rlStore(8)
    {
        for (int s = 0; s < 2; ++s) {
            m[s].resize(std::size_t(3 * L.N[s] + 2));
            mStore[s].resize(m[s].size());
        }
    }

    int rows() const { return m_RL.RowCount(); }
    // Lines passed over that held a row's date and time (holdsRowDateAndTime).
    long long linesNotRead() const { return m_linesNotRead; }
    // Whether any line was handed over, and whether the last one stood where a row stands:
    // its first column empty, or a row's date and time behind something.
    bool sawLine() const { return m_sawLine; }
    bool lastInRowPlace() const { return m_lastInRowPlace; }
    // Room for that many rows in each table.
    void reserve(qint64 rows)
    {
        const int n = int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
        m_RL.ReserveRows(n);
        for (TextTable* t : m_multi) t->ReserveRows(n);
    }

    // One line's columns, the CR of a CR LF line end dropped from the last; ascii tells that
    // no column needs converting.
    void add(const QByteArrayView* columns, int count, bool ascii)
    {
        auto column = [&](int i) { return i < count ? columns[i] : QByteArrayView(); };
        m_sawLine = true;
        m_lastInRowPlace = false;
        if (!column(0).isEmpty()) {
            if (holdsRowDateAndTime(columns, count)) {
                ++m_linesNotRead;
                m_lastInRowPlace = true;
            }
            return;
        }
        if (column(1) == QByteArrayView(kDateTitle)) return;
        // A row cut after its first bytes has too few columns to be read, but is one.
        m_lastInRowPlace = count > 0;
        if (count < 3) return;

        bool empty = true;
        auto cell = [&](int i, QByteArray& store) {
            const QByteArrayView v = ascii ? column(i) : utf8Cell(column(i), store);
            if (!v.isEmpty()) empty = false;
            return v;
        };
        std::fill(rl.begin(), rl.end(), QByteArrayView());
        for (int s = 0; s < 2; ++s) std::fill(m[s].begin(), m[s].end(), QByteArrayView());
        rl[0] = cell(1, rlStore[0]);
        rl[1] = cell(2, rlStore[1]);
        for (int s = 0; s < 2; ++s) {
            m[s][0] = rl[0];
            m[s][1] = rl[1];
        }
        // The column groups in file order: irradiance of sensor 1, of sensor 2, then dose
        // of sensor 1, of sensor 2. Channel k goes to its sensor table, the group's last
        // column (the head) to the sum table.
        int col = 3;
        for (int g = 0; g < 4; ++g) {
            const int s = g % 2, dose = g / 2;
            for (int j = 0; j < L.K[s]; ++j, ++col) {
                if (j == L.K[s] - 1) {
                    rl[std::size_t(2 + s + 2 * dose)] = cell(col, rlStore[std::size_t(2 + s + 2 * dose)]);
                } else {
                    const std::size_t c = std::size_t(3 * (j + 1) + dose - 1);
                    m[s][c] = cell(col, mStore[s][c]);
                }
            }
        }
        rl[6] = cell(L.temp1, rlStore[6]);
        rl[7] = cell(L.temp2, rlStore[7]);

        // Only a row that is empty in all three tables is left out, so that row r is the
        // same sample in each of them.
        if (empty) return;
        if (rl[0].isEmpty() || rl[1].isEmpty()) rl[0] = rl[1] = QByteArrayView();
        for (QByteArrayView& v : rl)
            if (emptyOrDash(v)) v = kZero;
        m_RL.AppendRowUtf8(rl.data(), int(rl.size()));
        for (int s = 0; s < 2; ++s) {
            // A one-channel head's table is not shown and keeps date and time as read.
            if (L.N[s] > 1)
                for (QByteArrayView& v : m[s])
                    if (emptyOrDash(v)) v = kZero;
            m_multi[s]->AppendRowUtf8(m[s].data(), int(m[s].size()));
        }
    }

private:
    static constexpr QByteArrayView kZero{"0"};
    const RowLayout& L;
    TextTable& m_RL;
    TextTable* m_multi[2];
    // Row cells, reused from row to row; views point into the data or into a store.
    std::vector<QByteArrayView> rl, m[2];
    std::vector<QByteArray> rlStore, mStore[2];
    long long m_linesNotRead = 0;
    bool m_sawLine = false;
    bool m_lastInRowPlace = false;
};

// A line of the sample table longer than kMaxLineBytes, by the offset of its start in the
// file; the reader turns it into a refusal that names the line.
struct LineTooLong {
    qint64 offset;
};

// Splits [p, end) into lines at LF and columns at ';', as the delimited-text reader does for
// text without quotes, and hands each line to row(columns, count, ascii). offset is where p
// stands in the file. Sixteen bytes are looked at in one step: a million-row file is 200 MB
// of text.
template <class Row>
void splitLines(const char* p, const char* const end, qint64 offset, Row&& row)
{
    std::vector<QByteArrayView> cols(64);
    const char* const first = p;
    const char* line = p;
    const char* cell = p;
    int count = 0;
    bool high = false; // a byte of the line so far is not ASCII
    // Checked at every column too: a line of delimiters would grow the columns first.
    auto checkLength = [&](const char* to) {
        if (to - line > kMaxLineBytes) throw LineTooLong{offset + (line - first)};
    };
    auto endCell = [&](const char* at) {
        if (count == int(cols.size())) cols.resize(cols.size() * 2);
        cols[std::size_t(count++)] = QByteArrayView(cell, at - cell);
        cell = at + 1;
    };
    auto endLine = [&](const char* at) {
        // The CR of a CR LF line end is no part of the line's length.
        checkLength(at > line && at[-1] == '\r' ? at - 1 : at);
        // An empty line has no columns; any other has one more than it has delimiters.
        if (at != line) {
            endCell(at);
            QByteArrayView& last = cols[std::size_t(count - 1)];
            if (last.endsWith('\r')) last.chop(1);
        }
        row(cols.data(), count, !high);
        count = 0;
        high = false;
        line = cell = at + 1;
    };
    auto step = [&](const char* at) {
        if (*at == ';') {
            checkLength(at);
            endCell(at);
        } else if (*at == '\n') {
            endLine(at);
        }
    };
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, lf))));
        unsigned highBits = unsigned(_mm_movemask_epi8(v));
        while (hits) {
            const int b = __builtin_ctz(hits);
            hits &= hits - 1;
            // Bytes up to this hit belong to the line it ends or continues.
            const unsigned upTo = (2u << b) - 1;
            if (highBits & upTo) high = true;
            highBits &= ~upTo;
            step(p + b);
        }
        if (highBits) high = true;
    }
#endif
    for (; p < end; ++p) {
        if (uchar(*p) >= 0x80) high = true;
        step(p);
    }
    // The last line without a line end. One that ends the data with LF is followed by an
    // empty line, which has no columns and would be passed over anyway.
    if (line < end) endLine(end);
}

void nameSensorTable(TextTable& t, const Sensor& s, bool withChannels)
{
    const int n = s.NumberOfChannels;
    t.ClearAll();
    t.SetColCount(3 * n + 2);
    t.SetColumnName(1, QStringLiteral("Date"));
    t.SetColumnName(2, QStringLiteral("Time"));
    if (!withChannels) return;
    for (int k = 1; k <= n; ++k) {
        t.SetColumnName(3 * k, s.TypNumber[std::size_t(k)] + QStringLiteral(" Irradiance"));
        t.SetColumnName(3 * k + 1, s.TypNumber[std::size_t(k)] + QStringLiteral(" Dose"));
        t.SetColumnName(3 * k + 2, s.TypNumber[std::size_t(k)] + QStringLiteral(" Offset"));
    }
}

void takeUnits(const TCSVReader& csv, int& col, int k, int n, StrArr& units)
{
    for (int j = 0; j < k; ++j, ++col) {
        const QString unit = TextInBrackets(FromCp1252(csv.Columns(col)));
        if (j == k - 1)
            units[0] = unit;
        else if (j + 1 <= n)
            units[std::size_t(j + 1)] = unit;
    }
}

// The part of the file the sample table's rows come from: lines that hold no quotes can be
// found without reading from the start, so parts of it are split side by side and their
// rows joined in file order.
class PlainRows {
public:
    virtual ~PlainRows() = default;
    qint64 size() const { return m_end - m_begin; }
    // Line starts that cut the rows into that many parts.
    virtual std::vector<qint64> cuts(int parts) const = 0;
    // Hands the lines of [from, to) to the builder; false when a quote turned up, or when
    // stop was set, so that the caller must read the rows line by line. Throws LineTooLong.
    virtual bool split(qint64 from, qint64 to, const std::atomic<bool>& stop, RowBuilder& b) const = 0;
    // The number of the line that holds the byte at offset, for a message.
    virtual qint64 lineAt(qint64 offset) const = 0;

protected:
    qint64 m_begin = 0, m_end = 0;
};

// Rows held in memory, already checked for quotes.
class RowsInMemory : public PlainRows {
public:
    RowsInMemory(const char* data, qint64 begin, qint64 end) : m_data(data)
    {
        m_begin = begin;
        m_end = end;
    }
    std::vector<qint64> cuts(int parts) const override
    {
        std::vector<qint64> out{m_begin};
        for (int i = 1; i < parts; ++i) {
            const qint64 at = std::max(out.back(), m_begin + size() / parts * i);
            const void* lf = std::memchr(m_data + at, '\n', std::size_t(m_end - at));
            out.push_back(lf ? static_cast<const char*>(lf) - m_data + 1 : m_end);
        }
        out.push_back(m_end);
        return out;
    }
    bool split(qint64 from, qint64 to, const std::atomic<bool>&, RowBuilder& b) const override
    {
        splitLines(m_data + from, m_data + to, from,
                   [&](const QByteArrayView* c, int n, bool ascii) { b.add(c, n, ascii); });
        return true;
    }
    qint64 lineAt(qint64 offset) const override { return lineNumberAt(QByteArrayView(m_data, m_end), offset); }

private:
    const char* m_data;
};

// Rows read from the file a block at a time: the file's bytes never need memory of their
// own, which for a large recording is 200 bytes a row the tables cannot use.
class RowsInFile : public PlainRows {
public:
    RowsInFile(int fd, qint64 begin, qint64 end) : m_fd(fd)
    {
        m_begin = begin;
        m_end = end;
    }
    std::vector<qint64> cuts(int parts) const override
    {
        std::vector<qint64> out{m_begin};
        std::vector<char> window(kWindow);
        for (int i = 1; i < parts; ++i) {
            qint64 at = std::max(out.back(), m_begin + size() / parts * i);
            qint64 cut = m_end;
            while (at < m_end) {
                const qsizetype got = readAt(window.data(), std::min<qint64>(kWindow, m_end - at), at);
                const void* lf = std::memchr(window.data(), '\n', std::size_t(got));
                if (lf) {
                    cut = at + (static_cast<const char*>(lf) - window.data()) + 1;
                    break;
                }
                at += got;
            }
            out.push_back(cut);
        }
        out.push_back(m_end);
        return out;
    }
    bool split(qint64 from, qint64 to, const std::atomic<bool>& stop, RowBuilder& b) const override
    {
        // A block at a time, each handed over up to its last line end; the rest of the line
        // waits for the next block.
        std::vector<char> buffer(kBlock);
        qsizetype carried = 0;
        for (qint64 at = from; at < to;) {
            if (stop.load(std::memory_order_relaxed)) return false;
            if (qsizetype(buffer.size()) - carried < kBlock) buffer.resize(std::size_t(carried + kBlock));
            char* const fresh = buffer.data() + carried;
            const qsizetype got = readAt(fresh, std::min<qint64>(kBlock, to - at), at);
            if (std::memchr(fresh, '"', std::size_t(got))) return false;
            at += got;
            const qsizetype filled = carried + got;
            qsizetype upTo = filled;
            if (at < to) {
                upTo = 0;
                for (qsizetype i = filled; i > carried; --i)
                    if (buffer[std::size_t(i - 1)] == '\n') {
                        upTo = i;
                        break;
                    }
                if (upTo == 0) {
                    // A line without an end would be carried on until the file ends.
                    if (filled > kMaxLineBytes) throw LineTooLong{at - filled};
                    carried = filled;
                    continue;
                }
            }
            splitLines(buffer.data(), buffer.data() + upTo, at - filled,
                       [&](const QByteArrayView* c, int n, bool ascii) { b.add(c, n, ascii); });
            if (at - got == from && b.rows() > 0 && at < to) {
                // The first block tells how long a row is: the row lists grow once, not by
                // doubling, which would touch their memory three times over.
                b.reserve(qint64(double(b.rows()) * double(to - from) / double(upTo) * 1.02) + 64);
            }
            carried = filled - upTo;
            std::memmove(buffer.data(), buffer.data() + upTo, std::size_t(carried));
        }
        return true;
    }
    // Whether the rows end in a line end, LF or the CR of a CR LF cut before its LF.
    bool endInLineEnd() const
    {
        char last = '\n';
        if (m_end > m_begin) readAt(&last, 1, m_end - 1);
        return isLineEnd(last);
    }
    qint64 lineAt(qint64 offset) const override
    {
        qint64 lines = 1;
        std::vector<char> block(kBlock);
        for (qint64 at = 0; at < offset;) {
            const qsizetype got = readAt(block.data(), std::min<qint64>(kBlock, offset - at), at);
            lines += std::count(block.data(), block.data() + got, '\n');
            at += got;
        }
        return lines;
    }

private:
    static constexpr qsizetype kWindow = qsizetype(64) << 10;
    static constexpr qsizetype kBlock = qsizetype(1) << 20;

    // Exactly n bytes from offset at; a file that shrinks while read is an error.
    qsizetype readAt(char* into, qint64 n, qint64 at) const
    {
        qsizetype done = 0;
        while (done < n) {
            const ssize_t got = pread(m_fd, into + done, std::size_t(n - done), off_t(at + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw std::runtime_error("The file cannot be read.");
            done += got;
        }
        return done;
    }

    int m_fd;
};

// The processors this process may run on, which may be fewer than the machine has.
int processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Fills the tables from the rows, in parts side by side when they are large. False, with the
// tables as they were, when the rows must be read line by line instead. lastLineInRowPlace
// tells whether the last line stands where a row stands.
bool readPlainRows(const PlainRows& rows, const RowLayout& layout, DataFileLoad& r, bool& lastLineInRowPlace)
{
    // Below a few MiB a thread costs more than it saves.
    constexpr qint64 kBytesPerThread = qint64(4) << 20;
    const int threads = int(std::clamp<qint64>(rows.size() / kBytesPerThread, 1, std::min(processors(), 8)));
    TextTable* whole[3] = {r.RL.get(), r.MultiRL1.get(), r.MultiRL2.get()};
    const std::vector<qint64> cuts = rows.cuts(threads);

    struct Part {
        std::unique_ptr<TextTable> t[3];
        std::exception_ptr failed;
        bool ok = false;
        long long linesNotRead = 0;
        bool sawLine = false, lastInRowPlace = false;
    };
    std::vector<Part> parts;
    parts.resize(std::size_t(threads));
    for (Part& part : parts)
        for (int k = 0; k < 3; ++k) {
            part.t[k] = std::make_unique<TextTable>();
            part.t[k]->SetColCount(whole[k]->ColCount());
        }
    std::atomic<bool> stop{false};
    auto fill = [&](int i) {
        Part& part = parts[std::size_t(i)];
        try {
            RowBuilder b(layout, *part.t[0], *part.t[1], *part.t[2]);
            part.ok = rows.split(cuts[std::size_t(i)], cuts[std::size_t(i) + 1], stop, b);
            part.linesNotRead = b.linesNotRead();
            part.sawLine = b.sawLine();
            part.lastInRowPlace = b.lastInRowPlace();
        } catch (...) {
            part.failed = std::current_exception();
        }
        if (!part.ok) stop = true;
    };
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < threads; ++i) workers.emplace_back(fill, i);
        fill(0);
    }
    for (Part& part : parts)
        if (part.failed) std::rethrow_exception(part.failed);
    for (Part& part : parts)
        if (!part.ok) return false;
    for (int k = 0; k < 3; ++k) {
        int count = whole[k]->RowCount();
        for (const Part& part : parts) count += part.t[k]->RowCount();
        whole[k]->ReserveRows(count);
        for (Part& part : parts) whole[k]->TakeRows(*part.t[k]);
    }
    for (const Part& part : parts) {
        r.Notes.LinesNotRead += part.linesNotRead;
        // A part may be empty when the cut before it found no line end.
        if (part.sawLine) lastLineInRowPlace = part.lastInRowPlace;
    }
    return true;
}

bool readPlainRowsOrRefuse(const PlainRows& rows, const RowLayout& layout, DataFileLoad& r,
                           bool& lastLineInRowPlace)
{
    try {
        return readPlainRows(rows, layout, r, lastLineInRowPlace);
    } catch (const LineTooLong& e) {
        throw Refused(lineTooLongMessage(rows.lineAt(e.offset)));
    }
}

// Thrown when the start of a file that was read is not enough to read the rest in blocks;
// the whole file is then read into memory.
struct NotInBlocks {};

// file, when given, is the open file of which the reader holds only the start: the rows are
// then read from the file in blocks.
void readSampleTable(TCSVReader& csv, DataFileLoad& r, const DataFileOptions& options, const QFile* file)
{
    Device& KVR = r.KVR;
    const Sensor* sensors[2] = {&KVR.Sensor1, &KVR.Sensor2};
    RowLayout layout;
    int* const N = layout.N;
    int* const K = layout.K;
    for (int s = 0; s < 2; ++s) {
        N[s] = sensors[s]->NumberOfChannels;
        K[s] = sensors[s]->connected && N[s] > 1 ? N[s] + 1 : 1;
        r.K[std::size_t(s)] = K[s];
    }
    r.CH1_TEMP_COLUMN = 3 + 2 * K[0] + 2 * K[1];
    r.CH2_TEMP_COLUMN = r.CH1_TEMP_COLUMN + 1;
    layout.temp1 = r.CH1_TEMP_COLUMN;
    layout.temp2 = r.CH2_TEMP_COLUMN;

    TextTable& RL = *r.RL;
    TextTable* multi[2] = {r.MultiRL1.get(), r.MultiRL2.get()};
    RL.SetColCount(8);
    RL.SetColumnName(1, QStringLiteral("Date"));
    RL.SetColumnName(2, QStringLiteral("Time"));
    RL.SetColumnName(3, KVR.Sensor1.SensorTyp[0]);
    RL.SetColumnName(4, KVR.Sensor2.SensorTyp[0]);
    for (int s = 0; s < 2; ++s) nameSensorTable(*multi[s], *sensors[s], false);

    // Line ends may be CR LF or LF, or both in one file: the line ends at LF, and the CR of
    // a CR LF is dropped from its last column before that is unquoted, or a quoted last
    // column would keep its closing quote. A zero byte ends nothing: the rows after it are
    // read as any others.
    csv.SetEOLChar('\n');
    csv.SetEOLLength(1);
    csv.SetZeroEndsData(false);

    std::vector<QByteArray> scratch(64);
    std::vector<QByteArrayView> columns(64);
    // The current line's columns, unquoted, the CR of a CR LF line end dropped.
    auto split = [&]() {
        // The CR of a CR LF line end is no part of the line's length.
        qint64 length = csv.LineEnd() - csv.LineStart();
        if (length > 0 && csv.Data()[csv.LineEnd() - 1] == '\r') --length;
        if (length > kMaxLineBytes) throw Refused(lineTooLongMessage(lineNumberAt(csv.Data(), csv.LineStart())));
        const int count = csv.ColumnCount();
        if ((int)scratch.size() < count) {
            scratch.resize(std::size_t(count));
            columns.resize(std::size_t(count));
        }
        for (int i = 0; i < count; ++i) {
            QByteArrayView raw = csv.RawColumn(i);
            if (i == count - 1 && raw.endsWith('\r')) raw.chop(1);
            columns[std::size_t(i)] = csv.Unquoted(raw, scratch[std::size_t(i)]);
        }
        return count;
    };

    csv.First();
    while (!csv.Eof()) {
        if (csv.LineStart() >= kMaxHeaderBytes)
            throw Refused(QStringLiteral("The file is not a data file of this program: its line of column titles "
                                         "(\";Date [DD.MM.YYYY]; Time [HH:MM:SS];...\") does not begin within "
                                         "its first %1 KiB.")
                              .arg(IntToStr(kMaxHeaderBytes >> 10)));
        const int count = split();
        if (count > 1 && columns[1] == QByteArrayView(kDateTitle)) {
            // Every line the writer writes ends in CR LF; titles that run into the end of the
            // data were cut, and the titles and rows they lost would be shown as an empty
            // recording in place of the one on screen. Of a file read from its start only,
            // the rest of the file decides.
            if (csv.LineEnd() >= csv.Data().size()) {
                if (file) throw NotInBlocks{};
                throw Refused(cutInTitlesMessage());
            }
            r.HeaderFound = true;
            const QString h3 = RL.ColumnName(3), h4 = RL.ColumnName(4);
            RL.SetColumnName(5, QStringLiteral("Dose ") + h3);
            RL.SetColumnName(6, QStringLiteral("Dose ") + h4);
            RL.SetColumnName(7, QStringLiteral("Temp. ") + h3);
            RL.SetColumnName(8, QStringLiteral("Temp. ") + h4);
            for (int s = 0; s < 2; ++s) {
                r.ChannelTabs[std::size_t(s)] = N[s] > 1;
                if (N[s] > 1) nameSensorTable(*multi[s], *sensors[s], true);
            }
            r.AddChannelsEnabled =
                KVR.Sensor1.connected && KVR.Sensor2.connected && (N[0] + N[1] == 3 || N[0] + N[1] == 4);
            r.ShowAdChannelSheet = r.AddChannelsEnabled && options.AddChannelsChecked;
            // The unit of each column is the text in brackets of its title.
            int col = 3;
            takeUnits(csv, col, K[0], N[0], KVR.Sensor1.Einheit);
            takeUnits(csv, col, K[1], N[1], KVR.Sensor2.Einheit);
            takeUnits(csv, col, K[0], N[0], KVR.Sensor1.DosisEinheit);
            takeUnits(csv, col, K[1], N[1], KVR.Sensor2.DosisEinheit);
            csv.Next();
            break;
        }
        csv.Next();
    }
    // Without it there is no sample table, and an empty recording shown in place of the one
    // on screen would report a failure as a success.
    if (!r.HeaderFound) {
        // Cut before the date's title was whole, the titles are not told by it: a last line
        // without a line end that is the beginning of them is taken for them.
        const QByteArrayView data = csv.Data();
        const QByteArrayView last = data.sliced(data.lastIndexOf('\n') + 1);
        if (!file && !last.isEmpty() && QByteArrayView(kTitlesStart).startsWith(last))
            throw Refused(cutInTitlesMessage());
        throw Refused(
            QStringLiteral("The file is not a data file of this program: it has no line of column titles "
                           "(\";Date [DD.MM.YYYY]; Time [HH:MM:SS];...\")."));
    }
    // A file cut while it was written or copied ends inside a line. Only when that line stands
    // where a row stands can the cut have taken part of a row.
    bool lastLineInRowPlace = false;
    if (file) {
        // The header row must have ended in a line end with the next line begun inside the
        // start that was read, as in the whole file.
        if (csv.Eof()) throw NotInBlocks{};
        const RowsInFile rows(file->handle(), csv.LineStart(), file->size());
        if (!readPlainRowsOrRefuse(rows, layout, r, lastLineInRowPlace)) throw NotInBlocks{};
        r.Notes.LastRowUnended = lastLineInRowPlace && !rows.endInLineEnd();
        return;
    }
    if (csv.Eof()) return;

    // The rows: the common file, without quotes, is split the quick way; any other goes on
    // through the reader, line by line.
    const QByteArrayView data = csv.Data();
    const bool unended = !isLineEnd(data.back());
    const qint64 begin = csv.LineStart();
    const auto rest = std::size_t(data.size() - begin);
    if (!std::memchr(data.data() + begin, '"', rest)
        && readPlainRowsOrRefuse(RowsInMemory(data.data(), begin, data.size()), layout, r, lastLineInRowPlace)) {
        r.Notes.LastRowUnended = lastLineInRowPlace && unended;
        return;
    }
    RowBuilder b(layout, RL, *multi[0], *multi[1]);
    for (; !csv.Eof(); csv.Next()) {
        const int count = split();
        bool ascii = true;
        for (int i = 0; i < count && ascii; ++i)
            for (char c : columns[std::size_t(i)])
                if (uchar(c) >= 0x80) {
                    ascii = false;
                    break;
                }
        b.add(columns.data(), count, ascii);
    }
    r.Notes.LinesNotRead = b.linesNotRead();
    r.Notes.LastRowUnended = b.lastInRowPlace() && unended;
}

// Both passes over a file's text; withReader constructs the table pass's reader over the same
// bytes and hands it to the function it is given.
template <class WithReader>
DataFileLoad readAll(QByteArrayView text, const Device& current, const DataFileOptions& options,
                     WithReader withReader, const QFile* file = nullptr)
{
    DataFileLoad r;
    r.KVR = current;
    r.RL = std::make_unique<TextTable>();
    r.MultiRL1 = std::make_unique<TextTable>();
    r.MultiRL2 = std::make_unique<TextTable>();
    try {
        if (text.isEmpty()) throw Refused(QStringLiteral("The file is empty."));
        bool cut = false;
        const QStringList lines = headerLines(text, kHeaderLines, file ? &cut : nullptr);
        if (cut) throw NotInBlocks{};
        readHeaderBlock(lines, r);
        withReader([&](TCSVReader& csv) { readSampleTable(csv, r, options, file); });
    } catch (const Refused& e) {
        r.Error = e.why;
        return r;
    } catch (const std::exception& e) {
        r.Error = QString::fromLocal8Bit(e.what());
        return r;
    }
    for (int s = 0; s < 2; ++s) {
        const Sensor& sensor = s == 0 ? r.KVR.Sensor1 : r.KVR.Sensor2;
        r.SensorTableVisible[std::size_t(s)] = sensor.NumberOfChannels > 1;
        r.LiveRowVisible[std::size_t(s)] = sensor.connected;
        if (sensor.connected)
            r.LiveLabel[std::size_t(s)] =
                sensor.SensorTyp[0] + (sensor.ShowSum ? QString() : QStringLiteral(" Temperature"));
    }
    r.Ok = true;
    return r;
}

} // namespace

DataFileLoad ReadDataFile(QByteArray bytes, const Device& current, const DataFileOptions& options)
{
    const QByteArrayView text(bytes);
    return readAll(text, current, options, [&](auto&& use) {
        TCSVReader csv(std::move(bytes), ';');
        use(csv);
    });
}

qint64 AvailableMemoryBytes()
{
    auto readNumber = [](const QString& name) -> qint64 {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        bool ok = false;
        const qint64 v = f.readAll().trimmed().toLongLong(&ok);
        return ok ? v : -1;
    };
    qint64 available = -1;
    // Files of /proc tell no size: they are read to their end, not up to it.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        for (const QByteArray& line : meminfo.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:")) continue;
            const QList<QByteArray> parts = line.simplified().split(' ');
            bool ok = false;
            if (parts.size() >= 2) available = parts[1].toLongLong(&ok) * 1024;
            if (!ok) available = -1;
            break;
        }
    // Within a control group (a container, a systemd slice) its limit counts, not the machine's.
    QFile cgroup(QStringLiteral("/proc/self/cgroup"));
    if (cgroup.open(QIODevice::ReadOnly))
        for (const QByteArray& line : cgroup.readAll().split('\n')) {
            if (!line.startsWith("0::")) continue;
            const QString dir = QStringLiteral("/sys/fs/cgroup") + QString::fromLocal8Bit(line.mid(3));
            const qint64 max = readNumber(dir + QStringLiteral("/memory.max"));
            const qint64 used = readNumber(dir + QStringLiteral("/memory.current"));
            if (max > 0 && used >= 0) available = available < 0 ? max - used : std::min(available, max - used);
        }
    return available < 0 ? -1 : std::max<qint64>(available, 0);
}

DataFileLoad LoadDataFile(const QString& path, const Device& current, const DataFileOptions& options)
{
    QFile f(path);
    auto refused = [&](const QString& why) {
        DataFileLoad r;
        r.KVR = current;
        r.Error = why;
        return r;
    };
    // Opening a FIFO waits for a writer, and a device (a link to /dev/zero) never ends: only
    // a regular file is read, and the others are refused before they are opened.
    const QFileInfo info(path);
    if (info.isDir()) return refused(QStringLiteral("It is a folder, not a file."));
    if (info.exists() && !info.isFile())
        return refused(QStringLiteral("It is not a regular file (it is a pipe, a device or a socket)."));
    if (!f.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("The file cannot be opened: %1").arg(f.errorString()));
    const qint64 size = f.size();
    if (size >= kMaxDataFileSize) return refused(QStringLiteral("The file is too large (2 GiB or more)."));
    // Refused before a byte is read: running out of memory half-way would end the program
    // and the recording on screen with it.
    const qint64 available = options.AvailableMemory >= 0 ? options.AvailableMemory : AvailableMemoryBytes();
    const qint64 needed = size * kMemoryPerFileByte;
    if (available >= 0 && needed > available)
        return refused(
            QStringLiteral("The file is too large for the memory of this computer: reading and showing it "
                           "takes about %1 MiB, and %2 MiB are free.")
                .arg(IntToStr((needed >> 20) + 1), IntToStr(available >> 20)));

    // A large file is read from its start, with the rows then taken from the file a block
    // at a time; one whose start does not settle how the rest is read (quotes, a header block
    // of more lines than the start holds) is read whole as any other. The start holds the
    // longest header part a data file may have, and the longest line after it.
    constexpr qint64 kStart = kMaxHeaderBytes + 2 * kMaxLineBytes;
    if (size > 4 * (qint64(1) << 20)) {
        QByteArray start;
        start.resize(kStart + 2);
        if (f.read(start.data(), kStart) != kStart)
            return refused(QStringLiteral("The file cannot be read: %1").arg(f.errorString()));
        try {
            return readAll(
                QByteArrayView(start.constData(), kStart), current, options,
                [&](auto&& use) {
                    TCSVReader csv(start.data(), kStart, ';');
                    use(csv);
                },
                &f);
        } catch (const NotInBlocks&) {
        }
        if (!f.seek(0)) return refused(QStringLiteral("The file cannot be read: %1").arg(f.errorString()));
    }

    QByteArray bytes;
    // Room for the reader's two sentinel bytes, so the buffer is never copied.
    bytes.reserve(qsizetype(size) + 2);
    bytes.resize(qsizetype(size));
    if (size && f.read(bytes.data(), size) != size)
        return refused(QStringLiteral("The file cannot be read: %1").arg(f.errorString()));
    return ReadDataFile(std::move(bytes), current, options);
}

} // namespace kvr
