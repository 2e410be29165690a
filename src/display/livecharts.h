#pragma once
// Live and replay drawing of the four charts: the sum chart (RChart1), the sensor charts
// (MultiChart1, MultiChart2) and the all-channels chart (ChannelRChart). These are plain
// functions over the chart models, the main window's chart bookkeeping, the Device record
// and a snapshot of the settings dialog, so they run and are tested without any window.
#include "rchart_model.h"
#include "rowvalues.h"
#include "core/records.h"
#include "core/runtime.h"
#include <array>
#include <initializer_list>

namespace kvr {

class TextTable;

// The chart bookkeeping fields of the main window.
struct ChartBook {
    double DataCnt = 0;        // sum chart's sample counter
    double DataCnt1 = 0;       // CH1 chart
    double DataCnt2 = 0;       // CH2 chart
    double DataCntChannel = 0; // all-channels chart: a counter of its own, so that the CH1
                               // chart and it do not halve each other's running windows
    TDateTime Zeit = 0;
    TDateTime StartTime = 0, StartTime1 = 0, StartTime2 = 0, StartTimeChanne = 0;
    TDateTime OldDateTime = 0, OldDateTime1 = 0, OldDateTime2 = 0, OldDateTimeChannel = 0;
    double Save1 = 0, Save2 = 0;
    double TempSave1 = 0, TempSave2 = 0;
    DblArr SaveMulti1{}, SaveMulti2{}, SaveChannel{};
};

// Every value of the settings dialog that the drawing reads, named after its control.
// The main window fills it from TSetupForm before each sample (the dialog may be open, and
// its current values count). Index 0 of the channel arrays is unused.
struct ChartOptions {
    // "Sum graph"
    bool DisplayModeSwitch = true; // on: running, off: compressing
    int DisplayTimeNumIO = 30;     // seconds
    bool CH1_AutoRangeSwitch = true;
    double CH1_minRangeIO = 0, CH1_maxRangeIO = 200;
    bool CH2_AutoRangeSwitch = true;
    double CH2_minRangeIO = 0, CH2_maxRangeIO = 200;
    // "Show channels in one graph (up to 4 channels)"
    bool AddChannels = true;         // ticked
    bool AddChannelsEnabled = false; // enabled (both sensors, 3 or 4 channels in all)
    bool Channel_DisplayModeSwitch = true;
    int Channel_DisplayTimeNumIO = 30;
    bool Channel_AutoRangeSwitch = true;
    double Channel_minRangeIO = 0, Channel_maxRangeIO = 200;
    // "CH1 graph"
    bool G1_DisplayModeSwitch = true;
    int G1_DisplayTimeNumIO = 30;
    bool G1_AutoRangeSwitch = true;
    double G1_minRangeIO = 0, G1_maxRangeIO = 200;
    std::array<bool, 5> Multi1_CheckBox{false, true, true, true, true};
    std::array<TColor, 5> Multi1_Color{0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x800000};
    // "CH2 graph"
    bool G2_DisplayModeSwitch = true;
    int G2_DisplayTimeNumIO = 30;
    bool G2_AutoRangeSwitch = true;
    double G2_minRangeIO = 0, G2_maxRangeIO = 200;
    std::array<bool, 5> Multi2_CheckBox{false, true, true, true, true};
    std::array<TColor, 5> Multi2_Color{0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x800000};

