/*
 * Keeps a recording's rows as packed byte runs in a list of growing chunks. storeRow and
 * storeRowUtf8 encode a row (cell count, a varint length per cell, then the UTF-8 bytes) into
 * space handed out by reserve. loadRow and RawCells walk that encoding back. Row keeps the last
 * decoded row in a mutable one-row cache, and every change to the rows resets it. Assign and
 * TakeRows move whole chunks between tables instead of copying rows, and the Qt model methods
 * shift the 0-based model indexes onto the 1-based API.
 */
#include "texttable.h"

#include "hugepages.h"

#include <QVarLengthArray>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kvr {

// The first chunk is 4 KiB; each later chunk doubles the last one, up to kChunk.
static constexpr std::uint32_t kFirstChunk = 4u << 10;
static constexpr std::uint32_t kChunk = std::uint32_t(kHugePage);

// Lengths are stored as base-128 varints: a cell under 128 bytes costs one byte of
// bookkeeping, the same as a separator would, without giving any byte a special meaning.
static int varintSize(std::uint32_t v)
{
    // One byte per 7 bits of value: 127 needs 1 byte, 300 needs 2.
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

static char* putVarint(char* p, std::uint32_t v)
{
    // Low 7 bits go first, and a set high bit means another byte follows, so 300 is written as
    // 0xAC 0x02.
    while (v >= 0x80) {
        *p++ = char(v | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

static const char* getVarint(const char* p, std::uint32_t& v)
{
    v = 0;
    // Reads until a byte without the high bit, so it depends on the bytes having been written by
    // putVarint.
    for (int shift = 0;; shift += 7) {
        const auto b = std::uint8_t(*p++);
        v |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return p;
    }
}

TextTable::TextTable(QObject* parent) : QAbstractTableModel(parent) {}

void TextTable::SetColCount(int n)
{
    if (n < 0) n = 0;
    // An unchanged count returns without a model reset.
    if (n == ColCount()) return;
    beginResetModel();
    while (m_names.size() < n) m_names.append(QString());
    while (m_names.size() > n) m_names.removeLast();
    // Stored rows keep the cell count they were written with; Cell returns "" for a column past
    // that count.
    m_cacheRow = -1;
    endResetModel();
}

QString TextTable::ColumnName(int col) const
{
    return col >= 1 && col <= ColCount() ? m_names[col - 1] : QString();
}

void TextTable::SetColumnName(int col, const QString& name)
{
    if (col < 1 || col > ColCount()) return;
    m_names[col - 1] = name.left(kMaxColumnName);
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

void TextTable::FreeChunk::operator()(char* p) const
{
    FreeLarge(p, size);
}

char* TextTable::reserve(std::uint32_t need, RowRef& ref)
{
    // The unused tail of the old last chunk is left empty for good; rows never span two chunks.
    if (m_chunks.empty() || m_used + need > m_chunks.back().size) {
        // For example, after an 8192-byte chunk the next one is 16384 bytes; a row bigger than
        // kChunk gets a chunk of its own size.
        const std::uint32_t last = m_chunks.empty() ? 0 : m_chunks.back().size;
        // From 2 MiB on, whole huge pages: a large table is then filled with a fault per 2 MiB.
        std::uint32_t size = std::max(std::clamp(2 * last, kFirstChunk, kChunk), need);
        // Rounds up to a whole multiple of kHugePage.
        if (size >= kChunk) size = std::uint32_t((std::size_t(size) + kHugePage - 1) / kHugePage * kHugePage);
        char* bytes = static_cast<char*>(AllocateLarge(size));
        m_chunks.push_back(Chunk{std::unique_ptr<char, FreeChunk>(bytes, FreeChunk{size}), size});
        m_used = 0;
    }
    // A row is found by chunk index and offset rather than by pointer, so growing m_chunks never
    // invalidates stored rows.
    ref.chunk = std::uint32_t(m_chunks.size() - 1);
    ref.offset = m_used;
    char* p = m_chunks.back().bytes.get() + m_used;
    m_used += need;
    return p;
}

// Cells are mostly a few bytes long: a call into the library's copy for each costs more than
// the copy. Overlapping fixed-size moves cover every length up to 16 without reading past it.
static inline void copyCell(char* to, const char* from, std::size_t n)
{
    // For n = 11 the two 8-byte moves cover bytes 0..7 and 3..10; the overlap is written twice
    // with the same bytes.
    if (n >= 8 && n <= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
        if (n > 0) to[0] = from[0];
        if (n > 1) to[1] = from[1];
        if (n > 2) to[2] = from[2];
    } else {
        std::memcpy(to, from, n);
    }
}

// A row is the cell count, each cell's length, then the cells' bytes back to back.
void TextTable::storeRowUtf8(const QByteArrayView* cells, int count, RowRef& ref)
{
    const int n = ColCount();
    const int given = std::min(n, count);
    // Every length under 128, as in the rows of a recording: one byte each.
    std::uint32_t need = std::uint32_t(varintSize(std::uint32_t(n)));
    bool allShort = true;
    for (int i = 0; i < given; ++i) {
        const auto len = std::uint32_t(cells[i].size());
        allShort = allShort && len < 0x80;
        need += std::uint32_t(varintSize(len)) + len;
    }
    need += std::uint32_t(n - given);
    char* p = reserve(need, ref);
    p = putVarint(p, std::uint32_t(n));
    // Under 128, a plain byte is the same as its varint, so the loop skips putVarint.
    if (allShort) {
        for (int i = 0; i < given; ++i) *p++ = char(cells[i].size());
    } else {
        for (int i = 0; i < given; ++i) p = putVarint(p, std::uint32_t(cells[i].size()));
    }
    // Missing cells are stored as zero lengths, so every newly stored row holds exactly ColCount
    // cells.
    for (int i = given; i < n; ++i) *p++ = 0;
    for (int i = 0; i < given; ++i) {
        copyCell(p, cells[i].data(), std::size_t(cells[i].size()));
        p += cells[i].size();
    }
}

void TextTable::storeRow(const QStringList& cells, RowRef& ref)
{
    const int count = int(std::min<qsizetype>(cells.size(), ColCount()));
    // utf8 keeps the encoded bytes alive while views points into them; up to 32 cells need no heap
    // allocation.
    QVarLengthArray<QByteArray, 32> utf8(count);
    QVarLengthArray<QByteArrayView, 32> views(count);
    for (int i = 0; i < count; ++i) {
        utf8[i] = cells[i].toUtf8();
        views[i] = utf8[i];
    }
    storeRowUtf8(views.data(), count, ref);
}

// Decodes every cell of the row into a QString.
QStringList TextTable::loadRow(const RowRef& ref) const
{
    const char* p = m_chunks[ref.chunk].bytes.get() + ref.offset;
    std::uint32_t n;
    p = getVarint(p, n);
    std::vector<std::uint32_t> lens(n);
    for (std::uint32_t i = 0; i < n; ++i) p = getVarint(p, lens[i]);
    QStringList out;
    out.reserve(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        out.append(QString::fromUtf8(p, qsizetype(lens[i])));
        p += lens[i];
    }
    return out;
}

int TextTable::RawCells(int row, QByteArrayView* cells, int max) const
{
    if (row < 1 || row > RowCount() || max <= 0) return 0;
    const RowRef& ref = m_rows[std::size_t(row - 1)];
    const char* p = m_chunks[ref.chunk].bytes.get() + ref.offset;
    std::uint32_t n;
    p = getVarint(p, n);
    QVarLengthArray<std::uint32_t, 32> lens;
    lens.resize(qsizetype(n));
    for (std::uint32_t i = 0; i < n; ++i) p = getVarint(p, lens[qsizetype(i)]);
    // The row may hold more cells than max; only the first max are given.
    const int given = std::min(int(n), max);
    for (int i = 0; i < given; ++i) {
        // The views point straight into chunk memory.
        cells[i] = QByteArrayView(p, qsizetype(lens[i]));
        p += lens[i];
    }
    return given;
}

void TextTable::AppendRowUtf8(const QByteArrayView* cells, int count)
{
    // No beginInsertRows here: attached views learn of the rows only through a later reset such as
    // Assign.
    RowRef ref{};
    storeRowUtf8(cells, count, ref);
    m_rows.push_back(ref);
}

void TextTable::TakeRows(TextTable& other)
{
    if (&other == this) return;
    // The other table's chunk indexes are shifted by this table's chunk count.
    const auto base = std::uint32_t(m_chunks.size());
    if (!other.m_rows.empty()) {
        m_rows.reserve(m_rows.size() + other.m_rows.size());
        for (const RowRef& r : other.m_rows) m_rows.push_back(RowRef{r.chunk + base, r.offset});
        // The other's last chunk, partly filled, becomes the one new rows go on filling.
        for (Chunk& c : other.m_chunks) m_chunks.push_back(std::move(c));
        // Whatever space was left in this table's own last chunk is abandoned.
        m_used = other.m_used;
    }
    other.m_rows.clear();
    other.m_chunks.clear();
    other.m_used = 0;
    other.m_cacheRow = -1;
}

void TextTable::ReserveRows(int rows)
{
    if (rows > 0) m_rows.reserve(std::size_t(rows));
}

void TextTable::Assign(TextTable& other)
{
    if (&other == this) return;
    beginResetModel();
    // Both tables go through a model reset, so views attached to either stay consistent.
    m_names = std::move(other.m_names);
    m_rows = std::move(other.m_rows);
    m_chunks = std::move(other.m_chunks);
    m_used = other.m_used;
    m_cacheRow = -1;
    endResetModel();
    other.beginResetModel();
    other.m_names.clear();
    other.m_rows.clear();
    other.m_chunks.clear();
    other.m_used = 0;
    other.m_cacheRow = -1;
    other.endResetModel();
}

int TextTable::AddRow(const QStringList& cells)
{
    QStringList c = cells.mid(0, ColCount());
    while (c.size() < ColCount()) c.append(QString());
    const int r = RowCount();
    beginInsertRows({}, r, r);
    RowRef ref{};
    storeRow(c, ref);
    m_rows.push_back(ref);
    endInsertRows();
    // The index Qt received was 0-based; the caller gets the 1-based row.
    return r + 1;
}

QStringList TextTable::Row(int row) const
{
    if (row < 1 || row > RowCount()) return {};
    // The single-row cache means the views reading every column of one row decode it only once.
    if (m_cacheRow != row) {
        m_cache = loadRow(m_rows[row - 1]);
        m_cacheRow = row;
    }
    return m_cache;
}

QString TextTable::Cell(int col, int row) const
{
    if (row < 1 || row > RowCount() || col < 1) return {};
    const QStringList r = Row(row);
    return col <= r.size() ? r[col - 1] : QString();
}

void TextTable::SetCell(int col, int row, const QString& text)
{
    if (row < 1 || row > RowCount() || col < 1 || col > ColCount()) return;
    QStringList r = Row(row);
    while (r.size() < ColCount()) r.append(QString());
    r[col - 1] = text;
    // Rows are append-only in the chunks: the new version goes to the end; the old bytes
    // are left behind, which costs little since cells are rarely rewritten.
    storeRow(r, m_rows[row - 1]);
    // The cached copy still holds the old text.
    m_cacheRow = -1;
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i);
}

void TextTable::Clear()
{
    beginResetModel();
    m_rows.clear();
    // shrink_to_fit also gives back the RowRef memory; the chunks are freed through FreeChunk.
    m_rows.shrink_to_fit();
    m_chunks.clear();
    m_used = 0;
    m_cacheRow = -1;
    endResetModel();
}

void TextTable::ClearAll()
{
    Clear();
    SetColCount(0);
}

std::size_t TextTable::MemoryBytes() const
{
    // Counts whole chunks, including unused tails and the bytes of rewritten rows, but not column
    // names or the cache.
    std::size_t b = m_rows.capacity() * sizeof(RowRef);
    for (const Chunk& c : m_chunks) b += c.size;
    return b;
}

int TextTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}
int TextTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount();
}

QVariant TextTable::data(const QModelIndex& index, int role) const
{
    // Only the display and edit roles carry text.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return Cell(index.column() + 1, index.row() + 1);
}

QVariant TextTable::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return ColumnName(section + 1);
    // The vertical header shows 1-based row numbers.
    return section + 1;
}

} // namespace kvr
