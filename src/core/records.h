#pragma once
// The device record with its two sensor records: identity, ratings and the values of the
// latest sample. Arrays have five slots: 0 is the head as a whole, 1..4 its channels.
#include <QString>
#include <QChar>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kvr {

constexpr int kSlots = 5;
using StrArr = std::array<QString, kSlots>;
using DblArr = std::array<double, kSlots>;

struct Sensor {
    bool connected = false;
    bool ShowSum = false;
    QString Serialnumber;
    StrArr TypNumber;
    int TypNumberCounter = 0;
    QString CalibDate;
    double CalibFactor = 0, AmpUpLimit = 0, AmpDownLimit = 0;
    StrArr Wavelenght;
    StrArr Messbereich;
    double Offset1 = 0, Offset2 = 0;
    QString BuildDate;
    QString MemNr;
    QString OpHours, OpHoursCalib, OpHoursMeas, MaxTemp, MinTemp;
    QString leerzeile;
    QString SensorEinheit;
    int NumberOfChannels = 0; // 1..4 once reset; 0 until the first reset
    StrArr Kanalnummer;
    StrArr SensorTyp;
    StrArr Einheit;
    StrArr DosisEinheit;
    DblArr Wert{};
    DblArr Dosis{};
    DblArr Offset{};
    DblArr Min{};
    DblArr Max{};
    StrArr Color;
    double Temp = 0;
    QString TempText;
};

struct Device {
    QString TextZeile;
    QString Firmware;
    QString Typ;
    QString Client;
    QString BuildDate;
    QString Serialnumber;
    QString Notiz;
    QString leerzeile;
    QString Intervall;
    QString Averaging;
    QString separator;
    QChar ZSeparator;
    Sensor Sensor1;
    Sensor Sensor2;
    QString Zeit;
};

// What a data file says of a head: its info block and the titles of its columns.
struct SensorDescription {
    int NumberOfChannels = 1;
    QString Serialnumber;
    QString CalibDate;
    StrArr TypNumber;
    StrArr Wavelenght;
    StrArr Messbereich;
    StrArr SensorTyp;
    StrArr Einheit;
    StrArr DosisEinheit;
};
SensorDescription DescribeSensor(const Sensor& s);

// The heads that gave rows to the current series, each as it was at the last row it gave while
// connected. A head that reports "not connected" is reset at once, while its rows stay in the
// tables: without this, the file they are saved to could no longer tell which head and unit
// they came from.
struct RecordedHeads {
    std::optional<SensorDescription> Sensor1;
    std::optional<SensorDescription> Sensor2;
};

// Resets the measured state of one head. Identity that outlives a reconnect (serial number,
// calibration date, channel numbers, colours, temperature, unit line) is left alone, so a
// record is never reset by assigning a fresh one.
void ResetSensor(Sensor& s);
void ResetSensorRecords(Device& d);

// Whether a slot's minimum and maximum come from at least one sample. Until a sample counts,
// the minimum stands above the maximum (the values a connect, a recording start or a window
// without rows leaves), and then the slot has no minimum, maximum or window dose to show.
inline bool HasSamples(const Sensor& s, int slot)
{
    const double mn = s.Min[std::size_t(slot)], mx = s.Max[std::size_t(slot)];
    return std::isfinite(mn) && std::isfinite(mx) && mn <= mx;
}

// Whether a slot has a dose to show: one that is not zero (a device may send a dose without
// its minimum and maximum), or the sum of at least one sample.
inline bool HasDose(const Sensor& s, int slot)
{
    return s.Dosis[std::size_t(slot)] != 0 || HasSamples(s, slot);
}

// Clamps a channel count to the array bounds; used wherever a count is taken from outside.
inline bool ValidChannelCount(int n)
{
    return n >= 1 && n <= 4;
}

} // namespace kvr
