#include "recording.h"

#include <QStringList>
#include <algorithm>

namespace kvr {

namespace {

const QString kHeaderMark = QStringLiteral("Sensor 1;Messwert");
// What the device writes in a data line in place of the name of a head that is not there.
const QString kAbsentHeadName = QStringLiteral("nC");

// Consumes a header line from the front, the way the device's header is meant to be read.
class HeaderCursor {
public:
    explicit HeaderCursor(QString text) : m_s(std::move(text)) {}

    // Drops everything up to and including the next ch; nothing when none follows.
    void movePast(QChar ch)
    {
        const qsizetype i = m_s.indexOf(ch, m_pos);
        if (i >= 0) m_pos = i + 1;
    }
    // Text before the next ch, nothing consumed; empty when none follows.
    QString before(QChar ch) const
    {
        const qsizetype i = m_s.indexOf(ch, m_pos);
        return i >= 0 ? m_s.mid(m_pos, i - m_pos) : QString();
    }
    QString nextWord() const { return before(' '); }
    QString nextPair()
    {
        movePast('[');
        return before(']');
    }

private:
    QString m_s;
    qsizetype m_pos = 0;
};

void walkSensor(HeaderCursor& cur, Sensor& s, TextTable& table, bool skipExtraPair)
{
    const int n = ChannelCount(s);
    if (n > 1) {
        table.Clear();
        table.SetColCount(3 * n + 2);
        for (int c = 1; c <= table.ColCount(); ++c) table.SetColumnName(c, QString());
        table.SetColumnName(1, QStringLiteral("Date"));
        table.SetColumnName(2, QStringLiteral("Time"));
        cur.movePast(' ');
        for (int i = 1; i <= n; ++i) {
            cur.movePast(' ');
            s.SensorTyp[i] = cur.nextWord();
            table.SetColumnName(3 * i, s.SensorTyp[i] + QStringLiteral(" Irradiance"));
            table.SetColumnName(3 * i + 1, s.SensorTyp[i] + QStringLiteral(" Dose"));
            table.SetColumnName(3 * i + 2, s.SensorTyp[i] + QStringLiteral(" Offset"));
            s.Einheit[i] = cur.nextPair();
            s.DosisEinheit[i] = cur.nextPair();
        }
    }
    s.Einheit[0] = cur.nextPair();
    s.DosisEinheit[0] = cur.nextPair();
    if (skipExtraPair) {
        // The device puts one more pair between the two sensors' blocks.
        cur.movePast(']');
        cur.movePast(']');
    }
}

// A one-channel sensor has no channel units; its single trace is the head value, so its
// scale names the head's unit rather than an empty channel slot.
QString channelCaption(const Sensor& s, int k)
{
    return ChannelCount(s) == 1 ? s.Einheit[0] : s.Einheit[k];
}

ChartScales sensorScales(const Sensor& s, const std::array<TColor, 5>& colors)
{
    ChartScales sc;
    const int n = ChannelCount(s);
    sc.MarginLeft = 52 * n;
    for (int k = 1; k <= 4; ++k) {
        sc.Color[k - 1] = colors[k];
        sc.Visible[k - 1] = k <= n;
        sc.Caption[k - 1] = k <= n ? channelCaption(s, k) : QString();
    }
    return sc;
}

ChartScales allChannelScales(const Device& kvr, const HeaderOptions& o)
{
    ChartScales sc;
    const int n1 = ChannelCount(kvr.Sensor1);
    const int n2 = ChannelCount(kvr.Sensor2);
    sc.MarginLeft = 52 * (n1 + n2);
    int k = 0;
    for (int i = 1; i <= n1 && k < 4; ++i, ++k) {
        sc.Caption[k] = channelCaption(kvr.Sensor1, i);
        sc.Color[k] = o.Multi1Color[i];
        sc.Visible[k] = true;
    }
    for (int j = 1; j <= n2 && k < 4; ++j, ++k) {
        sc.Caption[k] = channelCaption(kvr.Sensor2, j);
        sc.Color[k] = o.Multi2Color[j];
        sc.Visible[k] = true;
    }
    return sc;
}

// The fields of a data line: each field is the text before a ';'. A field that no ';'
// follows reads as empty, and so does everything after it.
class Fields {
public:
    explicit Fields(const QString& line) : m_parts(line.split(QLatin1Char(';'))) {}
    QString at(int k) const // 1-based
    {
        return k >= 1 && k < m_parts.size() ? m_parts[k - 1] : QString();
    }
    bool parse(int k, double& out) const { return TryStrToFloat(at(k), out, QLatin1Char(',')); }

private:
    QStringList m_parts;
};

struct SensorLine {
    Sensor& s;
    int block; // first field of the sensor's block
    bool doseOn;
    int headCol; // RL column of the head value; dose +2, temperature +4
    LiveGridRow& grid;
    bool alwaysTakeMinMax;
};

void takeChannels(const Fields& f, SensorLine& sl, QStringList& channelRow)
{
    const int n = ChannelCount(sl.s);
    if (n <= 1) return;
    for (int i = 1; i <= n; ++i) {
        const int p = sl.block + 5 * (i - 1);
        double v;
        channelRow[3 * i - 1] = f.at(p + 1); // irradiance, column 3i
        if (f.parse(p + 1, v)) sl.s.Wert[i] = v;
        channelRow[3 * i + 1] = f.at(p + 2); // offset, column 3i + 2
        if (f.parse(p + 2, v)) sl.s.Offset[i] = v;
        channelRow[3 * i] = f.at(p + 3); // dose, column 3i + 1
        if (f.parse(p + 3, v)) sl.s.Dosis[i] = v;
        if (f.parse(p + 4, v)) sl.s.Min[i] = v;
        if (f.parse(p + 5, v)) sl.s.Max[i] = v;
    }
}

void takeHead(const Fields& f, SensorLine& sl, const QString& name, QStringList& sumRow)
{
    Sensor& s = sl.s;
    const int n = ChannelCount(s);
    const int p = sl.block + 5 * (n > 1 ? n : 0);
    double v;

    const QString value = f.at(p + 1);
    sumRow[sl.headCol - 1] = value;
    if (s.connected) {
        if (s.ShowSum) {
            sl.grid.Show = true;
            sl.grid.Label = name;
            sl.grid.Value = value + QLatin1Char(' ') + s.Einheit[0];
        } else {
            sl.grid.Label = name + QStringLiteral(" Temperature");
        }
        if (f.parse(p + 1, v)) s.Wert[0] = v;
    }

    if (f.parse(p + 2, v)) s.Offset[0] = v;

    if (sl.doseOn) {
        const QString dose = f.at(p + 3);
        sl.grid.Dose = s.ShowSum ? dose + QLatin1Char(' ') + s.DosisEinheit[0] : QString();
        sumRow[sl.headCol + 1] = dose;
        if (f.parse(p + 3, v)) s.Dosis[0] = v;
    }

    if (sl.alwaysTakeMinMax || s.connected) {
        if (f.parse(p + 4, v)) s.Min[0] = v;
        if (f.parse(p + 5, v)) s.Max[0] = v;
        if (f.parse(p + 6, v)) s.Temp = v;
        const QString temp = FloatToStr(s.Temp);
        s.TempText = temp + QStringLiteral("°C");
        sumRow[sl.headCol + 3] = temp;
    }
}

void nameSensor(TextTable& RL, int headCol, Sensor& s, const QString& field, LiveGridRow& grid)
{
    RL.SetColumnName(headCol, field);
    const QString name = RL.ColumnName(headCol); // cut to the column-name limit
    s.SensorTyp[0] = name;
    RL.SetColumnName(headCol + 2, QStringLiteral("Dose ") + name);
    RL.SetColumnName(headCol + 4, QStringLiteral("Temp. ") + name);
    if (name != kAbsentHeadName) grid.Show = true;
}

// Every sample of one recording starts with the sensor-1 name. Compare the name, not the raw
// line, so a one-letter name does not lock out every line after the first. A head unplugged
// during the recording is named "nC" from then on, while the other head measures on: once the
// head has said it is gone, such lines are samples of this recording too.
bool IsSensor1Line(QStringView name, const QString& columnName, const Sensor& s1)
{
    if (name.left(2) == QStringView(columnName).left(2)) return true;
    return !s1.connected && name.left(2) == kAbsentHeadName;
}

// A head that said "not connected" was reset, its rows staying in the tables. When it comes back
// its answer gives its identity again, but not its names and units: those came with the
// recording's header and first row, which the device does not send again. They are taken back
// from what the series kept of the head, so its later rows, the live display and the saved file
// name it as before. Its name is the one its column got, whatever type name the answer gave; a
// unit the answer gave wins; and a head that came back with another channel count is another
// head, of which the series knows nothing.
void restoreSeriesNames(Sensor& s, const SensorDescription& kept)
{
    if (ChannelCount(s) != std::clamp(kept.NumberOfChannels, 1, 4)) return;
    s.SensorTyp[0] = kept.SensorTyp[0];
    for (std::size_t k = 0; k < std::size_t(kSlots); ++k) {
        if (k > 0 && s.SensorTyp[k].isEmpty()) s.SensorTyp[k] = kept.SensorTyp[k];
        if (s.Einheit[k].isEmpty()) s.Einheit[k] = kept.Einheit[k];
        if (s.DosisEinheit[k].isEmpty()) s.DosisEinheit[k] = kept.DosisEinheit[k];
    }
}

// A channel table gets one new row per sample, but its cells go to the sum table's row. The
// two agree except for a one-channel head's table, which no header empties: its old rows are
// written over from the top while the rows appended at its end stay empty.
void addChannelRow(TextTable& t, int sumRow, const QStringList& cells, const Sensor& s)
{
    if (t.RowCount() + 1 == sumRow) {
        t.AddRow(cells);
        return;
    }
    t.AddRow({});
    const int n = ChannelCount(s);
    const int written = n > 1 ? 3 * n + 2 : 2; // date, time and the channels' cells
    for (int c = 1; c <= written && c <= cells.size(); ++c) t.SetCell(c, sumRow, cells[c - 1]);
}

QStringList emptyRow(const TextTable& t)
{
    QStringList r;
    r.reserve(t.ColCount());
    for (int i = 0; i < t.ColCount(); ++i) r.append(QString());
    return r;
}

} // namespace

int ChannelCount(const Sensor& s)
{
    return std::clamp(s.NumberOfChannels, 1, 4);
}

bool IsRecordingHeader(const QString& line)
{
    return line.contains(kHeaderMark);
}

HeaderResult HandleRecordingHeader(const QString& line, Device& kvr, RecordingFlags& flags, RecordingTables tables,
                                   const HeaderOptions& options)
{
    HeaderResult r;
    const qsizetype at = line.indexOf(kHeaderMark);
    if (at < 0 || flags.ReadData) return r;
    r.Taken = true;

    flags.ReadData = true;
    flags.ReadDevice = false;
    flags.ReadSensor1 = false;
    flags.ReadSensor2 = false;
    flags.HasHeader1 = false;
    flags.HasHeader2 = false;
    flags.DataLines = 0;
    flags.MisfitReported = false;
    // A recording's cells always carry ','; a '.' left behind by an opened file must not
    // end up declared in the file this recording is saved to.
    kvr.ZSeparator = QLatin1Char(',');

    if (tables.Heads) *tables.Heads = {};
    TextTable& RL = tables.RL;
    RL.Clear();
    RL.SetColCount(8);
    RL.SetColumnName(1, QStringLiteral("Date"));
    RL.SetColumnName(2, QStringLiteral("Time"));
    for (int c = 3; c <= 8; ++c) RL.SetColumnName(c, QString());

    Sensor& s1 = kvr.Sensor1;
    Sensor& s2 = kvr.Sensor2;
    r.SumScale1Visible = s1.ShowSum;
    r.SumScale2Visible = s2.ShowSum;
    if (s1.ShowSum && s2.ShowSum)
        r.SumScale2Pos = 52;
    else if (s2.ShowSum)
        r.SumScale2Pos = 0;
    r.LiveRow1Visible = s1.connected;
    r.LiveRow2Visible = s2.connected;

    HeaderCursor cur(line.mid(at));
    walkSensor(cur, s1, tables.MultiRL1, true);
    walkSensor(cur, s2, tables.MultiRL2, false);
    r.ShowSensor1Tabs = ChannelCount(s1) > 1;
    r.ShowSensor2Tabs = ChannelCount(s2) > 1;

    r.SumScale1Caption = s1.Einheit[0];
    r.SumScale2Caption = s2.Einheit[0];
    r.MultiChart1 = sensorScales(s1, options.Multi1Color);
    r.MultiChart2 = sensorScales(s2, options.Multi2Color);

    const int total = ChannelCount(s1) + ChannelCount(s2);
    r.AddChannelsEnabled = s1.connected && s2.connected && total > 2 && total < 5;
    r.ShowAdChannelSheet = r.AddChannelsEnabled && options.AddChannelsChecked;
    if (r.ShowAdChannelSheet) r.ChannelChart = allChannelScales(kvr, options);
    return r;
}

DataLineLayout LayoutFor(int n1, int n2)
{
    const int c1 = n1 > 1 ? n1 : 0;
    const int c2 = n2 > 1 ? n2 : 0;
    DataLineLayout l;
    l.Sensor1Start = 1;
    l.Sensor2Start = 8 + 5 * c1;
    l.Fields = 14 + 5 * (c1 + c2);
    return l;
}

int FieldCount(const QString& line)
{
    const int semicolons = int(line.count(QLatin1Char(';')));
    const qsizetype last = line.lastIndexOf(QLatin1Char(';'));
    const bool tail = !QStringView(line).mid(last + 1).trimmed().isEmpty();
    return semicolons + (tail ? 1 : 0);
}

DataLineResult HandleDataLine(const QString& rawLine, Device& kvr, RecordingFlags& flags, RecordingTables tables,
                              const DataLineInput& input)
{
    DataLineResult r;
    ++flags.DataLines;
    QString line = rawLine;
    line.replace(QLatin1Char('.'), QLatin1Char(','));
    FormatSettings().DecimalSeparator = QLatin1Char(',');

    // Without a ';' it is no sample (an empty line, a stray answer); taken as one it would
    // name the sum table's first column "" and every later sample would be dropped.
    const qsizetype firstSemicolon = line.indexOf(QLatin1Char(';'));
    if (firstSemicolon < 0) return r;

    TextTable& RL = tables.RL;
    Sensor& s1 = kvr.Sensor1;
    Sensor& s2 = kvr.Sensor2;
    if (flags.HasHeader1 && !IsSensor1Line(QStringView(line).left(firstSemicolon), RL.ColumnName(3), s1)) return r;

    const DataLineLayout layout = LayoutFor(ChannelCount(s1), ChannelCount(s2));
    // Fields are found by their position alone: a line with more or fewer fields than the
    // layout (a sensor answer that told the wrong channel count, a field lost to line noise)
    // would put its values into the wrong columns and scramble the saved file.
    const int fields = FieldCount(line);
    if (fields != layout.Fields) {
        if (!flags.MisfitReported) {
            flags.MisfitReported = true;
            r.Log = QStringLiteral("Data line ") + IntToStr(flags.DataLines)
                + QStringLiteral(" does not fit the recording's layout (") + IntToStr(fields)
                + QStringLiteral(" fields instead of ") + IntToStr(layout.Fields)
                + QStringLiteral(") and is not recorded; further such lines of this recording "
                                 "are not reported");
        }
        return r;
    }
    const Fields f(line);

    const QString date = DateToStr(input.Arrival);
    const QString time = TimeToStr(input.Arrival);
    QStringList sumRow = emptyRow(RL);
    QStringList row1 = emptyRow(tables.MultiRL1);
    QStringList row2 = emptyRow(tables.MultiRL2);
    // Tables rebuilt elsewhere may have fewer columns than a sample fills; pad, the
    // extra cells are dropped again when the row is added.
    while (sumRow.size() < 8) sumRow.append(QString());
    while (row1.size() < 3 * 4 + 2) row1.append(QString());
    while (row2.size() < 3 * 4 + 2) row2.append(QString());
    for (QStringList* row : {&sumRow, &row1, &row2}) {
        (*row)[0] = date;
        (*row)[1] = time;
    }

    // A head whose answer is still being read has a record half filled: it neither takes names
    // back nor describes the rows until the answer is complete.
    const bool answerOpen1 = flags.ReadSensor1;
    const bool answerOpen2 = flags.ReadSensor2;
    if (tables.Heads) {
        if (s1.connected && !answerOpen1 && tables.Heads->Sensor1) restoreSeriesNames(s1, *tables.Heads->Sensor1);
        if (s2.connected && !answerOpen2 && tables.Heads->Sensor2) restoreSeriesNames(s2, *tables.Heads->Sensor2);
    }

    if (!flags.HasHeader1) {
        nameSensor(RL, 3, s1, f.at(layout.Sensor1Start), r.Grid[0]);
        flags.HasHeader1 = true;
    }
    SensorLine sl1{s1, layout.Sensor1Start, input.CH1DoseOn, 3, r.Grid[0], true};
    takeChannels(f, sl1, row1);
    takeHead(f, sl1, RL.ColumnName(3), sumRow);

    if (!flags.HasHeader2) {
        nameSensor(RL, 4, s2, f.at(layout.Sensor2Start), r.Grid[1]);
        flags.HasHeader2 = true;
    }
    SensorLine sl2{s2, layout.Sensor2Start, input.CH2DoseOn, 4, r.Grid[1], false};
    takeChannels(f, sl2, row2);
    takeHead(f, sl2, RL.ColumnName(4), sumRow);

    r.Row = RL.AddRow(sumRow);
    addChannelRow(tables.MultiRL1, r.Row, row1, s1);
    addChannelRow(tables.MultiRL2, r.Row, row2, s2);
    r.Accepted = true;
    if (tables.Heads) {
        if (s1.connected && !answerOpen1) tables.Heads->Sensor1 = DescribeSensor(s1);
        if (s2.connected && !answerOpen2) tables.Heads->Sensor2 = DescribeSensor(s2);
    }

    r.Zeit = input.Arrival;
    r.FirstSample = input.StartTime == 0;
    const TDateTime start = r.FirstSample ? r.Zeit : input.StartTime;
    r.Elapsed = TimeToStr(r.Zeit - start);
    kvr.Zeit = r.Elapsed;
    return r;
}

} // namespace kvr
