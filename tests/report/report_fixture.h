/*
 * Builds fixed report inputs: a device with two connected sensors, a two-row summed table, and
 * report data whose first and last date and time match that table's rows. The report data keeps
 * only a pointer to the device, so the device must outlive it.
 */
#pragma once
// A device with two heads as a loaded file leaves it: sensor 1 with three channels, sensor 2
// with two, units and ranges with ², µ and °, one dose cell filled and one empty.
#include "core/records.h"
#include "core/texttable.h"
#include "report/report_values.h"

#include <QStringList>

namespace kvr::fixture {

inline void fillDevice(Device& kvr)
{
    ResetSensorRecords(kvr);
    kvr.TextZeile = "KVR-2";
    kvr.Typ = "KVR Radiometer";
    kvr.Firmware = "V1.23";
    kvr.BuildDate = "01.03.2024";
    kvr.Serialnumber = "KVR-0042";

    Sensor& a = kvr.Sensor1;
    a.connected = true;
    a.NumberOfChannels = 3;
    a.SensorTyp = {"UVAB", "UVA", "UVB", "UVC", ""};
    a.Serialnumber = "S1-1041";
    a.TypNumber[0] = "UV-1";
    a.Wavelenght = {"280 - 400 nm", "315 - 400 nm", "280 - 315 nm", "200 - 280 nm", ""};
    a.Messbereich = {"", QString::fromUtf8("0 - 2000 µW/cm²"), QString::fromUtf8("0 - 20 mW/cm²"),
                     QString::fromUtf8("0 - 5 mW/cm²"), ""};
    a.CalibDate = "01.02.2024";
    a.Einheit[0] = QString::fromUtf8("mW/cm²");
    a.Max[0] = 12.5;
    a.Min[0] = 0.25;
    // Dose 3.5 of the first channel matches the dose cell "3,5 mJ/cm²" set in reportData.
    a.Dosis = {3.5, 1.5, 2, 0, 0};
    a.DosisEinheit = {QString::fromUtf8("mJ/cm²"), QString::fromUtf8("mJ/cm²"), QString::fromUtf8("mJ/cm²"),
                      QString::fromUtf8("mJ/cm²"), ""};

    Sensor& b = kvr.Sensor2;
    b.connected = true;
    b.NumberOfChannels = 2;
    b.SensorTyp = {"VIS", "RED", "TEMP", "", ""};
    b.Serialnumber = "S2-1042";
    b.TypNumber[0] = "VIS-2";
    b.Wavelenght = {"400 - 700 nm", "600 - 700 nm", QString::fromUtf8("-20 - 80 °C"), "", ""};
    b.Messbereich = {"", "0 - 100 lx", QString::fromUtf8("-20 - 80 °C"), "", ""};
    b.CalibDate = "15.05.2024";
    b.Einheit[0] = QString::fromUtf8("µW/cm²");
    b.Max[0] = 1234.5;
    b.Min[0] = 0.001;
    b.Dosis = {0, 0.75, 0, 0, 0};
    // Sensor 2 has a dose only at index 1, with a unit only there.
    b.DosisEinheit = {"", QString::fromUtf8("µJ/cm²"), "", "", ""};
}

// Twenty-five hours of recording between the first and the last row.
inline void fillSumTable(TextTable& rl)
{
    rl.SetColCount(8);
    const QStringList names{"Date", "Time", "UVAB", "VIS", "Dose UVAB", "Dose VIS", "Temp. UVAB", "Temp. VIS"};
    // Columns are numbered from 1, hence names[c - 1].
    for (int c = 1; c <= 8; ++c) rl.SetColumnName(c, names[c - 1]);
    // Decimal commas as the program writes them; the empty "Dose VIS" cell is the unfilled dose
    // cell.
    rl.AddRow({"14.12.2026", "10:00:00", "12,5", "1234,5", "3,5", "", "21", "22"});
    // 10:00 on 14.12 to 11:00 on 15.12 is 25 hours.
    rl.AddRow({"15.12.2026", "11:00:00", "0,25", "0,001", "3,5", "", "21,1", "22,1"});
}

inline ReportData reportData(const Device& kvr)
{
    ReportData d;
    // Only the address is stored.
    d.KVR = &kvr;
    d.DoseCell1 = QString::fromUtf8("3,5 mJ/cm²");
    d.HasRows = true;
    // These four values repeat the first and last row of fillSumTable.
    d.FirstDate = "14.12.2026";
    d.FirstTime = "10:00:00";
    d.LastDate = "15.12.2026";
    d.LastTime = "11:00:00";
    return d;
}

} // namespace kvr::fixture
