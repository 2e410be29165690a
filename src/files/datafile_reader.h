#pragma once
// Reading a data file back: the header block into the device and sensor records, the sample
// table into the three result tables. Everything is built into fresh objects, so a file that
// is refused half-way leaves the program's records and tables as they were; the window takes
// the result over only once the whole file has been read.
#include "core/records.h"
#include "core/texttable.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace kvr {

// The text helpers of the header block ("first" means the first occurrence).
QString DeleteToSemicolon(const QString& s);   // after the first ';', or all of s
QString DeleteToBlank(const QString& s);       // after the first blank, or all of s
QString DeleteToComma(const QString& s);       // after the first ',', or all of s
QString TextBeforeSemicolon(const QString& s); // before the first ';', or empty
QString TextBeforeComma(const QString& s);     // before the first ',', or empty
// Between the first '[' and the first ']'; before the first ']' when there is no '[';
// empty when there is no ']' or it comes before the '['.
QString TextInBrackets(const QString& s);

// Lines of the header block that are read into the records.
constexpr int kHeaderLines = 250;
// Files from this size on are refused before anything is read: the table pass holds the
// whole file in memory and counts it with 32-bit sizes.
constexpr qint64 kMaxDataFileSize = qint64(2) * 1024 * 1024 * 1024 - 2;
// The writer's header part is a few KiB and its longest line a file path; a file whose
// column header row does not begin within this many bytes, or that has a longer line, is
// no data file, and refusing it early keeps a huge or endless line from taking the memory
// and minutes it would otherwise.
constexpr qint64 kMaxHeaderBytes = qint64(1) << 20;
constexpr qint64 kMaxLineBytes = qint64(64) << 10;
// Memory a load needs per byte of the file: tables, the redraw's values and the charts
// (about four times the file for the writer's files, with room to spare).
constexpr qint64 kMemoryPerFileByte = 5;

// What a read file lost or may have lost without being refused, for the warning after Open.
struct DataFileNotes {
    // Lines after the column titles that hold a row's date and time in their places, with a
    // value after them, but whose first column is not empty (zero bytes or other text stand
    // before the date): the tables leave them out as they leave out any such line.
    long long LinesNotRead = 0;
    // The file's last line ends in neither LF nor CR, and stands where a row stands: the file
    // was cut, and its last row may be cut short. The row stays as it was read.
    bool LastRowUnended = false;
};

struct DataFileLoad {
    bool Ok = false;
    QString Error; // why the file was refused, for the message; empty when Ok

    Device KVR; // the records as the file leaves them
    // The process-wide decimal separator after the load: the one the file declares, if any.
    std::optional<QChar> DecimalSeparator;

    // The tables, ready to be handed to the window's tables (TextTable::Assign). Their
    // cells are cleaned already: "-" and empty are "0", and a row whose date or time is
    // empty has "0" in both. A row is left out only when it would be empty in all three.
    std::unique_ptr<TextTable> RL, MultiRL1, MultiRL2;
    bool HeaderFound = false; // the sample table's column header row was found
    int CH1_TEMP_COLUMN = 0, CH2_TEMP_COLUMN = 0;
    DataFileNotes Notes;
    std::array<int, 2> K{1, 1}; // column group width per sensor

    // What the window shows. Index 0 is sensor 1, index 1 sensor 2.
    std::array<std::optional<bool>, 2> ChannelTabs; // unset: tabs stay as they are
    std::array<int, 2> SetupChannels{0, 0};         // >1: show that many channel controls
    std::array<bool, 2> HideSumScale{false, false}; // Scale1Y, Scale2Y of the sum chart
    bool AddChannelsEnabled = false;                // meaningful when HeaderFound
    bool ShowAdChannelSheet = false;                // meaningful when HeaderFound
    std::array<bool, 2> LiveRowVisible{false, false};
    std::array<QString, 2> LiveLabel;
    std::array<bool, 2> SensorTableVisible{false, false}; // a sensor table is shown when N > 1
};

struct DataFileOptions {
    bool AddChannelsChecked = false; // the settings dialog's AddChannels tick
    // Bytes of memory the load may take; negative: what the system has available now.
    qint64 AvailableMemory = -1;
};

// The memory the system can give this process now (available memory, within the control
// group's limit); negative when it cannot be told.
qint64 AvailableMemoryBytes();

// Reads a whole data file held in bytes (Windows-1252). current is the device record before
// the load: fields the file does not name keep their values. Line ends may be CR LF, LF or
// a mix. Never throws; a refused file gives Ok false and an Error text.
DataFileLoad ReadDataFile(QByteArray bytes, const Device& current, const DataFileOptions& options);
// The same from a file on disk; refuses at once, before reading, what is not a regular file,
// and files that are 2 GiB or larger or larger than the memory they would need.
DataFileLoad LoadDataFile(const QString& path, const Device& current, const DataFileOptions& options);

} // namespace kvr
