#include "datafile_writer.h"

#include "core/cp1252.h"
#include "core/runtime.h"
#include "core/writefailure.h"

#include <QBuffer>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <memory>

namespace kvr {

namespace {

// Same clamp as the recording: the arrays hold four channels.
int channels(const SensorDescription& s)
{
    return std::clamp(s.NumberOfChannels, 1, 4);
}

// A head that gave rows to the series is told of as it was while it gave them, also once it
// is gone (its record reset by "not connected") or read afresh after the recording: the rows
// are its. Any other head as its record stands, with an info block only while it is connected.
struct DescribedHead {
    SensorDescription description;
    bool infoBlock = false;
};

DescribedHead describe(const Sensor& live, const std::optional<SensorDescription>* kept)
{
    if (kept && *kept) return {**kept, true};
    return {DescribeSensor(live), live.connected};
}

// Collects the file's bytes in a buffer of its own and hands them to the device a buffer at a
// time. The rows of a long recording go through here, so it adds bytes with no more than a
// bounds check and a copy.
class LineWriter {
public:
    explicit LineWriter(QIODevice& out) : m_out(out), m_buf(new char[kBufBytes]), m_end(m_buf.get()) {}

    void line(const QString& text)
    {
        const QByteArray bytes = ToCp1252(text);
        put(bytes.constData(), bytes.size());
        endLine();
    }
    // A stored cell, given as the table's UTF-8 bytes. The cells of a recording are plain
    // ASCII, which is the same in the file's code page: their bytes go straight in, with no
    // text object made for them. Any other cell is converted as a line's text is.
    void cell(QByteArrayView utf8)
    {
        const qsizetype n = utf8.size();
        if (n <= m_buf.get() + kBufBytes - m_end) {
            // Copied while checked: a cell is a few bytes, too few for a call to memcpy to pay.
            unsigned char high = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const char c = utf8[i];
                m_end[i] = c;
                high |= static_cast<unsigned char>(c);
            }
            if (high < 0x80) {
                m_end += n;
                return;
            }
        } else {
            unsigned char high = 0;
            for (const char c : utf8) high |= static_cast<unsigned char>(c);
            if (high < 0x80) {
                put(utf8.data(), n);
                return;
            }
        }
        const QByteArray bytes = ToCp1252(QString::fromUtf8(utf8));
        put(bytes.constData(), bytes.size());
    }
    void separator() { put(';'); }
    void endLine()
    {
        put('\r');
        put('\n');
    }
    bool flush()
    {
        write(m_buf.get(), m_end - m_buf.get());
        m_end = m_buf.get();
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    static constexpr qsizetype kBufBytes = 256 * 1024;

    void put(char c)
    {
        if (m_end == m_buf.get() + kBufBytes) flush();
        *m_end++ = c;
    }
    void put(const char* bytes, qsizetype n)
    {
        if (n > m_buf.get() + kBufBytes - m_end) {
            flush();
            // More than the buffer holds goes out as it is.
            if (n > kBufBytes) {
                write(bytes, n);
                return;
            }
        }
        std::memcpy(m_end, bytes, std::size_t(n));
        m_end += n;
    }
    void write(const char* bytes, qsizetype n)
    {
        if (m_ok && n > 0 && m_out.write(bytes, n) != n) m_ok = false;
    }

    QIODevice& m_out;
    std::unique_ptr<char[]> m_buf;
    char* m_end;
    bool m_ok = true;
};

void sensorBlock(LineWriter& w, const SensorDescription& s, int number)
{
    const int n = channels(s);
    const QString ch = QStringLiteral("CH") + IntToStr(number);
    w.line(QString());
    w.line(QLatin1Char('[') + ch + QStringLiteral(" Info]"));
    w.line(QStringLiteral("Sensor type;") + IntToStr(n) + QStringLiteral("fach, ") + s.SensorTyp[0]
           + QStringLiteral(", KVR-Digital Sensor"));
    w.line(QStringLiteral("Type;") + s.TypNumber[0]);
    w.line(QStringLiteral("Serial number;") + s.Serialnumber);
    w.line(QStringLiteral("Calibration date;") + s.CalibDate);
    w.line(QStringLiteral("Wavelength range;") + s.Wavelenght[0]);
    w.line(QStringLiteral("Measuring range;") + s.Messbereich[0]);
    if (n > 1) {
        w.line(QStringLiteral("Number of Channels; ") + IntToStr(n));
        for (int k = 1; k <= n; ++k) {
            w.line(QStringLiteral("-Channel ") + IntToStr(k) + QStringLiteral("-;") + s.SensorTyp[k]);
            w.line(QStringLiteral("Wavelength range;") + s.Wavelenght[k]);
            w.line(QStringLiteral("Measuring range;") + s.Messbereich[k]);
        }
    }
}

// Titles of one sensor's group: its channels, then the head; the head alone for one channel.
void titles(QString& out, const SensorDescription& s, const QString& prefix, bool dose)
{
    const int n = channels(s);
    const auto& unit = dose ? s.DosisEinheit : s.Einheit;
    if (n > 1)
        for (int k = 1; k <= n; ++k)
            out += prefix + s.SensorTyp[k] + QStringLiteral(" [") + unit[k] + QStringLiteral("];");
    out += prefix + s.SensorTyp[0] + QStringLiteral(" [") + unit[0] + QStringLiteral("];");
}

// The stored cells of one row, read in place; a cell outside the row reads as empty.
class RawRow {
public:
    // Room for the columns the file takes from a table: up to 3k+1 for four channels.
    static constexpr int kMaxCols = 16;

