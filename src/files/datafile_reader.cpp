#include "datafile_reader.h"

#include "csvreader.h"
#include "core/cp1252.h"
#include "core/runtime.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// The first lines of the file as text. A line ends at CR LF, LF or a lone CR, as a text
// file reader takes them.
QStringList headerLines(QByteArrayView bytes, int maxLines)
{
    QStringList out;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end && out.size() < maxLines) {
        const char* e = p;
        while (e < end && *e != '\r' && *e != '\n') ++e;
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

struct Refused : std::exception {
    QString why;
    explicit Refused(QString w) : why(std::move(w)) {}
};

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
            if (!channelCount(value, n))
                throw Refused(QStringLiteral("\"%1\" is not a channel count from 1 to 4 (line %2).")
                                  .arg(value.trimmed())
                                  .arg(i + 1));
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
class CellText {
public:
    QByteArrayView utf8(QByteArrayView raw, QByteArray& store)
    {
        for (char c : raw)
            if (uchar(c) >= 0x80) {
                store = FromCp1252(raw).toUtf8();
                return store;
            }
        return raw;
    }
};

bool emptyOrDash(QByteArrayView v)
{
    return v.isEmpty() || (v.size() == 1 && v[0] == '-');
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

void readSampleTable(TCSVReader& csv, DataFileLoad& r, const DataFileOptions& options)
{
    Device& KVR = r.KVR;
    const Sensor* sensors[2] = {&KVR.Sensor1, &KVR.Sensor2};
    int N[2], K[2];
    for (int s = 0; s < 2; ++s) {
        N[s] = sensors[s]->NumberOfChannels;
        K[s] = sensors[s]->connected && N[s] > 1 ? N[s] + 1 : 1;
        r.K[std::size_t(s)] = K[s];
    }
    r.CH1_TEMP_COLUMN = 3 + 2 * K[0] + 2 * K[1];
    r.CH2_TEMP_COLUMN = r.CH1_TEMP_COLUMN + 1;

    TextTable& RL = *r.RL;
    TextTable* multi[2] = {r.MultiRL1.get(), r.MultiRL2.get()};
    RL.SetColCount(8);
    RL.SetColumnName(1, QStringLiteral("Date"));
    RL.SetColumnName(2, QStringLiteral("Time"));
    RL.SetColumnName(3, KVR.Sensor1.SensorTyp[0]);
    RL.SetColumnName(4, KVR.Sensor2.SensorTyp[0]);
    for (int s = 0; s < 2; ++s) nameSensorTable(*multi[s], *sensors[s], false);

    // Line ends may be CR LF or LF, or both in one file: the line ends at LF, and a CR left
    // at the end of its last column is dropped.
    csv.SetEOLChar('\n');
    csv.SetEOLLength(1);

    // Row cells, reused from row to row; views point into the reader's buffer or into store.
    std::vector<QByteArrayView> rl(8), m[2];
    std::vector<QByteArray> rlStore(8), mStore[2];
    for (int s = 0; s < 2; ++s) {
        m[s].resize(std::size_t(3 * N[s] + 2));
        mStore[s].resize(m[s].size());
    }
    std::vector<QByteArray> scratch(64);
    CellText text;
    static const QByteArrayView kZero("0");

    bool searching = true;
    csv.First();
    while (!csv.Eof()) {
        const int count = csv.ColumnCount();
        if ((int)scratch.size() < count) scratch.resize(std::size_t(count));
        auto column = [&](int i) -> QByteArrayView {
            if (i >= count) return {};
            QByteArrayView v = csv.ColumnView(i, scratch[std::size_t(i)]);
            if (i == count - 1 && v.endsWith('\r')) v.chop(1);
            return v;
        };
        if (searching) {
            if (column(1) == QByteArrayView(kDateTitle)) {
                searching = false;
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
            }
            csv.Next();
            continue;
        }
        if (!column(0).isEmpty() || column(1) == QByteArrayView(kDateTitle) || count < 3) {
            csv.Next();
            continue;
        }

        bool empty = true;
        auto cell = [&](int i, QByteArray& store) {
            const QByteArrayView v = text.utf8(column(i), store);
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
            for (int j = 0; j < K[s]; ++j, ++col) {
                if (j == K[s] - 1) {
                    rl[std::size_t(2 + s + 2 * dose)] = cell(col, rlStore[std::size_t(2 + s + 2 * dose)]);
                } else {
                    const std::size_t c = std::size_t(3 * (j + 1) + dose - 1);
                    m[s][c] = cell(col, mStore[s][c]);
                }
            }
        }
        rl[6] = cell(r.CH1_TEMP_COLUMN, rlStore[6]);
        rl[7] = cell(r.CH2_TEMP_COLUMN, rlStore[7]);

        // Only a row that is empty in all three tables is left out, so that row r is the
        // same sample in each of them.
        if (!empty) {
            if (rl[0].isEmpty() || rl[1].isEmpty()) rl[0] = rl[1] = QByteArrayView();
            for (QByteArrayView& v : rl)
                if (emptyOrDash(v)) v = kZero;
            RL.AppendRowUtf8(rl.data(), int(rl.size()));
            for (int s = 0; s < 2; ++s) {
                // A one-channel head's table is not shown and keeps date and time as read.
                if (N[s] > 1)
                    for (QByteArrayView& v : m[s])
                        if (emptyOrDash(v)) v = kZero;
                multi[s]->AppendRowUtf8(m[s].data(), int(m[s].size()));
            }
        }
        csv.Next();
    }
}

// Both passes over a file's text; withReader constructs the table pass's reader over the same
// bytes and hands it to the function it is given.
template <class WithReader>
DataFileLoad readAll(QByteArrayView text, const Device& current, const DataFileOptions& options,
                     WithReader withReader)
{
    DataFileLoad r;
    r.KVR = current;
    r.RL = std::make_unique<TextTable>();
    r.MultiRL1 = std::make_unique<TextTable>();
    r.MultiRL2 = std::make_unique<TextTable>();
    try {
        readHeaderBlock(headerLines(text, kHeaderLines), r);
        withReader([&](TCSVReader& csv) { readSampleTable(csv, r, options); });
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

DataFileLoad LoadDataFile(const QString& path, const Device& current, const DataFileOptions& options)
{
    QFile f(path);
    auto refused = [&](const QString& why) {
        DataFileLoad r;
        r.KVR = current;
        r.Error = why;
        return r;
    };
    if (!f.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("The file cannot be opened: %1").arg(f.errorString()));
    const qint64 size = f.size();
    if (size >= kMaxDataFileSize) return refused(QStringLiteral("The file is too large (2 GiB or more)."));

    // A private mapping lends the page cache's copy of the file instead of a second one in
    // fresh memory, which for a large recording is most of the cost of reading it. The
    // reader's two sentinel bytes must fall inside the last mapped page: past it lies no
    // file, and touching it would fault.
    const qint64 page = sysconf(_SC_PAGESIZE);
    if (size > 0 && page > 2 && size % page != 0 && size % page <= page - 2) {
        void* map = mmap(nullptr, std::size_t(size) + 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE,
                         f.handle(), 0);
        if (map != MAP_FAILED) {
            struct Unmap {
                void* p;
                std::size_t n;
                ~Unmap() { munmap(p, n); }
            } unmap{map, std::size_t(size) + 2};
            char* data = static_cast<char*>(map);
            return readAll(QByteArrayView(data, size), current, options, [&](auto&& use) {
                TCSVReader csv(data, size, ';');
                use(csv);
            });
        }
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
