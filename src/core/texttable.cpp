#include "texttable.h"

#include <cstring>

namespace kvr {

static constexpr std::uint32_t kChunk = 1u << 20;
static constexpr char kSep = TextTable::kCellSeparator;

TextTable::TextTable(QObject* parent) : QAbstractTableModel(parent) {}

void TextTable::SetColCount(int n)
{
    if (n < 0) n = 0;
    if (n == ColCount()) return;
    beginResetModel();
    while (m_names.size() < n) m_names.append(QString());
    while (m_names.size() > n) m_names.removeLast();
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

void TextTable::storeRow(const QStringList& cells, RowRef& ref)
{
    QByteArray joined;
    for (int i = 0; i < cells.size(); ++i) {
        if (i) joined += kSep;
        joined += cells[i].toUtf8();
    }
    const std::uint32_t need = std::uint32_t(joined.size()) + 4;
    if (m_chunks.empty() || m_used + need > kChunk) {
        const std::uint32_t size = std::max(kChunk, need);
        m_chunks.emplace_back(new char[size]);
        m_used = 0;
    }
    char* p = m_chunks.back().get() + m_used;
    const std::uint32_t len = std::uint32_t(joined.size());
    std::memcpy(p, &len, 4);
    std::memcpy(p + 4, joined.constData(), len);
    ref.chunk = std::uint32_t(m_chunks.size() - 1);
    ref.offset = m_used;
    m_used += need;
}

QStringList TextTable::loadRow(const RowRef& ref) const
{
    const char* p = m_chunks[ref.chunk].get() + ref.offset;
    std::uint32_t len;
    std::memcpy(&len, p, 4);
    const QByteArray joined = QByteArray::fromRawData(p + 4, int(len));
    QStringList out;
    for (const QByteArray& part : joined.split(kSep))
        out.append(QString::fromUtf8(part));
    if (len == 0) out = QStringList{QString()};
    return out;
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
    return r + 1;
}

QStringList TextTable::Row(int row) const
{
    if (row < 1 || row > RowCount()) return {};
    if (m_cacheRow != row) {
        m_cache = loadRow(m_rows[row - 1]);
        m_cacheRow = row;
    }
    return m_cache;
}

QByteArrayView TextTable::RawRow(int row) const
{
    if (row < 1 || row > RowCount()) return {};
    const RowRef& ref = m_rows[std::size_t(row - 1)];
    const char* p = m_chunks[ref.chunk].get() + ref.offset;
    std::uint32_t len;
    std::memcpy(&len, p, 4);
    return QByteArrayView(p + 4, qsizetype(len));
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
    m_cacheRow = -1;
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i);
}

void TextTable::Clear()
{
    beginResetModel();
    m_rows.clear();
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
    return m_chunks.size() * std::size_t(kChunk) + m_rows.capacity() * sizeof(RowRef);
}

int TextTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }
int TextTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount(); }

QVariant TextTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return Cell(index.column() + 1, index.row() + 1);
}

QVariant TextTable::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return ColumnName(section + 1);
    return section + 1;
}

} // namespace kvr