    void load(const TextTable& table, int row) { m_count = table.RawCells(row, m_cells, kMaxCols); }
    QByteArrayView operator[](int col) const // 1-based
    {
        return col >= 1 && col <= m_count ? m_cells[col - 1] : QByteArrayView();
    }

private:
    QByteArrayView m_cells[kMaxCols];
    int m_count = 0;
};

// Cells of one sensor's group: channel k from its channel table column 3k (+1 for the
// dose), then the head from the sum table.
void cells(LineWriter& w, const RawRow& channelRow, const RawRow& sumRow, int n, int channelOffset, int headCol)
{
    if (n > 1)
        for (int k = 1; k <= n; ++k) {
            w.cell(channelRow[3 * k + channelOffset]);
            w.separator();
        }
    w.cell(sumRow[headCol]);
    w.separator();
}

// Remembers the process-wide separators and puts them back whatever happens in between.
class SeparatorGuard {
public:
    SeparatorGuard() : m_decimal(FormatSettings().DecimalSeparator), m_list(FormatSettings().ListSeparator) {}
    ~SeparatorGuard()
    {
        FormatSettings().DecimalSeparator = m_decimal;
        FormatSettings().ListSeparator = m_list;
    }

private:
    QChar m_decimal, m_list;
};

} // namespace

QString DataFileTitle(const QString& typ)
{
    if (typ == QLatin1String("739099") || typ == QLatin1String("739000XC")) return QStringLiteral("KVR data file");
    if (typ == QLatin1String("739000XM")) return QStringLiteral("vantex data file");
    return QStringLiteral("KVR data file");
}

QString DataFileHost(const QString& typ)
{
    if (typ == QLatin1String("739099") || typ == QLatin1String("739000XC"))
        return QStringLiteral("www.example.net");
    if (typ == QLatin1String("739000XM")) return QStringLiteral("www.example.org");
    return QStringLiteral("www.example.com");
}

bool WriteDataFile(QIODevice& out, const QString& fileName, const DataFileSource& src)
{
    SeparatorGuard guard;
    LineWriter w(out);
    const Device& kvr = src.KVR;
    const DescribedHead h1 = describe(kvr.Sensor1, src.Heads ? &src.Heads->Sensor1 : nullptr);
    const DescribedHead h2 = describe(kvr.Sensor2, src.Heads ? &src.Heads->Sensor2 : nullptr);
    const SensorDescription& s1 = h1.description;
    const SensorDescription& s2 = h2.description;

    w.line(DataFileTitle(kvr.Typ));
    w.line(DataFileHost(kvr.Typ));
    w.line(QString());
    w.line(QStringLiteral("[KVR Info]"));
    w.line(kvr.TextZeile);
    w.line(QStringLiteral("Firmware;") + kvr.Firmware);
    w.line(QStringLiteral("Serial N.;") + kvr.Serialnumber);
    w.line(QStringLiteral("Type;") + kvr.Typ);
    w.line(QStringLiteral("Manu.Date;") + kvr.BuildDate);
    w.line(QString());
    w.line(QStringLiteral("[Measurement information]"));
    w.line(QStringLiteral("Measurement mode;Timing;"));
    w.line(QStringLiteral("time interval;1 s"));
    w.line(QStringLiteral("Averaging;") + src.Averaging);
    w.line(QStringLiteral("File name;") + fileName);

    FormatSettings().DecimalSeparator = kvr.ZSeparator;
    if (kvr.ZSeparator == QLatin1Char(','))
        w.line(QStringLiteral("Decimal separator;, [comma]"));
    else if (kvr.ZSeparator == QLatin1Char('.'))
        w.line(QStringLiteral("Decimal separator;. [dot]"));
    FormatSettings().ListSeparator = QLatin1Char(';');

    if (h1.infoBlock) sensorBlock(w, s1, 1);
    if (h2.infoBlock) sensorBlock(w, s2, 2);

    const TextTable& RL = src.RL;
    const int rows = RL.RowCount();
    w.line(QString());
    w.line(QString());
    w.line(QStringLiteral("***File open***;") + RL.Cell(1, 1) + QLatin1Char(';') + RL.Cell(2, 1));
    w.line(QString(33, QLatin1Char('*')) + QStringLiteral("Measurements ") + QString(33, QLatin1Char('*')));

    QString header = QStringLiteral(";Date [DD.MM.YYYY]; Time [HH:MM:SS];");
    titles(header, s1, QStringLiteral("CH1: "), false);
    titles(header, s2, QStringLiteral("CH2: "), false);
    titles(header, s1, QStringLiteral("Dose CH1: "), true);
    titles(header, s2, QStringLiteral("Dose CH2: "), true);
    header += QStringLiteral("Temp. CH1 [°C];Temp. CH2 [°C]");
    w.line(header);

    const int n1 = channels(s1);
    const int n2 = channels(s2);
    RawRow sum, m1, m2;
    for (int r = 1; r <= rows && w.ok(); ++r) {
        sum.load(RL, r);
        if (n1 > 1) m1.load(src.MultiRL1, r);
        if (n2 > 1) m2.load(src.MultiRL2, r);
        w.separator();
        w.cell(sum[1]);
        w.separator();
        w.cell(sum[2]);
        w.separator();
        cells(w, m1, sum, n1, 0, 3);
        cells(w, m2, sum, n2, 0, 4);
        cells(w, m1, sum, n1, 1, 5);
        cells(w, m2, sum, n2, 1, 6);
        w.cell(sum[7]);
        w.separator();
        w.cell(sum[8]);
        w.endLine();
    }

    w.line(QString());
    w.line(QStringLiteral("***File closed***;") + RL.Cell(1, rows) + QLatin1Char(';') + RL.Cell(2, rows));
    return w.flush();
}

QByteArray BuildDataFile(const QString& fileName, const DataFileSource& src)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    WriteDataFile(buf, fileName, src);
    return bytes;
}

bool SaveFile(const QString& Dateiname, const DataFileSource& src, QString* error)
{
    QSaveFile file(Dateiname);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // The last buffered part goes out only on flush; a failure there (a full disk, a size
    // limit) is not seen by commit(), which would put the cut-off file in place of the old one.
    if (!WriteDataFile(file, Dateiname, src) || !file.flush()) {
        if (error) *error = WriteFailureReason(file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kvr
