#include "rowvalues.h"
#include <exception>
#include <future>

#include "core/texttable.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kvr {

namespace {

// What a cell's text does under the two separators a table ever holds. A text with a ','
// cannot convert under '.' (nothing else consumes a ','), and the other way round; a text
// with neither converts to the same number under both.
enum Kind : std::uint8_t {
    kBad = 0,   // converts under neither
    kAny = 1,   // converts under both, to the same number
    kComma = 2, // only under ','
    kDot = 3,   // only under '.'
};

constexpr std::int64_t kLate = std::numeric_limits<std::int64_t>::max();

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text path's grammar on bytes: sign, digits with at most one separator, an exponent;
// nothing around it. The converted text is handed to the same C conversion, so the number
// is the text path's to the last bit.
Kind parsePlain(QByteArrayView b, char sep, Kind ok, double& out)
{
    char buf[72];
    const qsizetype n = b.size();
    if (n >= qsizetype(sizeof buf)) return kBad;
    qsizetype i = 0;
    int o = 0;
    if (b[i] == '+' || b[i] == '-') buf[o++] = b[i++];
    int mant = 0;
    while (i < n && isDigit(b[i])) {
        buf[o++] = b[i++];
        ++mant;
    }
    if (i < n && b[i] == sep) {
        buf[o++] = '.';
        ++i;
        while (i < n && isDigit(b[i])) {
            buf[o++] = b[i++];
            ++mant;
        }
    }
    if (mant == 0) return kBad;
    if (i < n && (b[i] == 'e' || b[i] == 'E')) {
        buf[o++] = 'e';
        ++i;
        if (i < n && (b[i] == '+' || b[i] == '-')) buf[o++] = b[i++];
        int ed = 0;
        while (i < n && isDigit(b[i])) {
            buf[o++] = b[i++];
            ++ed;
        }
        if (ed == 0) return kBad;
    }
    if (i != n) return kBad;
    buf[o] = 0;
    // from_chars rounds correctly like the C conversion of the text path, at a fraction of
    // its cost; only for overflow and underflow, where it reports no number, the C
    // conversion gives its infinity or tiny value.
    const char* from = buf[0] == '+' ? buf + 1 : buf;
    double v = 0;
    const auto res = std::from_chars(from, buf + o, v);
    if (res.ec == std::errc::result_out_of_range) {
        char* end = nullptr;
        v = strtod_l(buf, &end, cLocale());
        if (end != buf + o) return kBad;
    } else if (res.ec != std::errc() || res.ptr != buf + o) {
        return kBad;
    }
    out = v;
    return ok;
}

// Powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

Kind parseCell(QByteArrayView b, double& out)
{
    if (b.isEmpty()) return kBad;
    {
        // The cells of a recording: a sign, digits with at most one separator, at most 15
        // significant digits and 22 decimals. Such a number is an integer below 2^53 over a
        // power of ten that a double holds exactly, so one division rounds it once, to the
        // bits the full conversion below gives.
        const qsizetype n = b.size();
        qsizetype i = 0;
        const bool negative = b[0] == '-';
        if (b[0] == '+' || b[0] == '-') ++i;
        std::uint64_t digits = 0;
        int significant = 0, mant = 0, decimals = 0;
        Kind kind = kAny;
        for (; i < n && isDigit(b[i]); ++i, ++mant) {
            digits = digits * 10 + std::uint64_t(b[i] - '0');
            significant += digits != 0;
        }
        if (i < n && (b[i] == ',' || b[i] == '.')) {
            kind = b[i] == ',' ? kComma : kDot;
            for (++i; i < n && isDigit(b[i]) && significant <= 15; ++i, ++mant, ++decimals) {
                digits = digits * 10 + std::uint64_t(b[i] - '0');
                significant += digits != 0;
            }
        }
        if (i == n && mant > 0 && significant <= 15 && decimals <= 22) {
            const double v = double(digits) / kPowersOfTen[decimals];
            out = negative ? -v : v;
            return kind;
        }
    }
    int commas = 0, dots = 0;
    bool plain = true;
    for (char c : b) {
        if (c == ',')
            ++commas;
        else if (c == '.')
            ++dots;
        else if (!(isDigit(c) || c == '+' || c == '-' || c == 'e' || c == 'E')) {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (commas && dots) return kBad;
        if (dots) return parsePlain(b, '.', kDot, out);
        return parsePlain(b, ',', commas ? kComma : kAny, out);
    }
    // Blanks, other characters: the text path itself decides.
    const QString t = QString::fromUtf8(b);
    const bool hasComma = t.contains(QLatin1Char(','));
    const bool hasDot = t.contains(QLatin1Char('.'));
    if (hasComma && hasDot) return kBad;
    double v = 0;
    if (!TryStrToFloat(t, v, hasDot ? QLatin1Char('.') : QLatin1Char(','))) return kBad;
    out = v;
    return hasComma ? kComma : (hasDot ? kDot : kAny);
}

// Two-digit fields of the fixed forms the tables are written in; anything else goes the
// text path's way under the same formats.
int two(QByteArrayView b, int at)
{
    if (!isDigit(b[at]) || !isDigit(b[at + 1])) return -1;
    return (b[at] - '0') * 10 + (b[at + 1] - '0');
}

bool parseDate(QByteArrayView b, std::int64_t& days)
{
    if (b.size() == 10 && b[2] == '.' && b[5] == '.') {
        const int d = two(b, 0), m = two(b, 3), y1 = two(b, 6), y2 = two(b, 8);
        if (d < 0 || m < 0 || y1 < 0 || y2 < 0) return false;
        int y = y1 * 100 + y2;
        if (y < 100) y += y < 50 ? 2000 : 1900;
        if (!QDate::isValid(y, m, d)) return false;
        days = std::int64_t(EncodeDate(y, m, d));
        return true;
    }
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    fs.DateSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    TDateTime d = 0;
    const bool ok = TryStrToDate(QString::fromUtf8(b), d);
    fs = saved;
    if (ok) days = std::int64_t(d);
    return ok;
}

bool parseTime(QByteArrayView b, std::int64_t& secs)
{
    if (b.size() == 8 && b[2] == ':' && b[5] == ':') {
        const int h = two(b, 0), n = two(b, 3), s = two(b, 6);
        if (h < 0 || n < 0 || s < 0 || h > 23 || n > 59 || s > 59) return false;
        secs = (h * 60 + n) * 60 + s;
        return true;
    }
    TFormatSettings& fs = FormatSettings();
    const TFormatSettings saved = fs;
    fs.TimeSeparator = QLatin1Char(':');
    TDateTime t = 0;
    const bool ok = TryStrToTime(QString::fromUtf8(b), t);
    fs = saved;
    if (ok) secs = std::llround(t * 86400.0);
    return ok;
}

} // namespace

RowCell ChannelCell(int sensor, int k)
{
    const int first = sensor == 2 ? int(RowCell::Channel2_1) : int(RowCell::Channel1_1);
    return RowCell(first + std::clamp(k, 1, 4) - 1);
}

int CellTable(RowCell c)
{
    const int i = int(c);
    return i < int(RowCell::Channel1_1) ? 0 : (i < int(RowCell::Channel2_1) ? 1 : 2);
}

int CellColumn(RowCell c)
{
    switch (c) {
    case RowCell::Sum1: return 3;
    case RowCell::Sum2: return 4;
    case RowCell::Temp1: return 7;
    case RowCell::Temp2: return 8;
    default: break;
    }
    const int k = (int(c) - int(RowCell::Channel1_1)) % 4 + 1;
    return (k - 1) * 3 + 3;
}

unsigned RowValueStore::acceptedKinds(QChar sep)
{
    if (sep == QLatin1Char(',')) return (1u << kAny) | (1u << kComma);
    if (sep == QLatin1Char('.')) return (1u << kAny) | (1u << kDot);
    return 0;
}

unsigned RowValueStore::NumberKinds()
{
    return (1u << kAny) | (1u << kComma) | (1u << kDot);
}

int RowValueStore::heldIndex(RowCell c)
{
    const int i = int(c);
    return i < int(RowCell::Channel1_1) ? i : (i - int(RowCell::Channel1_1)) % 4;
}

RowValueStore::RowValueStore(const TextTable& RL, const TextTable& MultiRL1, const TextTable& MultiRL2,
                             QObject* parent)
    : QObject(parent)
{
    m_parts[0].table = &RL;
    m_parts[0].columns = {3, 4, 7, 8};
    m_parts[1].table = &MultiRL1;
    m_parts[2].table = &MultiRL2;
    for (int p = 1; p < 3; ++p) m_parts[p].columns = {3, 6, 9, 12};
    for (int p = 0; p < 3; ++p) watch(p);
}

void RowValueStore::watch(int p)
{
    const TextTable* t = m_parts[p].table;
    connect(t, &QAbstractItemModel::rowsInserted, this, [this, p](const QModelIndex&, int first, int) {
        // Rows only ever arrive at the end; one arriving earlier invalidates what follows.
        if (first < m_parts[p].parsed) truncate(p, first);
    });
    connect(t, &QAbstractItemModel::rowsRemoved, this, [this, p](const QModelIndex&, int first, int) {
        if (first < m_parts[p].parsed) truncate(p, first);
    });
    connect(t, &QAbstractItemModel::modelReset, this, [this, p] { reset(p); });
    connect(t, &QAbstractItemModel::layoutChanged, this, [this, p] { reset(p); });
    connect(t, &QAbstractItemModel::dataChanged, this,
            [this, p](const QModelIndex& tl, const QModelIndex& br) { changed(p, tl.row() + 1, br.row() + 1); });
}

void RowValueStore::reset(int p)
{
    truncate(p, 0);
}

void RowValueStore::truncate(int p, int rows)
{
    Part& part = m_parts[p];
    if (rows >= part.parsed) return;
    part.parsed = rows;
    for (auto& column : part.values) column.resize(std::size_t(rows));
    part.kinds.resize(std::size_t(rows));
    if (rows == 0) {
        for (auto& column : part.values) column.shrink_to_fit();
        part.kinds.shrink_to_fit();
    }
    if (p == 0) {
        m_seconds.resize(std::size_t(rows));
        m_runningMax.resize(std::size_t(rows));
        if (rows == 0) {
            m_seconds.shrink_to_fit();
            m_runningMax.shrink_to_fit();
            m_suffixMin.clear();
            m_suffixMin.shrink_to_fit();
        }
        m_suffixDirty = true;
    }
}

void RowValueStore::changed(int p, int firstRow, int lastRow)
{
    Part& part = m_parts[p];
    lastRow = std::min(lastRow, part.parsed);
    if (firstRow > lastRow) return;
    std::vector<std::int64_t> before;
    if (p == 0) before.assign(m_seconds.begin() + (firstRow - 1), m_seconds.begin() + lastRow);
    for (int r = firstRow; r <= lastRow; ++r) parseRow(p, r);
    if (p == 0 && !std::equal(before.begin(), before.end(), m_seconds.begin() + (firstRow - 1))) {
        rebuildRunning(firstRow);
        m_suffixDirty = true;
    }
}

void RowValueStore::parseRow(int p, int row) const
{
    Part& part = m_parts[p];
    QByteArrayView* const cells = part.cells;
    const int n = part.table->RawCells(row, cells, 14);
    std::uint8_t kinds = 0;
    for (int i = 0; i < kHeldCells; ++i) {
        const int col = part.columns[std::size_t(i)];
        double v = 0;
        const Kind k = col <= n ? parseCell(cells[col - 1], v) : kBad;
        part.values[i][std::size_t(row - 1)] = k == kBad ? 0.0 : v;
        kinds |= std::uint8_t(k << (2 * i));
    }
    part.kinds[std::size_t(row - 1)] = kinds;
    if (p == 0) {
        std::int64_t days = 0, secs = 0;
        // A recording has 86,400 rows per date: convert each date text once.
        bool dateOk = false;
        if (n >= 1 && cells[0] == QByteArrayView(m_lastDate)) {
            dateOk = m_lastDateOk;
            days = m_lastDays;
        } else if (n >= 1) {
            dateOk = parseDate(cells[0], days);
            m_lastDate = cells[0].toByteArray();
            m_lastDateOk = dateOk;
            m_lastDays = days;
        }
        const bool ok = n >= 2 && dateOk && parseTime(cells[1], secs);
        m_seconds[std::size_t(row - 1)] = ok ? days * 86400 + secs : kNoTime;
    }
}

void RowValueStore::syncPart(int p) const
{
    Part& part = m_parts[p];
    const int rows = part.table->RowCount();
    if (part.parsed >= rows) return;
    const int from = part.parsed;
    for (auto& column : part.values) column.resize(std::size_t(rows));
    part.kinds.resize(std::size_t(rows));
    if (p == 0) {
        m_seconds.resize(std::size_t(rows));
        m_runningMax.resize(std::size_t(rows));
    }
    for (int r = from + 1; r <= rows; ++r) parseRow(p, r);
    part.parsed = rows;
    if (p == 0) {
        rebuildRunning(from + 1);
        m_suffixDirty = true;
    }
}

void RowValueStore::Sync() const
{
    // After a long file has been read the three tables convert side by side: each part
    // writes only its own columns, and the tables are only read meanwhile. A few new rows
    // of a recording are not worth a thread.
    constexpr int kParallelRows = 20000;
    int pending = 0;
    for (int p = 0; p < 3; ++p) pending += std::max(0, m_parts[p].table->RowCount() - m_parts[p].parsed);
    if (pending < kParallelRows) {
        for (int p = 0; p < 3; ++p) syncPart(p);
        return;
    }
    auto second = std::async(std::launch::async, [this] { syncPart(1); });
    auto third = std::async(std::launch::async, [this] { syncPart(2); });
    // Waits for both before anything is rethrown, so no thread outlives this call.
    std::exception_ptr failed;
    try {
        syncPart(0);
    } catch (...) {
        failed = std::current_exception();
    }
    for (auto* f : {&second, &third}) {
        try {
            f->get();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

void RowValueStore::rebuildRunning(int fromRow) const
{
    std::int64_t m = fromRow > 1 ? m_runningMax[std::size_t(fromRow - 2)] : kNoTime;
    for (std::size_t i = std::size_t(fromRow - 1); i < m_seconds.size(); ++i) {
        m = std::max(m, m_seconds[i]);
        m_runningMax[i] = m;
    }
}

// Rebuilt in one pass when asked for after a change, not kept up per appended row: a clock
// set back would otherwise cost a walk back over every later row for each new row.
void RowValueStore::rebuildSuffix() const
{
    if (!m_suffixDirty) return;
    m_suffixMin.resize(m_seconds.size());
    std::int64_t m = kLate;
    for (std::size_t i = m_seconds.size(); i-- > 0;) {
        const std::int64_t t = m_seconds[i] == kNoTime ? kLate : m_seconds[i];
        m = std::min(m, t);
        m_suffixMin[i] = m;
    }
    m_suffixDirty = false;
}

int RowValueStore::RowCount() const
{
    Sync();
    return m_parts[0].parsed;
}

std::int64_t RowValueStore::Seconds(int row) const
{
    Sync();
    if (row < 1 || row > int(m_seconds.size())) return kNoTime;
    return m_seconds[std::size_t(row - 1)];
}

bool RowValueStore::RowDateTime(int row, TDateTime& out) const
{
    const std::int64_t s = Seconds(row);
    if (s == kNoTime) return false;
    out = FromSeconds(s);
    return true;
}

bool RowValueStore::Value(int row, RowCell c, double& out, QChar sep) const
{
    Sync();
    return ValueAt(row, c, out, sep);
}

bool RowValueStore::ValueAt(int row, RowCell c, double& out, QChar sep) const
{
    if (sep != QLatin1Char(',') && sep != QLatin1Char('.')) {
        const Part& part = m_parts[CellTable(c)];
        if (row < 1 || row > part.parsed) return false;
        return TryStrToFloat(part.table->Cell(CellColumn(c), row), out, sep);
    }
    return heldValue(row, c, acceptedKinds(sep), out);
}

bool RowValueStore::heldValue(int row, RowCell c, unsigned accepted, double& out) const
{
    const Column col = ColumnOf(c);
    if (!col.Converts(row, accepted)) return false;
    out = col.values[row - 1];
    return true;
}

RowValueStore::Column RowValueStore::ColumnOf(RowCell c) const
{
    const Part& part = m_parts[CellTable(c)];
    const int i = heldIndex(c);
    return {part.values[i].data(), part.kinds.data(), 2 * i, part.parsed};
}

bool RowValueStore::Value(int row, RowCell c, double& out) const
{
    Sync();
    return heldValue(row, c, NumberKinds(), out);
}

int RowValueStore::FirstRowNotBefore(std::int64_t seconds) const
{
    Sync();
    // The running maximum first reaches `seconds` at the first row that does.
    const auto it = std::lower_bound(m_runningMax.begin(), m_runningMax.end(), seconds);
    return int(it - m_runningMax.begin()) + 1;
}

std::pair<int, int> RowValueStore::WindowRows(std::int64_t low, std::int64_t high) const
{
    const int first = FirstRowNotBefore(low);
    rebuildSuffix();
    // Past the last row whose suffix minimum is within `high`, every time is later.
    const auto it = std::upper_bound(m_suffixMin.begin(), m_suffixMin.end(), high);
    const int last = int(it - m_suffixMin.begin());
    return {first, last};
}

bool RowValueStore::TimeSpan(std::int64_t& earliest, std::int64_t& latest) const
{
    Sync();
    if (m_runningMax.empty() || m_runningMax.back() == kNoTime) return false;
    rebuildSuffix();
    earliest = m_suffixMin.front();
    latest = m_runningMax.back();
    return true;
}

std::int64_t RowValueStore::ToSeconds(TDateTime t)
{
    const long long ms = std::llround(t * 86400000.0);
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

TDateTime RowValueStore::FromSeconds(std::int64_t s)
{
    const std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    const std::int64_t sod = s - days * 86400;
    // The sum a conversion of the Date cell plus one of the Time cell gives.
    return double(days) + (double(sod) * 1000.0) / 86400000.0;
}

std::size_t RowValueStore::MemoryBytes() const
{
    std::size_t b = 0;
    for (const Part& p : m_parts) {
        for (const auto& column : p.values) b += column.capacity() * sizeof(double);
        b += p.kinds.capacity();
    }
    b += (m_seconds.capacity() + m_runningMax.capacity() + m_suffixMin.capacity()) * sizeof(std::int64_t);
    return b;
}

} // namespace kvr
