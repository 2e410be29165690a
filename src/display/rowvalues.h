#pragma once
// The parsed values of the three result tables: each sum-table row's date-time in whole
// seconds, and the numbers of the cells that the window dose, the redraw and the cursor
// read-out convert. Converting a million text cells on every zoom costs seconds; this store
// converts each cell once and answers in nanoseconds.
//
// The tables stay the one record of a recording: the store follows them through their model
// signals (rows appended, cells changed, tables cleared), so every writer of the tables -
// the recording path, the file reader, a test - keeps it current without knowing of it.
// Rows appended since the last question are converted when the next question comes.
//
// A cell's answer is exactly what converting its text with a given decimal separator gives:
// "1,5" is 1.5 under ',' and no number under '.', "15" is 15 under both, "-" is never a
// number. The separator is a parameter of these questions because the process-wide one
// changes while a recording is shown (data lines, files, the window dose). The dose, the
// redraw and the cursor ask without one instead: each cell is then read under the separator
// it carries, so that what they show of a file never depends on which separator happened
// to be in force, and a file that mixes both loses no value.
#include "core/hugepages.h"
#include "core/runtime.h"

#include <QByteArray>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kvr {

class TextTable;

// The cells the store holds for each row.
enum class RowCell : int {
    Sum1,  // sum table, column 3: sensor 1's value
    Sum2,  // column 4: sensor 2's value
    Temp1, // column 7: sensor 1's temperature
    Temp2, // column 8: sensor 2's temperature
    Channel1_1,
    Channel1_2,
    Channel1_3,
    Channel1_4, // sensor 1's table, column (k - 1) * 3 + 3
    Channel2_1,
    Channel2_2,
    Channel2_3,
    Channel2_4, // sensor 2's table, the same columns
};
// Channel k (1..4) of sensor 1 or 2.
RowCell ChannelCell(int sensor, int k);
// The table and column a cell comes from (0 = RL, 1 = MultiRL1, 2 = MultiRL2; column 1-based).
int CellTable(RowCell c);
int CellColumn(RowCell c);

class RowValueStore : public QObject {
public:
    // A row whose Date or Time cell does not convert has no time.
    static constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

    // The store must not outlive the tables.
    RowValueStore(const TextTable& RL, const TextTable& MultiRL1, const TextTable& MultiRL2,
                  QObject* parent = nullptr);

    // Converts the rows appended since the last question. Every question calls it; it is
    // public so that a caller can choose when the cost of a long load is paid.
    void Sync() const;

    // Rows of the sum table.
    int RowCount() const;

    // Seconds since 30 Dec 1899 of a sum-table row's Date ("dd.mm.yyyy") and Time
    // ("hh:nn:ss") cells; kNoTime when either does not convert or the row does not exist.
    std::int64_t Seconds(int row) const;
    // The same as a date-time, equal to converting the two cells and adding them.
    bool RowDateTime(int row, TDateTime& out) const;

    // The number in a cell of row `row` (1-based) of the cell's own table, converted with
    // `decimalSeparator`; false when the text does not convert or the row does not exist.
    bool Value(int row, RowCell c, double& out, QChar decimalSeparator) const;
    // Under the separator the cell's text carries (',' or '.'; a text with neither reads
    // the same under both); false when it converts under neither.
    bool Value(int row, RowCell c, double& out) const;

    // The same two questions without the check for new rows, for loops over many rows:
    // valid after Sync() (or any question above) until the tables next change.
    std::int64_t SecondsAt(int row) const
    {
        return row >= 1 && row <= int(m_seconds.size()) ? m_seconds[std::size_t(row - 1)] : kNoTime;
    }
    bool ValueAt(int row, RowCell c, double& out, QChar decimalSeparator) const;
    // Raw access for loops that sum several cells of a table in one pass; valid after Sync()
    // until the tables next change. Row r's value is values[r - 1]; it counts when bit
    // ((kinds[r - 1] >> shift) & 3) of NumberKinds() is set.
    struct Column {
        const double* values = nullptr;
        const std::uint8_t* kinds = nullptr;
        int shift = 0;
        int rows = 0;
        // Whether row r (1-based) holds a cell that converts under the kinds in `accepted`.
        bool Converts(int r, unsigned accepted) const
        {
            return r >= 1 && r <= rows && ((accepted >> ((kinds[r - 1] >> shift) & 3u)) & 1u);
        }
    };
    Column ColumnOf(RowCell c) const;
    // The kinds of every cell that converts under the separator it carries.
    static unsigned NumberKinds();

    // The first row, in table order, whose date-time is not earlier than `seconds`; the row
    // after the last when there is none. Rows without a time are passed over.
    int FirstRowNotBefore(std::int64_t seconds) const;
    // The rows first..last (1-based, first > last when empty) outside which no row has a
    // date-time within [low, high]. Rows inside may still lie outside it when the clock was
    // set back during the recording, so a caller tests each row's Seconds.
    std::pair<int, int> WindowRows(std::int64_t low, std::int64_t high) const;
    // The earliest and the latest row date-time in seconds, whatever the order of the rows
    // (a clock set back puts the earliest after the first); false when no row has a time.
    bool TimeSpan(std::int64_t& earliest, std::int64_t& latest) const;

    // A date-time as the window uses it: rounded to the millisecond, the milliseconds dropped.
    static std::int64_t ToSeconds(TDateTime t);
    static TDateTime FromSeconds(std::int64_t seconds);

    // Bytes held for the rows (the vectors' capacities).
    std::size_t MemoryBytes() const;

private:
    template <class T>
    using Vec = std::vector<T, HugePageAllocator<T>>;
    struct Part {
        const TextTable* table = nullptr;
        std::vector<int> columns; // the columns held, 1-based
        Vec<double> values[4];    // one column per held cell: a dose pass reads only its own
        Vec<std::uint8_t> kinds;  // two bits per held cell (see rowvalues.cpp)
        int parsed = 0;           // rows converted so far
        // The cells of the row being converted; kept here because clearing a fresh array for
        // every row of a million showed in the time of a load.
        QByteArrayView cells[14];
    };

    void watch(int part);
    void reset(int part);
    void truncate(int part, int rows);
    void changed(int part, int firstRow, int lastRow);
    void parseRow(int part, int row) const; // 1-based; the row's slot must exist
    void syncPart(int part) const;
    void rebuildRunning(int fromRow) const;
    void rebuildSuffix() const;

    static constexpr int kHeldCells = 4;
    static int heldIndex(RowCell c);
    // The kinds (two bits) under which a cell converts for a separator; 0 when only the
    // text can tell (a separator other than ',' and '.').
    static unsigned acceptedKinds(QChar sep);
    // The held value of cell c in row `row` when its kind is one of `accepted`.
    bool heldValue(int row, RowCell c, unsigned accepted, double& out) const;

    mutable Part m_parts[3];
    // Per sum-table row: its time, the largest time up to it, the smallest time from it on.
    mutable Vec<std::int64_t> m_seconds;
    mutable Vec<std::int64_t> m_runningMax;
    mutable Vec<std::int64_t> m_suffixMin;
    mutable bool m_suffixDirty = false;
    mutable QByteArray m_lastDate;
    mutable bool m_lastDateOk = false;
    mutable std::int64_t m_lastDays = 0;
};

} // namespace kvr