    bool AllChannelsInUse() const { return AddChannels && AddChannelsEnabled; }
};

// Colours the sum chart uses (red in the low byte).
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clTeal = 0x808000;
constexpr TColor clOlive = 0x008080;

// The sum chart's temperature scale as the form sets it; the live drawing never fits it.
constexpr double kTempScaleLow = 0;
constexpr double kTempScaleHigh = 80;

// The four charts of the main window.
struct LiveCharts {
    RChartModel RChart1;
    RChartModel MultiChart1;
    RChartModel MultiChart2;
    RChartModel ChannelRChart;
};

// ---- the charts as the main window's form builds them ----
void SetupSumChart(RChartModel& RChart1);
void SetupMultiChart1(RChartModel& MultiChart1);
void SetupMultiChart2(RChartModel& MultiChart2);
void SetupChannelChart(RChartModel& ChannelRChart);
void SetupCharts(LiveCharts& c);

// ---- hooks of the main window ----
// PostCreate: the first windows of the sum, CH1 and CH2 charts, from `now` for the display
// time of each, Y 0 to 200.
void SetInitialWindows(LiveCharts& c, const ChartOptions& o, TDateTime now);
// The recording header: clears the four charts, zeroes every counter, StartTime and every
// previous value, so each trace of the new recording starts from 0.
void ResetChartsForRecording(LiveCharts& c, ChartBook& b);
// A display-mode switch of one chart: clears it and zeroes its counter, start time and the
// previous values of its traces.
void ResetSumChartMode(RChartModel& RChart1, ChartBook& b);
void ResetMultiChart1Mode(RChartModel& MultiChart1, ChartBook& b);
void ResetMultiChart2Mode(RChartModel& MultiChart2, ChartBook& b);
void ResetChannelChartMode(RChartModel& ChannelRChart, ChartBook& b);
// The first sample of a time base (the caller runs it while StartTime is 0, after setting
// Zeit): all start times := Zeit, each chart's window opens 1.05 display times wide, Y 0 to
// 200, then AutoRangeYOnly on layers 1 and 2; old times := StartTime.
void FirstSampleWindows(LiveCharts& c, ChartBook& b, const ChartOptions& o);
// Scales of a sensor chart from its sensor (the header and the redraw): margin 52 per
// channel, all four scale colours from the colour boxes, captions and visibility for 1..4.
void SetupChannelChartScales(RChartModel& chart, const Sensor& s, const std::array<TColor, 5>& colors);
// Scales of the all-channels chart: sensor 1's channels then sensor 2's, the rest hidden; a
// one-channel sensor's scale is captioned with its head unit, as the recording header does.
// Counts outside 1..4 or above four in all leave the scales as they are.
void SetupAllChannelScales(RChartModel& ChannelRChart, const Sensor& s1, const Sensor& s2,
                           const std::array<TColor, 5>& colors1, const std::array<TColor, 5>& colors2);

// ---- live drawing of the current sample (Zeit and the Sensor records hold it) ----
void UpdateChartAuto(RChartModel& RChart1, ChartBook& b, const Device& KVR, const ChartOptions& o);
void UpdateMultiChart1(RChartModel& MultiChart1, ChartBook& b, const Device& KVR, const ChartOptions& o);
void UpdateMultiChart2(RChartModel& MultiChart2, ChartBook& b, const Device& KVR, const ChartOptions& o);
void UpdateChannelView(RChartModel& ChannelRChart, ChartBook& b, const Device& KVR, const ChartOptions& o);
// The chart calls of one data line: the sum chart always, each sensor chart while its
// sensor is connected, the all-channels chart while AddChannels is ticked and enabled.
void UpdateLiveCharts(LiveCharts& c, ChartBook& b, const Device& KVR, const ChartOptions& o);

// ---- replay of one table row (no fit, no removal, no counting) ----
// Segments start at OldDateTime. Cells come from the store of parsed values, read with the
// current decimal separator.
void UpdateTempChartTime(RChartModel& RChart1, ChartBook& b, TDateTime Time, double Wert1, double Wert2,
                         bool Zwei);
// A sum-table cell that is not a number is drawn and stored as 0.
void UpdateChartTimeAuto(RChartModel& RChart1, ChartBook& b, const Device& KVR, const RowValueStore& values,
                         int Zeile);
// A channel cell that is not a number draws nothing for its trace in that row; the trace
// goes on from its last good value. These three suspend painting of their chart and leave
// it suspended (the redraw allows it again; see ChartPaintGuard).
void UpdateChannelViewTime(RChartModel& ChannelRChart, ChartBook& b, const Device& KVR, const ChartOptions& o,
                           const RowValueStore& values, TDateTime Time, int Zeile);
void UpdateChart1Time(RChartModel& MultiChart1, ChartBook& b, const Device& KVR, const ChartOptions& o,
                      const RowValueStore& values, TDateTime Time, int Zeile);
void UpdateChart2Time(RChartModel& MultiChart2, ChartBook& b, const Device& KVR, const ChartOptions& o,
                      const RowValueStore& values, TDateTime Time, int Zeile);

// Suspends painting of the given charts and the process-wide format record for a redraw,
// and restores both when it ends, also when a conversion error ends it early.
class ChartPaintGuard {
public:
    explicit ChartPaintGuard(std::initializer_list<RChartModel*> charts);
    ~ChartPaintGuard();
    ChartPaintGuard(const ChartPaintGuard&) = delete;
    ChartPaintGuard& operator=(const ChartPaintGuard&) = delete;

private:
    std::array<RChartModel*, 4> m_charts{};
    int m_count = 0;
    TFormatSettings m_formats;
};

} // namespace kvr
