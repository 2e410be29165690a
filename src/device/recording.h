#pragma once
// A running recording: the header line that starts a series and the data lines that fill it.
// These functions update the Device record and the three result tables and say, in a plain
// result, what the window has to show, hide, scale and draw; they touch no widget, so the
// whole road from a received line to the tables can be checked without a display.
#include "core/colors.h"
#include "core/records.h"
#include "core/runtime.h"
#include "core/texttable.h"

#include <QString>
#include <array>
#include <optional>

namespace kvr {

// The three result tables: the sum table and the channel tables of sensor 1 and 2; and the
// description of each head that gave them rows, which the header empties and every row that
// a connected head gives renews once its information answer is read (null: none is kept).
struct RecordingTables {
    TextTable& RL;
    TextTable& MultiRL1;
    TextTable& MultiRL2;
    RecordedHeads* Heads = nullptr;
};

// The main window's link flags that the recording reads and writes.
struct RecordingFlags {
    bool ReadData = false;
    bool ReadDevice = false;
    bool ReadSensor1 = false;
    bool ReadSensor2 = false;
    bool HasHeader1 = false;
    bool HasHeader2 = false;
    // Lines handed over as data lines since the header (their number in the recording), and
    // whether one that did not fit the layout has been reported in this recording.
    int DataLines = 0;
    bool MisfitReported = false;
};

// The channel count as the loops may use it. The arrays hold four channels; a count from
// outside that range (a record never reset, a garbled answer) is clamped rather than
// trusted, so no line can make a loop run past them.
int ChannelCount(const Sensor& s);

// ------------------------------------------------------------------ recording header

// What the recording header reads from the settings dialog, with its current values.
struct HeaderOptions {
    std::array<TColor, 5> Multi1Color{}; // [1..4]: colour boxes of sensor 1's channels
    std::array<TColor, 5> Multi2Color{}; // [1..4]: sensor 2
    bool AddChannelsChecked = false;     // "Show channels in one graph (up to 4 channels)"
};

// The four Y scales of one chart; index 0 is Scale1Y.
struct ChartScales {
    int MarginLeft = 0;
    std::array<TColor, 4> Color{}; // ColorScale and Font.Color
    std::array<QString, 4> Caption;
    std::array<bool, 4> Visible{};
};

struct HeaderResult {
    // False when the line was ignored (a recording already runs, or it is no header):
    // then nothing changed and the window does nothing either.
    bool Taken = false;

    // When taken, the window always: shows ZeitDisplay; clears the four charts; hides the
    // tabs Multi1, Multi2 and AdChannelSheet; gives every RL column the width
    // (RL width - 10) / 8; sets DataCnt, DataCnt1, DataCnt2, StartTime and Save1 to 0.

    // Sum chart RChart1.
    bool SumScale1Visible = false;
    bool SumScale2Visible = false;
    std::optional<int> SumScale2Pos; // ScalePos of Scale2Y; unset: leave it
    QString SumScale1Caption;
    QString SumScale2Caption;

    // Live grid rows 1 and 2: shown (height 40) or hidden.
    bool LiveRow1Visible = false;
    bool LiveRow2Visible = false;

    // Tabs of multi-channel sensors, shown after the hiding above.
    bool ShowSensor1Tabs = false; // Multi1 and MultiTable1
    bool ShowSensor2Tabs = false; // Multi2 and MultiTable2

    ChartScales MultiChart1;
    ChartScales MultiChart2;

    // All-channels chart: the dialog's AddChannels enable state, the tab, and the scales
    // (set only when AddChannels is ticked and enabled).
    bool AddChannelsEnabled = false;
    bool ShowAdChannelSheet = false;
    std::optional<ChartScales> ChannelChart;
};

bool IsRecordingHeader(const QString& line);

// Starts a new series from the header line. Ignored while flags.ReadData is set.
HeaderResult HandleRecordingHeader(const QString& line, Device& kvr, RecordingFlags& flags, RecordingTables tables,
                                   const HeaderOptions& options);

// ------------------------------------------------------------------------ data lines

struct DataLineInput {
    bool CH1DoseOn = false; // the dose switches CH1_Dose and CH2_Dose
    bool CH2DoseOn = false;
    TDateTime Arrival = 0;   // the clock when the line arrived (Now())
    TDateTime StartTime = 0; // the sum chart's time base; 0 starts a new one
};

// One row of the live grid. An unset cell keeps its text.
struct LiveGridRow {
    bool Show = false;            // ShowRow(row, 40); false: leave as it is
    std::optional<QString> Label; // Cells[0,row]
    std::optional<QString> Value; // Cells[1,row]
    std::optional<QString> Dose;  // Cells[2,row]
};

struct DataLineResult {
    // False: the line left no trace (not a data line, another sensor's line, or a line whose
    // fields do not fit the layout the header and the sensor answers announced).
    bool Accepted = false;
    // For the console: the first line of a recording that did not fit, with its number.
    QString Log;
    int Row = 0;                     // the new row of RL; each table got its row at the end
    std::array<LiveGridRow, 2> Grid; // live-grid rows 1 and 2

    // When accepted, the window scrolls each table to its new row with no row selected,
    // runs the first-sample block when FirstSample is set (StartTime, StartTime1,
    // StartTime2, StartTimeChanne := Zeit; chart windows; old times := Zeit), shows
    // Elapsed in ZeitDisplay, refreshes the inspectors and draws the sample.
    bool FirstSample = false;
    TDateTime Zeit = 0; // time of the sample
    QString Elapsed;    // "hh:nn:ss" since the start; also in KVR.Zeit
};

// Takes one data line of a running recording into the records and the tables; the receive
// chain calls it only while a recording runs and no information answer is being read.
// Leaves the process-wide decimal separator at ',' whatever the line was.
DataLineResult HandleDataLine(const QString& line, Device& kvr, RecordingFlags& flags, RecordingTables tables,
                              const DataLineInput& input);

// Field positions of a data line (1-based), as the device lays them out by channel count.
struct DataLineLayout {
    int Sensor1Start = 1;
    int Sensor2Start = 8;
    int Fields = 14;
};
DataLineLayout LayoutFor(int n1, int n2);
// The number of fields a data line carries: one per ';', and the text after the last ';' when
// there is any (a last field that lost its ';').
int FieldCount(const QString& line);

} // namespace kvr
