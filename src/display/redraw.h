#pragma once
// The charts' part of the redraw from the result tables: the replay of every row and the
// ranges, margins, captions and colours that follow it. The main window adds what needs
// widgets (the busy indicator, the inspectors, the live grid).
#include "livecharts.h"
#include "rowvalues.h"

namespace kvr {

class TextTable;

// Zeroes the sum chart's previous values, clears the four charts, takes the time base from
// the first row whose Date and Time convert (Zeit keeps its value when none does), takes the
// process-wide decimal separator from that row's Temp. CH1 cell and replays every row that
// has a time. Each cell is read under the separator it carries, as the window dose reads it.
// A temperature cell that does not convert leaves its trace at the last good value.
// The caller suspends painting and restores the format record (ChartPaintGuard).
void ReplayTables(LiveCharts& c, ChartBook& b, const Device& KVR, const ChartOptions& o, const TextTable& RL,
                  const RowValueStore& values);

// After the replay: every chart shown over the whole series (WholeSeries of the rows and
// [StartTime, Zeit]), its Y ranges by the range rule over all samples or the fixed settings,
// the sum chart's temperature scale at its own 0 .. 80, and the scales labelled, coloured and
// shown for the sensors and channels present.
void RangeChartsAfterReplay(LiveCharts& c, const ChartBook& b, const Device& KVR, const ChartOptions& o,
                            const RowValueStore& values);

} // namespace kvr
