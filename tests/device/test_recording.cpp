/*
 * Drives HandleRecordingHeader and HandleDataLine through a Rig that bundles a Device, the
 * recording flags, the sum table RL, the per-head channel tables M1 and M2 and the kept head
 * descriptions. Each test first feeds a header line built by headerLine; a taken header sets
 * ReadData. It then feeds data lines from dataLine, whose numeric field k holds k.5, so every
 * expected cell or record value follows from its field position through cellOf and valueOf. init
 * resets the decimal separator to ',' before each test, which is why expected cells read like
 * "12,5". A second series needs ReadData cleared before another start().
 */
#include <QtTest>

#include "core/runtime.h"
#include "device/recording.h"

#include <cmath>

using namespace kvr;

namespace {

// TDateTime counts in days, so tests step arrivals by seconds with i / 86400.0 and give start
// offsets as fractions of a day.
const TDateTime kArrival = 46370 + EncodeTime(10, 20, 30, 0); // 14.12.2026

// A device with both heads connected and showing their sums, n1 and n2 channels.
Device makeDevice(int n1, int n2)
{
    Device d;
    ResetSensorRecords(d);
    // ',' matches the separator init sets; headerResetsTheSeries expects a taken header to turn a
    // stray '.' back into ','.
    d.ZSeparator = ',';
    for (Sensor* s : {&d.Sensor1, &d.Sensor2}) {
        s->connected = true;
        s->ShowSum = true;
    }
    // Counts outside 1..4 are stored as given; ChannelCount clamps them, which
    // channelCountOutsideRangeIsClamped relies on.
    d.Sensor1.NumberOfChannels = n1;
    d.Sensor2.NumberOfChannels = n2;
    return d;
}

// A header line laid out as the device sends it: for a multi-channel head, per channel its
// name with unit and dose-unit pairs; the head's two pairs; after sensor 1 one more pair.
QString headerLine(int n1, int n2)
{
    // For n1 = 3 and n2 = 1 this yields "Sensor 1;Messwert a1 [au1] [ad1] a2 [au2] [ad2] a3 [au3]
    // [ad3] [aU] [aD] [°C];Sensor 2;Messwert [bU] [bD] [°C];".
    QString h = QStringLiteral("Sensor 1;Messwert");
    auto block = [&h](int n, const QString& tag) {
        // A one-channel head gets no per-channel triples, only its head pair, just as its data
        // block has no channel fields.
        if (n > 1) {
            for (int i = 1; i <= n; ++i) h += QStringLiteral(" %1%2 [%1u%2] [%1d%2]").arg(tag).arg(i);
        }
        h += QStringLiteral(" [%1U] [%1D]").arg(tag);
    };
    block(n1, QStringLiteral("a"));
    h += QStringLiteral(" [°C];Sensor 2;Messwert");
    block(n2, QStringLiteral("b"));
    h += QStringLiteral(" [°C];");
    return h;
}

// A data line whose numeric field k holds k + 0.5, written with '.' as the device does;
// the two name fields hold names1 and name2.
QString dataLine(int n1, int n2, const QString& name1 = QStringLiteral("Alpha"),
                 const QString& name2 = QStringLiteral("Beta"))
{
    // The layout fixes where each head's name field sits; every other field carries its own
    // 1-based number, so field 12 holds "12.5".
    const DataLineLayout l = LayoutFor(n1, n2);
    QString line;
    for (int k = 1; k <= l.Fields; ++k) {
        if (k == l.Sensor1Start)
            line += name1;
        else if (k == l.Sensor2Start)
            line += name2;
        else
            line += QString::number(k) + QStringLiteral(".5");
        // Every field, the last one included, ends in ';'; lastFieldWithoutSemicolonReadsEmpty
        // chops that final one to test the other case.
        line += ';';
    }
    return line;
}

// The cell text that a recorded field k shows: the device's '.' is replaced by the ',' separator
// init sets, so field 9 gives "9,5".
QString cellOf(int field)
{
    return QString::number(field) + QStringLiteral(",5");
}
// The record value that the same field parses to, so field 9 gives 9.5.
double valueOf(int field)
{
    return field + 0.5;
}

// Holds everything one recording touches. The tests read g.RL, g.M1, g.M2 and g.heads after each
// call, so the handlers must change these members through tables() and not copies of them.
struct Rig {
    Device kvr;
    RecordingFlags flags;
    TextTable RL, M1, M2;
    RecordedHeads heads;
    DataLineInput in;

    Rig(int n1, int n2) : kvr(makeDevice(n1, n2))
    {
        // Eight columns match the sum table's Date, Time and three name pairs; a one-channel
        // head's table keeps this count because the header leaves it alone.
        for (TextTable* t : {&RL, &M1, &M2}) t->SetColCount(8);
        // Both dose switches start on; doseSwitch turns sensor 1's off to see its dose cell left
        // empty.
        in.CH1DoseOn = in.CH2DoseOn = true;
        // Every line arrives at the same instant unless a test moves Arrival. With StartTime at
        // its default, the first line counts as the first sample.
        in.Arrival = kArrival;
    }
    // heads is passed by pointer so the handlers can set, renew or clear the kept descriptions
    // that the tests then inspect.
    RecordingTables tables() { return {RL, M1, M2, &heads}; }
    HeaderResult header(const QString& line, const HeaderOptions& o = {})
    {
        return HandleRecordingHeader(line, kvr, flags, tables(), o);
    }
    DataLineResult data(const QString& line) { return HandleDataLine(line, kvr, flags, tables(), in); }
    // The header is built with the clamped channel counts, so a Device made with 0 or 9 channels
    // still gets a header that fits its layout.
    void start() { QVERIFY(header(headerLine(ChannelCount(kvr.Sensor1), ChannelCount(kvr.Sensor2))).Taken); }
};

} // namespace

