#include "entries.h"

#include "core/records.h"
#include "files/csvreader.h"
#include "files/datafile_reader.h"

#include <QByteArray>
#include <cstdlib>
#include <stdexcept>

namespace kvr::fuzz {

void DelimitedText(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return;
    const std::uint8_t mode = data[0];
    static const char kDelimiters[] = {';', ',', '\t', '"'};
    const char delimiter = kDelimiters[mode & 3];
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TCSVReader reader(bytes, delimiter);
    // Files written on Linux end their lines in LF alone.
    if (mode & 4) {
        reader.SetEOLChar('\n');
        reader.SetEOLLength(1);
    }
    reader.First();
    QByteArray scratch;
    std::size_t lines = 0;
    while (!reader.Eof()) {
        for (int i = 0; i <= reader.ColumnCount(); ++i) {
            const QByteArray copy = reader.Columns(i);
            const QByteArrayView view = reader.ColumnView(i, scratch);
            // Both ways of asking give the same text.
            if (QByteArrayView(copy) != view) std::abort();
        }
        reader.Next();
        // Every line consumes at least one byte.
        if (++lines > size + 1) std::abort();
    }
    try {
        reader.Next();
        std::abort(); // reading past the end must be refused
    } catch (const std::runtime_error&) {
    }
}

void DataFileParse(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Device current;
    ResetSensorRecords(current);
    DataFileOptions options;
    options.AddChannelsChecked = size > 0 && (data[0] & 1);
    const DataFileLoad load = ReadDataFile(bytes, current, options);
    if (load.Ok && (!load.RL || !load.MultiRL1 || !load.MultiRL2)) std::abort();
    if (!load.Ok && load.Error.isEmpty()) std::abort();
}

} // namespace kvr::fuzz
