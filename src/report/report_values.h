#pragma once
// The report's variables: every [name] of the layout is answered from the device record, the
// dose cells of the live grid and the first and last row of the sum table. Nothing here
// reads a window, so the values can be checked without one.
#include "core/records.h"

#include <QString>
#include <QStringList>

namespace kvr {

struct ReportData {
    const Device* KVR = nullptr;
    // The live grid's dose cell of sensor 1 and sensor 2 (column 2, rows 1 and 2).
    QString DoseCell1, DoseCell2;
    // Date and time (columns 1 and 2) of the sum table's first and last row; no rows: empty.
    bool HasRows = false;
    QString FirstDate, FirstTime, LastDate, LastTime;
};

// Sets value to the text of the variable name (letter case ignored) and returns true; a name
// that is no report variable leaves value as it is and returns false.
bool ReportValue(const ReportData& data, const QString& name, QString& value);
// Every variable name the report knows, in the letter case of the layout.
QStringList ReportVariableNames();

// A span of days as hours:minutes:seconds with the total hours, so a recording of more than
// a day shows "25:00:00" rather than the time of day "01:00:00". Whole seconds, cut not rounded.
QString DurationText(double days);

} // namespace kvr