// Qt Test runs each private slot as a test function; a slot named foo_data supplies the rows that
// foo reads with QFETCH.
class TestRecording : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function. Several tests set '.' and every expected cell
    // assumes ','.
    void init() { FormatSettings().DecimalSeparator = ','; }

    // ---------------------------------------------------------------- header

    void headerTwoOneChannelSensorsSkipsThirdPair()
    {
        Rig g(1, 1);
        // A five-column table with a named column and a row, and a stale unit on channel 1, let
        // the test see that a one-channel header touches none of them.
        g.M1.SetColCount(5);
        g.M1.SetColumnName(3, "kept");
        g.M1.AddRow({"x"});
        g.kvr.Sensor1.Einheit[1] = "old";
        // Text before "Sensor 1" is ignored. With two one-channel heads, the test expects the pair
        // before the first [°C] to go to sensor 1 and the pair after it to go to sensor 2.
        const HeaderResult r =
            g.header(QStringLiteral("garbage Sensor 1;Messwert [W/m2] [J/m2] [°C] [mW/cm2] [mJ/cm2] [°C]"));
        QVERIFY(r.Taken);
        QCOMPARE(g.kvr.Sensor1.Einheit[0], QString("W/m2"));
        QCOMPARE(g.kvr.Sensor1.DosisEinheit[0], QString("J/m2"));
        QCOMPARE(g.kvr.Sensor2.Einheit[0], QString("mW/cm2"));
        QCOMPARE(g.kvr.Sensor2.DosisEinheit[0], QString("mJ/cm2"));
        QCOMPARE(g.kvr.Sensor1.Einheit[1], QString("old"));
        // One-channel heads leave their channel tables alone.
        QCOMPARE(g.M1.ColCount(), 5);
        QCOMPARE(g.M1.ColumnName(3), QString("kept"));
        QCOMPARE(g.M1.RowCount(), 1);
        QVERIFY(!r.ShowSensor1Tabs && !r.ShowSensor2Tabs);
        QCOMPARE(r.SumScale1Caption, QString("W/m2"));
        QCOMPARE(r.SumScale2Caption, QString("mW/cm2"));
        // 52 is the margin for one scale. Other cases show 156 for three channels and 208 for
        // four, that is, 52 per channel.
        QCOMPARE(r.MultiChart1.MarginLeft, 52);
        QVERIFY(!r.AddChannelsEnabled);
        QVERIFY(!r.ShowAdChannelSheet);
    }

    void headerThreePlusOneChannels()
    {
        Rig g(3, 1);
        g.M1.AddRow({"old"});
        HeaderOptions o;
        // Index 0 of each colour list goes unused: the expected chart colours start at index 1.
        o.Multi1Color = {0, 11, 12, 13, 14};
        o.Multi2Color = {0, 21, 22, 23, 24};
        o.AddChannelsChecked = true;
        const HeaderResult r = g.header(headerLine(3, 1), o);
        QVERIFY(r.Taken);
        // 2 + 3 columns per channel: Date and Time, then Irradiance, Dose and Offset for each of
        // the three channels.
        QCOMPARE(g.M1.ColCount(), 11);
        // The header empties a multi-channel head's table.
        QCOMPARE(g.M1.RowCount(), 0);
        const QStringList names = {"Date",          "Time",          "a1 Irradiance", "a1 Dose",
                                   "a1 Offset",     "a2 Irradiance", "a2 Dose",       "a2 Offset",
                                   "a3 Irradiance", "a3 Dose",       "a3 Offset"};
        for (int c = 1; c <= 11; ++c) QCOMPARE(g.M1.ColumnName(c), names[c - 1]);
        const Sensor& s1 = g.kvr.Sensor1;
        // Per-channel entries start at index 1, while index 0 holds the head's own name and units.
        QCOMPARE(s1.SensorTyp[2], QString("a2"));
        QCOMPARE(s1.Einheit[3], QString("au3"));
        QCOMPARE(s1.DosisEinheit[3], QString("ad3"));
        QCOMPARE(s1.Einheit[0], QString("aU"));
        QCOMPARE(s1.DosisEinheit[0], QString("aD"));
        QCOMPARE(g.kvr.Sensor2.Einheit[0], QString("bU"));
        QCOMPARE(g.kvr.Sensor2.DosisEinheit[0], QString("bD"));

        QVERIFY(r.ShowSensor1Tabs);
        QVERIFY(!r.ShowSensor2Tabs);
        QCOMPARE(r.MultiChart1.MarginLeft, 156);
        // Only as many traces as channels are visible, so the fourth slot stays hidden.
        QCOMPARE(r.MultiChart1.Visible, (std::array<bool, 4>{true, true, true, false}));
        QCOMPARE(r.MultiChart1.Caption[2], QString("au3"));
        QCOMPARE(r.MultiChart1.Color, (std::array<TColor, 4>{11, 12, 13, 14}));
        QCOMPARE(r.MultiChart2.MarginLeft, 52);
        QCOMPARE(r.MultiChart2.Color, (std::array<TColor, 4>{21, 22, 23, 24}));

        QVERIFY(r.AddChannelsEnabled);
        QVERIFY(r.ShowAdChannelSheet);
        QVERIFY(r.ChannelChart.has_value());
        // The combined chart holds sensor 1's three channels, then sensor 2's one-channel head: 4
        // × 52 = 208. It takes sensor 1's first three colours and sensor 2's first colour.
        QCOMPARE(r.ChannelChart->MarginLeft, 208);
        QCOMPARE(r.ChannelChart->Caption, (std::array<QString, 4>{"au1", "au2", "au3", "bU"}));
        QCOMPARE(r.ChannelChart->Color, (std::array<TColor, 4>{11, 12, 13, 21}));
    }

    void allChannelsRule_data()
    {
        QTest::addColumn<bool>("c1");
        QTest::addColumn<bool>("c2");
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("margin");
        // In these rows the combined chart is offered when both heads are connected and their
        // channels add up to 3 or 4. 1+2 and 2+1 give 3 and margin 156; 1+3 and 2+2 give 4 and
        // 208; 1+1, 2+3 and 4+4 fall outside.
        QTest::newRow("1+1") << true << true << 1 << 1 << false << 0;
        QTest::newRow("1+2") << true << true << 1 << 2 << true << 156;
        QTest::newRow("1+3") << true << true << 1 << 3 << true << 208;
        QTest::newRow("2+1") << true << true << 2 << 1 << true << 156;
        QTest::newRow("2+2") << true << true << 2 << 2 << true << 208;
        QTest::newRow("2+3") << true << true << 2 << 3 << false << 0;
        QTest::newRow("4+4") << true << true << 4 << 4 << false << 0;
        QTest::newRow("sensor 2 missing") << true << false << 2 << 1 << false << 0;
        QTest::newRow("sensor 1 missing") << false << true << 1 << 2 << false << 0;
    }
    void allChannelsRule()
    {
        QFETCH(bool, c1);
        QFETCH(bool, c2);
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(bool, enabled);
        QFETCH(int, margin);
        // Each row runs with the add-channels box unticked and then ticked. The sheet and chart
        // appear only when the feature is enabled and ticked, and enabling never depends on the
        // tick.
        for (bool ticked : {false, true}) {
            Rig g(n1, n2);
            g.kvr.Sensor1.connected = c1;
            g.kvr.Sensor2.connected = c2;
            HeaderOptions o;
            o.AddChannelsChecked = ticked;
            const HeaderResult r = g.header(headerLine(n1, n2), o);
            QCOMPARE(r.AddChannelsEnabled, enabled);
            QCOMPARE(r.ShowAdChannelSheet, enabled && ticked);
            QCOMPARE(r.ChannelChart.has_value(), enabled && ticked);
            QCOMPARE(r.LiveRow1Visible, c1);
            QCOMPARE(r.LiveRow2Visible, c2);
            if (r.ChannelChart) {
                QCOMPARE(r.ChannelChart->MarginLeft, margin);
                int visible = 0;
                // Counting the visible traces shows one per channel, with a one-channel head
                // counting as one.
                for (bool v : r.ChannelChart->Visible) visible += v;
                QCOMPARE(visible, n1 + n2);
                // A one-channel head's trace is its head value: its scale names the head unit.
                if (n1 == 1) QCOMPARE(r.ChannelChart->Caption[0], QString("aU"));
                // Sensor 2's first trace sits right after sensor 1's n1 traces.
                if (n2 == 1) QCOMPARE(r.ChannelChart->Caption[n1], QString("bU"));
            }
        }
    }

    void sumScales_data()
    {
        QTest::addColumn<bool>("sum1");
        QTest::addColumn<bool>("sum2");
        QTest::addColumn<int>("pos"); // -1: left unchanged
        // SumScale2Pos is 52 beside a visible sensor-1 scale and 0 when sensor 2's scale stands
        // alone. It is left empty when sensor 2 shows no sum.
        QTest::newRow("both") << true << true << 52;
        QTest::newRow("only 2") << false << true << 0;
        QTest::newRow("only 1") << true << false << -1;
        QTest::newRow("none") << false << false << -1;
    }
    void sumScales()
    {
        QFETCH(bool, sum1);
        QFETCH(bool, sum2);
        QFETCH(int, pos);
        Rig g(1, 1);
        g.kvr.Sensor1.ShowSum = sum1;
        g.kvr.Sensor2.ShowSum = sum2;
        const HeaderResult r = g.header(headerLine(1, 1));
        QCOMPARE(r.SumScale1Visible, sum1);
        QCOMPARE(r.SumScale2Visible, sum2);
        QCOMPARE(r.SumScale2Pos.value_or(-1), pos);
    }

    void headerResetsTheSeries()
    {
        Rig g(2, 1);
        g.kvr.ZSeparator = '.'; // left behind by an opened file
        // A taken header must clear every flag set by reading device and sensor answers, together
        // with both header flags, and it sets ReadData.
        g.flags.ReadDevice = g.flags.ReadSensor1 = g.flags.ReadSensor2 = true;
        g.flags.HasHeader1 = g.flags.HasHeader2 = true;
        g.RL.SetColumnName(3, "old");
        g.RL.AddRow({"a"});
        QVERIFY(g.header(headerLine(2, 1)).Taken);
        QVERIFY(g.flags.ReadData);
        QVERIFY(!g.flags.ReadDevice && !g.flags.ReadSensor1 && !g.flags.ReadSensor2);
        QVERIFY(!g.flags.HasHeader1 && !g.flags.HasHeader2);
        QCOMPARE(g.RL.RowCount(), 0);
        QCOMPARE(g.RL.ColCount(), 8);
        QCOMPARE(g.RL.ColumnName(1), QString("Date"));
        // The old sensor name in column 3 is cleared; the first data line names it again.
        QCOMPARE(g.RL.ColumnName(3), QString());
        QCOMPARE(g.kvr.ZSeparator, QChar(','));
    }

    void headerWhileRecordingChangesNothing()
    {
        Rig g(2, 1);
        // start() sets ReadData, so the header that follows arrives mid-recording.
        g.start();
        QVERIFY(g.data(dataLine(2, 1)).Accepted);
        const Sensor before = g.kvr.Sensor1;
        const HeaderResult r = g.header(QStringLiteral("Sensor 1;Messwert x c1 [u] [d] c2 [u] [d] [U] [D]"));
        // Refused: the row, the names set by the first data line and the units all stay as they
        // were.
        QVERIFY(!r.Taken);
        QCOMPARE(g.RL.RowCount(), 1);
        QCOMPARE(g.M1.RowCount(), 1);
        QCOMPARE(g.RL.ColumnName(3), QString("Alpha"));
        QCOMPARE(g.kvr.Sensor1.Einheit, before.Einheit);
        QVERIFY(g.flags.HasHeader1);
    }

    void headerWithoutPairsLeavesUnitsEmpty()
    {
        Rig g(2, 2);
        g.kvr.Sensor1.Einheit[0] = "was";
        // A header with no bracketed pairs is still taken. Units and channel names become empty,
        // so channel columns are named from an empty channel name.
        const HeaderResult r = g.header(QStringLiteral("Sensor 1;Messwert"));
        QVERIFY(r.Taken);
        QCOMPARE(g.kvr.Sensor1.Einheit[0], QString());
        QCOMPARE(g.kvr.Sensor1.SensorTyp[1], QString());
        QCOMPARE(g.M1.ColumnName(3), QString(" Irradiance"));
        // 2 + 3 × 2 columns for sensor 2's two channels.
        QCOMPARE(g.M2.ColCount(), 8);
    }

    // The counts the lines are built with are written out here, not taken from the function
    // under test: a clamp that let 0 through would otherwise build its own fixture to match.
    void channelCountOutsideRangeIsClamped_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<int>("used1"); // the channel counts the header and lines carry
        QTest::addColumn<int>("used2");
        QTest::addColumn<int>("cols1");
        QTest::addColumn<int>("margin1");
        // 0 channels becomes 1, so the table keeps the rig's 8 columns and the margin is 52. 9
        // becomes 4, giving 2 + 3 × 4 = 14 columns and 208. -3 becomes 1.
        QTest::newRow("never reset") << 0 << 0 << 1 << 1 << 8 << 52;
        QTest::newRow("too many") << 9 << -3 << 4 << 1 << 14 << 208;
    }
    void channelCountOutsideRangeIsClamped()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(int, used1);
        QFETCH(int, used2);
        QFETCH(int, cols1);
        QFETCH(int, margin1);
        Rig g(n1, n2);
        QCOMPARE(ChannelCount(g.kvr.Sensor1), used1);
        QCOMPARE(ChannelCount(g.kvr.Sensor2), used2);
        const HeaderResult r = g.header(headerLine(used1, used2));
        QVERIFY(r.Taken);
        QCOMPARE(g.M1.ColCount(), cols1);
        QCOMPARE(r.MultiChart1.MarginLeft, margin1);
        QCOMPARE(r.MultiChart2.MarginLeft, 52 * used2);
        for (int k = 1; k <= 4; ++k) {
            QCOMPARE(r.MultiChart1.Visible[k - 1], k <= used1);
            QCOMPARE(r.MultiChart2.Visible[k - 1], k <= used2);
        }
        // Lines built with the clamped counts fit the layout and are recorded.
        const DataLineResult d = g.data(dataLine(used1, used2));
        QVERIFY(d.Accepted);
        QCOMPARE(g.RL.RowCount(), 1);
    }

    // ---------------------------------------------------------------- data lines

    void fieldPositions_data()
    {
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("n2");
        QTest::addColumn<int>("head1");
        QTest::addColumn<int>("temp1");
        QTest::addColumn<int>("name2");
        QTest::addColumn<int>("head2");
        QTest::addColumn<int>("temp2");
        QTest::addColumn<int>("fields");
        // Each head has its name field, then five fields per channel when it has more than one
        // (value, offset, dose, min, max), then six head fields (value, offset, dose, min, max,
        // temperature). For 2,1: name 1, channels 2–11, head 12–17, sensor 2's name 18, head
        // 19–24, so 24 fields.
        QTest::newRow("1,1") << 1 << 1 << 2 << 7 << 8 << 9 << 14 << 14;
        QTest::newRow("2,1") << 2 << 1 << 12 << 17 << 18 << 19 << 24 << 24;
        QTest::newRow("1,2") << 1 << 2 << 2 << 7 << 8 << 19 << 24 << 24;
        QTest::newRow("2,2") << 2 << 2 << 12 << 17 << 18 << 29 << 34 << 34;
        QTest::newRow("4,4") << 4 << 4 << 22 << 27 << 28 << 49 << 54 << 54;
    }
    void fieldPositions()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(int, head1);
        QFETCH(int, temp1);
        QFETCH(int, name2);
        QFETCH(int, head2);
        QFETCH(int, temp2);
        QFETCH(int, fields);

        // LayoutFor is checked directly for sensor 2's name position and the field count; the
        // other positions are checked through the recorded values.
        const DataLineLayout l = LayoutFor(n1, n2);
        QCOMPARE(l.Sensor2Start, name2);
        QCOMPARE(l.Fields, fields);

        Rig g(n1, n2);
        g.start();
        const DataLineResult r = g.data(dataLine(n1, n2));
        QVERIFY(r.Accepted);
        // Row is the 1-based sum-table row the line went to.
        QCOMPARE(r.Row, 1);

        // Sum table: names, head values, doses, temperatures.
        const QStringList names = {"Date",       "Time",      "Alpha",       "Beta",
                                   "Dose Alpha", "Dose Beta", "Temp. Alpha", "Temp. Beta"};
        for (int c = 1; c <= 8; ++c) QCOMPARE(g.RL.ColumnName(c), names[c - 1]);
        // A head's dose lies two fields after its value, so for 1,1 the cells come from fields 2,
        // 9, 4, 11, 7 and 14.
        const QStringList sum = {"14.12.2026",      "10:20:30",        cellOf(head1), cellOf(head2),
                                 cellOf(head1 + 2), cellOf(head2 + 2), cellOf(temp1), cellOf(temp2)};
        QCOMPARE(g.RL.Row(1), sum);

        // Records of the heads.
        const Sensor& s1 = g.kvr.Sensor1;
        const Sensor& s2 = g.kvr.Sensor2;
        QCOMPARE(s1.SensorTyp[0], QString("Alpha"));
        QCOMPARE(s2.SensorTyp[0], QString("Beta"));
        const struct {
            const Sensor& s;
            int head;
        } heads[] = {{s1, head1}, {s2, head2}};
        for (const auto& h : heads) {
            // After the head value, the line orders the head fields as offset, dose, min, max,
            // temperature.
            QCOMPARE(h.s.Wert[0], valueOf(h.head));
            QCOMPARE(h.s.Offset[0], valueOf(h.head + 1));
            QCOMPARE(h.s.Dosis[0], valueOf(h.head + 2));
            QCOMPARE(h.s.Min[0], valueOf(h.head + 3));
            QCOMPARE(h.s.Max[0], valueOf(h.head + 4));
            QCOMPARE(h.s.Temp, valueOf(h.head + 5));
            QCOMPARE(h.s.TempText, cellOf(h.head + 5) + QStringLiteral("°C"));
        }

        // Channel tables and channel records.
        const struct {
            const Sensor& s;
            const TextTable& t;
            int start;
            int n;
        } chans[] = {{s1, g.M1, 1, n1}, {s2, g.M2, name2, n2}};
        for (const auto& c : chans) {
            QCOMPARE(c.t.RowCount(), 1);
            QCOMPARE(c.t.Cell(1, 1), QString("14.12.2026"));
            QCOMPARE(c.t.Cell(2, 1), QString("10:20:30"));
            // A one-channel head's table gets only date and time.
            if (c.n == 1) {
                QCOMPARE(c.t.Cell(3, 1), QString());
                continue;
            }
            for (int i = 1; i <= c.n; ++i) {
                // p is the field just before channel i's block, so p + 1 is that channel's value.
                const int p = c.start + 5 * (i - 1);
                // The table orders a channel's cells value, dose, offset, while the line orders
                // them value, offset, dose. For 2,1 channel 2, p = 6, so the cells come from
                // fields 7, 9 and 8.
                QCOMPARE(c.t.Cell(3 * i, 1), cellOf(p + 1));
                QCOMPARE(c.t.Cell(3 * i + 1, 1), cellOf(p + 3));
                QCOMPARE(c.t.Cell(3 * i + 2, 1), cellOf(p + 2));
                QCOMPARE(c.s.Wert[i], valueOf(p + 1));
                QCOMPARE(c.s.Offset[i], valueOf(p + 2));
                QCOMPARE(c.s.Dosis[i], valueOf(p + 3));
                QCOMPARE(c.s.Min[i], valueOf(p + 4));
                QCOMPARE(c.s.Max[i], valueOf(p + 5));
            }
        }

        // Live grid: label, value with unit, dose with dose unit.
        QVERIFY(r.Grid[0].Show && r.Grid[1].Show);
        QCOMPARE(r.Grid[0].Label.value_or("?"), QString("Alpha"));
        // The grid joins the value cell and the head unit from the header with a space.
        QCOMPARE(r.Grid[0].Value.value_or("?"), cellOf(head1) + QStringLiteral(" aU"));
        QCOMPARE(r.Grid[0].Dose.value_or("?"), cellOf(head1 + 2) + QStringLiteral(" aD"));
        QCOMPARE(r.Grid[1].Value.value_or("?"), cellOf(head2) + QStringLiteral(" bU"));

        // The first sample's elapsed time is zero, and the test expects it stored on the device
        // too.
        QVERIFY(r.FirstSample);
        QCOMPARE(r.Zeit, kArrival);
        QCOMPARE(r.Elapsed, QString("00:00:00"));
        QCOMPARE(g.kvr.Zeit, QString("00:00:00"));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("first"); // sensor-1 name of the first line
        QTest::addColumn<QString>("later"); // sensor-1 name of the next line
        QTest::addColumn<bool>("accepted");
        // Later sensor-1 names are matched against the first line's by their first two characters:
        // "Also" passes for "Alpha", "Abc" does not. A one-letter name is matched on that one
        // letter.
        QTest::newRow("same name") << "Alpha"
                                   << "Alpha" << true;
        QTest::newRow("same two characters") << "Alpha"
                                             << "Also" << true;
        QTest::newRow("same first, other second character") << "Alpha"
                                                            << "Abc" << false;
        QTest::newRow("other sensor") << "Alpha"
                                      << "Beta" << false;
        QTest::newRow("one-letter name") << "A"
                                         << "A" << true;
        QTest::newRow("one-letter, other") << "A"
                                           << "B" << false;
    }
    void acceptance()
    {
        QFETCH(QString, first);
        QFETCH(QString, later);
        QFETCH(bool, accepted);
        Rig g(2, 1);
        g.start();
        QVERIFY(g.data(dataLine(2, 1, first)).Accepted);
        // A copy of sensor 1's record, used to show that a refused line leaves it alone.
        const Sensor before = g.kvr.Sensor1;
        // Set to '.' so the test can see that handling a line, even a refused one, puts ',' back.
        FormatSettings().DecimalSeparator = '.';
        const DataLineResult r = g.data(dataLine(2, 1, later));
        QCOMPARE(r.Accepted, accepted);
        QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));
        // A refused line adds no row to any table.
        QCOMPARE(g.RL.RowCount(), accepted ? 2 : 1);
        QCOMPARE(g.M1.RowCount(), accepted ? 2 : 1);
        QCOMPARE(g.M2.RowCount(), accepted ? 2 : 1);
        if (!accepted) {
            QCOMPARE(g.kvr.Sensor1.Wert, before.Wert);
            QVERIFY(!r.Grid[0].Show && !r.Grid[0].Value);
        }
        // Column names stay as the first line set them.
        QCOMPARE(g.RL.ColumnName(3), first);
    }

    void lineWithoutSemicolonIsNoSample_data()
    {
        QTest::addColumn<QString>("line");
        // None of these contains a ';', so none is taken as a sample.
        QTest::newRow("empty") << "";
        QTest::newRow("stray answer") << "OK";
        QTest::newRow("number") << "12.5";
    }
    void lineWithoutSemicolonIsNoSample()
    {
        QFETCH(QString, line);
        Rig g(1, 1);
        g.start();
        FormatSettings().DecimalSeparator = '.';
        QVERIFY(!g.data(line).Accepted);
        QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));
        QCOMPARE(g.RL.RowCount(), 0);
        // Still unset, so the first real line after these is treated as the first line and names
        // the columns.
        QVERIFY(!g.flags.HasHeader1);
        // The recording goes on with the next real sample.
        QVERIFY(g.data(dataLine(1, 1)).Accepted);
        QVERIFY(g.data(dataLine(1, 1)).Accepted);
        QCOMPARE(g.RL.RowCount(), 2);
        QCOMPARE(g.RL.ColumnName(3), QString("Alpha"));
    }

    // Fields are placed by position only: a line that does not have the layout's field count
    // would put its values into the wrong columns, so it is not recorded at all.
    void lineThatDoesNotFitTheLayoutIsNotRecorded_data()
    {
        QTest::addColumn<int>("n1"); // channel counts the sensor answers announced
        QTest::addColumn<int>("n2");
        QTest::addColumn<QString>("bad");
        // Removing "12.5;" drops field 12, sensor 1's head value in the 2,1 layout, leaving 23 of
        // 24 fields.
        QString lost = dataLine(2, 1);
        lost.remove(lost.indexOf(QStringLiteral("12.5;")), 5);
        QTest::newRow("a field lost to line noise") << 2 << 1 << lost;
        // An extra field, or text glued after the last ';', makes a fifteenth field against the 14
        // of the 1,1 layout.
        QTest::newRow("one field too many") << 1 << 1 << dataLine(1, 1) + QStringLiteral("15.5;");
        QTest::newRow("answer said one channel, lines carry four") << 1 << 1 << dataLine(4, 1);
        QTest::newRow("answer said four channels, lines carry one") << 4 << 1 << dataLine(1, 1);
        QTest::newRow("text glued after the last field") << 1 << 1 << dataLine(1, 1) + QStringLiteral("xx");
    }
    void lineThatDoesNotFitTheLayoutIsNotRecorded()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(QString, bad);
        Rig g(n1, n2);
        g.start();
        const QString good = dataLine(n1, n2);
        QVERIFY(g.data(good).Accepted);
        const Sensor before = g.kvr.Sensor1;

        const DataLineResult first = g.data(bad);
        QVERIFY(!first.Accepted);
        // Lines are numbered within the recording and misfits are counted too: the good line was
        // 1, so this one is 2. QVERIFY2 prints the log if the check fails.
        QVERIFY2(first.Log.startsWith(QStringLiteral("Data line 2 does not fit")), qPrintable(first.Log));
        QVERIFY(first.Log.contains(QStringLiteral(" fields instead of %1)").arg(LayoutFor(n1, n2).Fields)));
        QCOMPARE(g.kvr.Sensor1.Wert, before.Wert);
        QCOMPARE(g.kvr.Sensor1.Min, before.Min);
        // Told once per recording.
        const DataLineResult second = g.data(bad);
        QVERIFY(!second.Accepted);
        // Only the first misfit of a recording is logged; later ones come back with an empty Log.
        QVERIFY(second.Log.isEmpty());
        QVERIFY(g.data(good).Accepted);
        QCOMPARE(g.RL.RowCount(), 2);
        QCOMPARE(g.M1.RowCount(), 2);
        QCOMPARE(g.M2.RowCount(), 2);

        // The next recording counts and reports afresh; a misfit first line names nothing.
        g.flags.ReadData = false;
        // With ReadData cleared, start() can take a new header, which resets the line count and
        // the once-only report.
        g.start();
        const DataLineResult again = g.data(bad);
        QVERIFY(!again.Accepted);
        QVERIFY(again.Log.startsWith(QStringLiteral("Data line 1 does not fit")));
        // The misfit does not count as the naming first line; the good line after it does.
        QVERIFY(!g.flags.HasHeader1);
        QVERIFY(g.data(good).Accepted);
        QCOMPARE(g.RL.ColumnName(3), QString("Alpha"));
    }

    void namesAreCutAndCommaed()
    {
        Rig g(1, 1);
        g.start();
        // A 64-character name that contains a '.'.
        const QString longName = QStringLiteral("UV.A") + QString(60, 'x');
        QVERIFY(g.data(dataLine(1, 1, longName, "nC")).Accepted);
        // The test expects a '.' in a name to become ',' and the name to be cut to 50 characters.
        // The dose column adds "Dose " first and is then cut to 50 as well.
        const QString cut = (QStringLiteral("UV,A") + QString(60, 'x')).left(50);
        QCOMPARE(g.RL.ColumnName(3), cut);
        QCOMPARE(g.kvr.Sensor1.SensorTyp[0], cut);
        QCOMPARE(g.RL.ColumnName(5), (QStringLiteral("Dose ") + cut).left(50));
        QCOMPARE(g.RL.ColumnName(8), QString("Temp. nC"));
        // The cut name still shares its first two characters with the full one, so the next long
        // line is accepted.
        QVERIFY(g.data(dataLine(1, 1, longName)).Accepted);
    }

    void doseSwitch_data()
    {
        QTest::addColumn<bool>("doseOn");
        QTest::addColumn<bool>("showSum");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("grid"); // "-" : left unchanged
        QTest::addColumn<double>("dosis");
        // With the switch off, the dose cell stays empty, the record keeps the 7.0 set before, and
        // the grid's dose is not set. With the switch on but no sum, cell and record take field 4,
        // yet the grid's dose text is empty.
        QTest::newRow("off") << false << true << ""
                             << "-" << 7.0;
        QTest::newRow("on") << true << true << "4,5"
                            << "4,5 aD" << 4.5;
        QTest::newRow("on, no sum") << true << false << "4,5"
                                    << "" << 4.5;
    }
    void doseSwitch()
    {
        QFETCH(bool, doseOn);
        QFETCH(bool, showSum);
        QFETCH(QString, cell);
        QFETCH(QString, grid);
        QFETCH(double, dosis);
        Rig g(1, 1);
        g.kvr.Sensor1.ShowSum = showSum;
        g.kvr.Sensor1.Dosis[0] = 7.0;
        g.in.CH1DoseOn = doseOn;
        g.start();
        const DataLineResult r = g.data(dataLine(1, 1));
        QCOMPARE(g.RL.Cell(5, 1), cell);
        QCOMPARE(r.Grid[0].Dose.value_or("-"), grid);
        QCOMPARE(g.kvr.Sensor1.Dosis[0], dosis);
        // Field 11 is sensor 2's dose in the 1,1 layout.
        QCOMPARE(g.RL.Cell(6, 1), QString("11,5")); // sensor 2's switch is on
    }

    void temperatureFormattedAnew_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("cell");
        // The temperature is parsed and written anew with ',', so trailing zeros and a whole
        // number's ".0" disappear. Text that does not parse keeps the previous temperature, here
        // 19.25.
        QTest::newRow("trailing zeros") << "21.50"
                                        << "21,5";
        QTest::newRow("whole") << "22.0"
                               << "22";
        QTest::newRow("not a number keeps the last") << "n/a"
                                                     << "19,25";
        QTest::newRow("empty keeps the last") << ""
                                              << "19,25";
    }
    void temperatureFormattedAnew()
    {
        QFETCH(QString, field);
        QFETCH(QString, cell);
        Rig g(1, 1);
        g.kvr.Sensor1.Temp = 19.25;
        g.start();
        QStringList f = dataLine(1, 1).split(';');
        f[6] = field; // field 7: sensor 1's temperature
        g.data(f.join(';'));
        QCOMPARE(g.RL.Cell(7, 1), cell);
        // TempText is the cell text with the degree sign appended.
        QCOMPARE(g.kvr.Sensor1.TempText, cell + QStringLiteral("°C"));
    }

    void lastFieldWithoutSemicolonReadsEmpty()
    {
        Rig g(1, 1);
        g.kvr.Sensor2.Temp = 3;
        g.start();
        QString line = dataLine(1, 1);
        line.chop(1); // field 14 has no ';' after it
        QVERIFY(g.data(line).Accepted);
        // An empty last field keeps the earlier temperature of 3. The min and max fields before it
        // are still read: field 13 is sensor 2's max.
        QCOMPARE(g.RL.Cell(8, 1), QString("3"));
        QCOMPARE(g.kvr.Sensor2.Temp, 3.0);
        QCOMPARE(g.kvr.Sensor2.Max[0], 13.5);
    }

    void sensorNotConnected()
    {
        Rig g(1, 1);
        g.kvr.Sensor1.connected = false;
        g.kvr.Sensor2.connected = false;
        // Set so the test can see that sensor 2's temperature is not taken.
        g.kvr.Sensor2.Temp = 5;
        g.start();
        // Sensor 1 keeps a real name while disconnected, while sensor 2 is named "nC".
        const DataLineResult r = g.data(dataLine(1, 1, "Alpha", "nC"));
        QVERIFY(r.Accepted);
        // Sensor 1: value cell written, record value untouched, min/max/temperature taken.
        QCOMPARE(g.RL.Cell(3, 1), QString("2,5"));
        QCOMPARE(g.kvr.Sensor1.Wert[0], 0.0);
        // Field 5 is sensor 1's min in the 1,1 layout.
        QCOMPARE(g.kvr.Sensor1.Min[0], 5.5);
        QCOMPARE(g.RL.Cell(7, 1), QString("7,5"));
        QVERIFY(r.Grid[0].Show); // named, so shown by the first line
        QVERIFY(!r.Grid[0].Label && !r.Grid[0].Value);
        // Sensor 2: value cell written, nothing else taken; "nC" keeps its row hidden.
        QCOMPARE(g.RL.Cell(4, 1), QString("9,5"));
        QCOMPARE(g.RL.Cell(8, 1), QString());
        QCOMPARE(g.kvr.Sensor2.Wert[0], 0.0);
        QCOMPARE(g.kvr.Sensor2.Temp, 5.0);
        // Sensor 2's min is expected to be infinite, showing that no min was taken from this line.
        QVERIFY(std::isinf(g.kvr.Sensor2.Min[0]));
        QVERIFY(!r.Grid[1].Show);
    }

    // A head unplugged during a recording says "not connected" and is reset to one channel; the
    // device then names it "nC" in its lines, in a one-channel block, while the other head
    // measures on. Those lines are samples; a name of any other head is not, and neither is an
    // "nC" line while the head is still said to be there.
    void linesWhileSensor1IsLost_data()
    {
        QTest::addColumn<int>("n1"); // sensor 1's channels before it is lost
        QTest::addColumn<int>("n2");
        QTest::addColumn<bool>("gone"); // sensor 1 has said "not connected"
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nC after sensor 1 is gone is taken") << 1 << 1 << true << "nC" << true;
        QTest::newRow("nC after a two-channel sensor 1 is gone is taken at one-channel places")
            << 2 << 1 << true << "nC" << true;
        QTest::newRow("nC beside a three-channel sensor 2 is taken") << 1 << 3 << true << "nC" << true;
        QTest::newRow("sensor 1's own name after it is gone is still taken") << 1 << 1 << true << "Alpha" << true;
        QTest::newRow("another name after sensor 1 is gone is dropped") << 1 << 1 << true << "Beta" << false;
        QTest::newRow("nc in other letter case is dropped") << 1 << 1 << true << "nc" << false;
        QTest::newRow("nC while sensor 1 is still said to be there is dropped")
            << 1 << 1 << false << "nC" << false;
    }
    void linesWhileSensor1IsLost()
    {
        QFETCH(int, n1);
        QFETCH(int, n2);
        QFETCH(bool, gone);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        Rig g(n1, n2);
        g.start();
        QVERIFY(g.data(dataLine(n1, n2)).Accepted);
        // ResetSensor plays the "not connected" answer and leaves sensor 1 with one channel, so
        // the next line is built with a one-channel block for it.
        if (gone) ResetSensor(g.kvr.Sensor1);
        const int now1 = gone ? 1 : n1;
        const Sensor before1 = g.kvr.Sensor1, before2 = g.kvr.Sensor2;

        const DataLineResult r = g.data(dataLine(now1, n2, name));
        QCOMPARE(r.Accepted, accepted);
        // Whether the line is taken or dropped, it produces no log entry here.
        QVERIFY(r.Log.isEmpty());
        for (const TextTable* t : {&g.RL, &g.M1, &g.M2}) QCOMPARE(t->RowCount(), accepted ? 2 : 1);
        if (!accepted) {
            QCOMPARE(g.kvr.Sensor2.Wert, before2.Wert);
            QCOMPARE(g.kvr.Sensor2.Temp, before2.Temp);
            return;
        }
        const DataLineLayout l = LayoutFor(now1, n2);
        // Sensor 2's head value sits after its name and, for a multi-channel head, after its
        // channel blocks: for 1,3 that is 8 + 1 + 15 = 24.
        const int head2 = l.Sensor2Start + 1 + 5 * (n2 > 1 ? n2 : 0);
        // Sensor 1's cells as the line gives them, sensor 2's value, dose and temperature.
        const QStringList sum = {"14.12.2026", "10:20:30",        cellOf(2), cellOf(head2),
                                 cellOf(4),    cellOf(head2 + 2), cellOf(7), cellOf(head2 + 5)};
        // Sensor 1's one-channel fields 2, 4 and 7 still fill its value, dose and temperature
        // cells.
        QCOMPARE(g.RL.Row(2), sum);
        QCOMPARE(g.RL.ColumnName(3), QString("Alpha"));
        const Sensor& s2 = g.kvr.Sensor2;
        QCOMPARE(s2.Wert[0], valueOf(head2));
        QCOMPARE(s2.Dosis[0], valueOf(head2 + 2));
        QCOMPARE(s2.Temp, valueOf(head2 + 5));
        QCOMPARE(r.Grid[1].Value.value_or("?"), cellOf(head2) + QStringLiteral(" bU"));
        // Sensor 2's channel values land in its table at column 3i, counted from its name field.
        for (int i = 1; i < n2; ++i) QCOMPARE(g.M2.Cell(3 * i, 2), cellOf(l.Sensor2Start + 1 + 5 * (i - 1)));
        // The lost head's value and live row stay as its loss left them; its channel cells are empty.
        QCOMPARE(g.kvr.Sensor1.Wert, before1.Wert);
        QVERIFY(!r.Grid[0].Label && !r.Grid[0].Value);
        QCOMPARE(g.M1.Cell(2, 2), QString("10:20:30"));
        // The header emptied sensor 1's table when it had two channels; the new row has date and
        // time but no channel value.
        if (n1 > 1) QCOMPARE(g.M1.Cell(3, 2), QString());
    }

    // A head that comes back within the series answers with its identity, not with the names
    // and units of the recording's header: its record and the file's description of its rows
    // get those back from what the series kept, once its answer is read whole.
    void headThatComesBackIsNamedAsBefore_data()
    {
        QTest::addColumn<int>("n1");   // sensor 1's channels at the start
        QTest::addColumn<int>("back"); // and when it comes back
        QTest::addColumn<bool>("restored");
        QTest::newRow("one-channel head back") << 1 << 1 << true;
        QTest::newRow("two-channel head back") << 2 << 2 << true;
        QTest::newRow("back with another channel count: another head, nothing restored") << 2 << 1 << false;
    }
    void headThatComesBackIsNamedAsBefore()
    {
        QFETCH(int, n1);
        QFETCH(int, back);
        QFETCH(bool, restored);
        Rig g(n1, 1);
        Sensor& s1 = g.kvr.Sensor1;
        // A type number set before the series, so the kept description can be told apart from the
        // later answer's.
        s1.TypNumber[0] = "T-1";
        g.start();
        QVERIFY(g.data(dataLine(n1, 1)).Accepted);
        ResetSensor(s1); // "Sensor 1: not connected"
        QVERIFY(g.data(dataLine(1, 1, "nC")).Accepted);
        // A snapshot of the description taken while the head was connected, used to compare the
        // restored channel names and units.
        const SensorDescription kept = *g.heads.Sensor1;

        // "Sensor 1: connected" opens the answer; its channel count has arrived, its type
        // number not yet. Its rows are taken, but a half-read record describes nothing.
        s1.connected = true;
        s1.NumberOfChannels = back;
        g.flags.ReadSensor1 = true;
        // The line is taken while ReadSensor1 is set, yet the description still shows the earlier
        // type number and channel count.
        QVERIFY(g.data(dataLine(back, 1)).Accepted);
        QCOMPARE(g.heads.Sensor1->TypNumber[0], QString("T-1"));
        QCOMPARE(g.heads.Sensor1->NumberOfChannels, n1);

        // The rest of the answer, up to its END line: the type name the answer gives and a unit.
        s1.TypNumber[0] = "T-2";
        s1.SensorTyp[0] = "AlphaType";
        s1.Einheit[0] = "newU";
        s1.ShowSum = true;
        g.flags.ReadSensor1 = false;
        const DataLineResult r = g.data(dataLine(back, 1));
        QVERIFY(r.Accepted);
        // For back = 2 the head value is field 1 + 1 + 10 = 12; for back = 1 it is field 2.
        const int head1 = LayoutFor(back, 1).Sensor1Start + 1 + 5 * (back > 1 ? back : 0);
        // Row 4: the first line, the "nC" line, the line read during the answer, then this one.
        QCOMPARE(g.RL.Cell(3, 4), cellOf(head1));
        QCOMPARE(s1.Wert[0], valueOf(head1));
        QCOMPARE(s1.Einheit[0], QString("newU")); // the answer's unit wins
        // With the same channel count, the head's name and dose unit come back from the series.
        // With another count, the answer's type name stays and the dose unit is empty.
        QCOMPARE(s1.SensorTyp[0], restored ? QString("Alpha") : QString("AlphaType"));
        QCOMPARE(s1.DosisEinheit[0], restored ? QString("aD") : QString());
        for (int k = 1; k <= back; ++k) {
            // Channel entries are compared only for a multi-channel head.
            if (back == 1) break;
            QCOMPARE(s1.SensorTyp[k], kept.SensorTyp[k]);
            QCOMPARE(s1.Einheit[k], kept.Einheit[k]);
            QCOMPARE(s1.DosisEinheit[k], kept.DosisEinheit[k]);
            // Channel k's value is field 2 + 5(k - 1), since sensor 1's blocks start after field
            // 1.
            QCOMPARE(g.M1.Cell(3 * k, 4), cellOf(1 + 1 + 5 * (k - 1)));
        }
        QCOMPARE(r.Grid[0].Value.value_or("?"), cellOf(head1) + QStringLiteral(" newU"));
        // With no dose unit, the dose text ends in a lone space.
        QCOMPARE(r.Grid[0].Dose.value_or("?"),
                 cellOf(head1 + 2) + (restored ? QStringLiteral(" aD") : QString(" ")));

        // The file describes the head's rows from its record as it now stands.
        const SensorDescription& d = *g.heads.Sensor1;
        // Once ReadSensor1 is cleared, the description is renewed from the record: the new channel
        // count and type number, and the names and units as restored.
        QCOMPARE(d.NumberOfChannels, back);
        QCOMPARE(d.TypNumber[0], QString("T-2"));
        QCOMPARE(d.SensorTyp, s1.SensorTyp);
        QCOMPARE(d.Einheit, s1.Einheit);
        QCOMPARE(d.DosisEinheit, s1.DosisEinheit);
    }

    // What the saved file says of a head is kept from the rows it gave while connected: its
    // "not connected" line resets the record, not the description of the rows already taken,
    // rows taken after it do not renew it, and the next series starts with none.
    void headsAreKeptAsTheyWereAtTheirRows()
    {
        Rig g(2, 1);
        Sensor& s1 = g.kvr.Sensor1;
        s1.Serialnumber = "S1-7";
        s1.CalibDate = "01.02.2026";
        s1.TypNumber[0] = "T-2";
        // Entries past the two channels are left empty.
        s1.Wavelenght = {"w0", "w1", "w2", "", ""};
        s1.Messbereich = {"m0", "m1", "m2", "", ""};
        g.kvr.Sensor2.connected = false;
        // A description left over from an earlier series, which start() has to clear.
        g.heads.Sensor2 = SensorDescription{}; // left by an earlier series
        g.start();
        // After a new header there is no description until a row is taken.
        QVERIFY(!g.heads.Sensor1 && !g.heads.Sensor2);

        QVERIFY(g.data(dataLine(2, 1, "Alpha", "nC")).Accepted);
        QVERIFY(g.heads.Sensor1);
        QVERIFY(!g.heads.Sensor2); // gave no row while connected
        // On failure the lambda's QCOMPAREs return only from the lambda, hence the
        // currentTestFailed check after its second call.
        const auto expectKept = [&g] {
            const SensorDescription& d = *g.heads.Sensor1;
            QCOMPARE(d.NumberOfChannels, 2);
            QCOMPARE(d.Serialnumber, QString("S1-7"));
            QCOMPARE(d.CalibDate, QString("01.02.2026"));
            QCOMPARE(d.TypNumber[0], QString("T-2"));
            QCOMPARE(d.Wavelenght[2], QString("w2"));
            QCOMPARE(d.Messbereich[1], QString("m1"));
            QCOMPARE(d.SensorTyp[0], QString("Alpha")); // named by the first row
            // Channel names and units come from the header's a2, au1 and ad2 entries.
            QCOMPARE(d.SensorTyp[2], QString("a2"));
            QCOMPARE(d.Einheit[0], QString("aU"));
            QCOMPARE(d.Einheit[1], QString("au1"));
            QCOMPARE(d.DosisEinheit[0], QString("aD"));
            QCOMPARE(d.DosisEinheit[2], QString("ad2"));
        };
        expectKept();

        ResetSensor(s1); // "Sensor 1: not connected"
        // After the reset a one-channel "Alpha" line is accepted, but the description keeps the
        // two-channel state.
        QVERIFY(g.data(dataLine(1, 1, "Alpha", "nC")).Accepted);
        expectKept();
        if (QTest::currentTestFailed()) return;
        QVERIFY(!g.heads.Sensor2);

        // Clearing ReadData and taking a new header starts a series with no descriptions.
        g.flags.ReadData = false;
        g.start();
        QVERIFY(!g.heads.Sensor1 && !g.heads.Sensor2);
    }

    void connectedWithoutSumShowsTemperatureLabel()
    {
        Rig g(1, 1);
        g.kvr.Sensor1.ShowSum = false;
        g.start();
        const DataLineResult r = g.data(dataLine(1, 1));
        // Without a sum, the label names the head's temperature and no value is shown, yet the
        // record still takes field 2.
        QCOMPARE(r.Grid[0].Label.value_or("?"), QString("Alpha Temperature"));
        QVERIFY(!r.Grid[0].Value);
        QCOMPARE(g.kvr.Sensor1.Wert[0], 2.5);
    }

    void unparsableFieldKeepsRecordButFillsCell()
    {
        Rig g(2, 1);
        g.kvr.Sensor1.Wert[1] = 42;
        g.start();
        QStringList f = dataLine(2, 1).split(';');
        // Field 2 is channel 1's value in the 2,1 layout.
        f[1] = "--"; // field 2: channel 1 value
        QVERIFY(g.data(f.join(';')).Accepted);
        // The raw text goes into the cell while the record keeps 42, and the next field, the
        // offset, still parses.
        QCOMPARE(g.M1.Cell(3, 1), QString("--"));
        QCOMPARE(g.kvr.Sensor1.Wert[1], 42.0);
        QCOMPARE(g.kvr.Sensor1.Offset[1], 3.5);
    }

    void elapsedTime_data()
    {
        QTest::addColumn<double>("startBefore"); // days before the arrival; 0: first sample
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("elapsed");
        // StartTime 0 marks the first sample; otherwise elapsed is Arrival − StartTime shown as
        // hh:mm:ss. 25 hours shows 01:00:00, so whole days are dropped.
        QTest::newRow("first sample") << 0.0 << true << "00:00:00";
        QTest::newRow("90 s") << 90.0 / 86400 << false << "00:01:30";
        QTest::newRow("25 hours") << 25.0 / 24 << false << "01:00:00";
    }
    void elapsedTime()
    {
        QFETCH(double, startBefore);
        QFETCH(bool, first);
        QFETCH(QString, elapsed);
        Rig g(1, 1);
        g.start();
        // startBefore is in days and is subtracted from the arrival.
        g.in.StartTime = startBefore == 0 ? 0 : kArrival - startBefore;
        const DataLineResult r = g.data(dataLine(1, 1));
        QCOMPARE(r.FirstSample, first);
        QCOMPARE(r.Elapsed, elapsed);
        QCOMPARE(g.kvr.Zeit, elapsed);
    }

    void everyLineAddsOneRowToEachTable()
    {
        Rig g(1, 4);
        g.start();
        for (int i = 0; i < 5; ++i) {
            // Each line arrives one second after the one before, so the fifth arrives at 10:20:34.
            g.in.Arrival = kArrival + i / 86400.0;
            const DataLineResult r = g.data(dataLine(1, 4));
            QCOMPARE(r.Row, i + 1);
            QVERIFY(!r.FirstSample || i == 0);
            // From the second line on a start time is set, so only the first line reports
            // FirstSample.
            g.in.StartTime = kArrival;
        }
        QCOMPARE(g.RL.RowCount(), 5);
        QCOMPARE(g.M1.RowCount(), 5);
        QCOMPARE(g.M2.RowCount(), 5);
        QCOMPARE(g.M1.Cell(2, 5), QString("10:20:34"));
        QCOMPARE(g.M2.ColCount(), 14);
        // Column 12 is 3 × 4, channel 4's value. Sensor 2's name is field 8 in the 1,4 layout, so
        // channel 4's value is field 8 + 15 + 1 = 24.
        QCOMPARE(g.M2.Cell(12, 5), cellOf(8 + 15 + 1));
    }

    // A one-channel head's table keeps the rows of an earlier series; the new sample's date
    // and time go to the sum table's row number, the row appended at its end stays empty.
    void oneChannelTableWithOldRowsGetsTheSumRowNumber()
    {
        Rig g(1, 2);
        g.M1.SetColCount(5);
        // Three old rows, each with only three cells given.
        for (int i = 1; i <= 3; ++i) g.M1.AddRow({"old date", "old time", QString("kept %1").arg(i)});
        g.start();
        // The header leaves a one-channel head's rows in place.
        QCOMPARE(g.M1.RowCount(), 3);
        for (int i = 0; i < 2; ++i) {
            g.in.Arrival = kArrival + i / 86400.0;
            QCOMPARE(g.data(dataLine(1, 2)).Row, i + 1);
        }
        QCOMPARE(g.RL.RowCount(), 2);
        QCOMPARE(g.M1.RowCount(), 5);
        // Rows 1 and 2 get the two samples' dates and times over the old ones, row 3 stays as it
        // was, and rows 4 and 5 are the empty rows appended once per sample.
        const QStringList expected[5] = {
            {"14.12.2026", "10:20:30", "kept 1", "", ""},
            {"14.12.2026", "10:20:31", "kept 2", "", ""},
            {"old date", "old time", "kept 3", "", ""},
            {"", "", "", "", ""},
            {"", "", "", "", ""},
        };
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 5; ++c) QCOMPARE(g.M1.Cell(c, r), expected[r - 1][c - 1]);
        // The multi-channel head's table was emptied by the header and stays in step.
        QCOMPARE(g.M2.RowCount(), 2);
        QCOMPARE(g.M2.Cell(2, 2), QString("10:20:31"));
    }
};

// QTEST_GUILESS_MAIN provides a main that needs no GUI application. The moc include supplies the
// Q_OBJECT code for a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestRecording)
#include "test_recording.moc"
