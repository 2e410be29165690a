#pragma once
// Dose, minimum and maximum of each sensor and channel over the rows in a time window (the
// sum chart's visible X range), and the text of the live grid's dose column.
#include "core/records.h"
#include "core/runtime.h"
#include "rowvalues.h"

namespace kvr {

class TextTable;

// What Min and Max hold when no row counted: the largest single-precision value.
constexpr double kDoseMinReset = 3.4028234663852886e38;
constexpr double kDoseMaxReset = -3.4028234663852886e38;

// Resets Dosis, Min and Max in slots 0..4 of both sensors, then takes every row whose
// date-time, in whole seconds, lies within [low, high] (either order; each end rounded to the
// millisecond and its milliseconds dropped): for a connected sensor its sum-table value (slot
// 0) and, with more than one channel, each channel's value (slots 1..N). A row whose date or
// time does not convert is not in any window. Each cell is read under the decimal separator
// it carries, so the results depend on the window and the tables alone, never on the
// separator in force or on how the window was reached; a cell that converts under neither
// counts for nothing in its slot (UnreadableDoseCells tells how many), the rest of the row
// still counts.
//
// Before the sums, the process-wide decimal separator is taken from the sensor-1 cell of the
// first row not earlier than the window's start ('.' if it holds one, then ',' if it holds
// one) and left so: the dose text of the live grid is written with it.
//
// Sums run in row order, so they equal a plain loop over the same rows to the last bit.
void Integral(Device& kvr, const RowValueStore& store, const TextTable& RL, TDateTime low, TDateTime high);

// How many of the cells that the dose over the whole series would take convert under
// neither separator (or are missing from a channel table cut short): the values that every
// dose, minimum and maximum leaves out. Rows without a time are in no window and not counted.
long long UnreadableDoseCells(const Device& kvr, const RowValueStore& store);
// How many rows of the sum table have no time because their date or time does not convert
// (a file's empty date and time read as "0"): rows that every window, and so every dose,
// minimum and maximum, leaves out whole.
long long RowsWithoutTime(const RowValueStore& store);
// What the user is told after opening a file with such cells or rows, in one message; empty
// when there are none.
QString LeftOutOfDoseMessage(long long cells, long long rows);

// The live grid's dose cell of a sensor: its window dose in the general format with 8
// significant digits, a blank and its dose unit, when its sum is shown and the window held a
// sample of it; otherwise empty.
QString WindowDoseText(const Sensor& s);

} // namespace kvr
