#pragma once
// A table of texts with named columns: the store of a recording. Rows are kept packed in
// chunks (one run of UTF-8 bytes per row, led by the length of each cell) rather than one
// string object per cell, so a day-long recording stays small. Chunks start small and double
// up to 2 MiB, so a table of a few rows costs a few KiB. A cell may hold any
// character: its end is a stored length, never a separator byte. Rows and columns count from
// 1 in the API the program uses; the Qt model side counts from 0.
#include "hugepages.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

namespace kvr {

class TextTable : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxColumnName = 50;

    explicit TextTable(QObject* parent = nullptr);

    int ColCount() const { return int(m_names.size()); }
    int RowCount() const { return int(m_rows.size()); }
    // Sets the number of columns; new columns get empty names, cells keep their text.
    void SetColCount(int n);
    QString ColumnName(int col) const;                // 1-based
    void SetColumnName(int col, const QString& name); // cut to 50 characters
    // Appends a row; missing cells are empty, extra cells are dropped. Returns its 1-based index.
    int AddRow(const QStringList& cells);
    QString Cell(int col, int row) const; // 1-based, "" outside
    void SetCell(int col, int row, const QString& text);
    QStringList Row(int row) const; // 1-based
    // The stored UTF-8 bytes of up to max cells of a row, without a copy, for readers that
    // parse whole columns and must not pay for a QString per cell. Returns the number of
    // cells given (0 outside the table). Valid until the table next changes.
    int RawCells(int row, QByteArrayView* cells, int max) const;
    // Appends a row given as UTF-8 cells without telling attached views, for filling a table
    // that no view shows yet (a file being read); hand it over with Assign. Missing cells are
    // empty, extra cells are dropped.
    void AppendRowUtf8(const QByteArrayView* cells, int count);
    // Appends the other table's rows after this one's without copying their bytes, for tables
    // filled side by side from parts of one file; the other is left without rows. Columns are
    // not compared: both are meant to have the same. Tells attached views nothing.
    void TakeRows(TextTable& other);
    // Room for that many rows in all, so a table filled row by row is not moved as it grows.
    void ReserveRows(int rows);
    // Takes the other table's column names and rows in one model reset; the other is left
    // empty. A million rows change hands without a copy.
    void Assign(TextTable& other);
    void Clear();    // rows only
    void ClearAll(); // rows and columns
    std::size_t MemoryBytes() const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    struct RowRef {
        std::uint32_t chunk;
        std::uint32_t offset;
    };
    struct FreeChunk {
        std::size_t size = 0;
        void operator()(char* p) const;
    };
    struct Chunk {
        std::unique_ptr<char, FreeChunk> bytes;
        std::uint32_t size = 0;
    };
    void storeRow(const QStringList& cells, RowRef& ref);
    void storeRowUtf8(const QByteArrayView* cells, int count, RowRef& ref);
    char* reserve(std::uint32_t need, RowRef& ref);
    QStringList loadRow(const RowRef& ref) const;

    QStringList m_names;
    std::vector<RowRef, HugePageAllocator<RowRef>> m_rows;
    std::vector<Chunk> m_chunks;
    std::uint32_t m_used = 0; // bytes used in the last chunk
    mutable int m_cacheRow = -1;
    mutable QStringList m_cache;
};

} // namespace kvr
