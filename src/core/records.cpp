/*
 * Resets a head's per-slot readings, and copies its identity into the description that a data file
 * carries.
 */
#include "records.h"

namespace kvr {

void ResetSensor(Sensor& s)
{
    s.connected = false;
    s.ShowSum = false;
    // One channel, so the count is in the range 1..4 after every reset.
    s.NumberOfChannels = 1;
    for (int i = 0; i < kSlots; ++i) {
        s.TypNumber[i].clear();
        s.Wavelenght[i].clear();
        s.Messbereich[i].clear();
        s.SensorTyp[i].clear();
        s.Einheit[i].clear();
        s.DosisEinheit[i].clear();
        s.Wert[i] = 0.0;
        s.Dosis[i] = 0.0;
        s.Offset[i] = 0.0;
        s.Max[i] = 0.0;
        // A minimum of infinity against a maximum of 0 keeps HasSamples false until a sample
        // counts.
        s.Min[i] = std::numeric_limits<double>::infinity();
    }
}

SensorDescription DescribeSensor(const Sensor& s)
{
    SensorDescription d;
    d.NumberOfChannels = s.NumberOfChannels;
    d.Serialnumber = s.Serialnumber;
    d.CalibDate = s.CalibDate;
    d.TypNumber = s.TypNumber;
    d.Wavelenght = s.Wavelenght;
    d.Messbereich = s.Messbereich;
    d.SensorTyp = s.SensorTyp;
    d.Einheit = s.Einheit;
    d.DosisEinheit = s.DosisEinheit;
    return d;
}

void ResetSensorRecords(Device& d)
{
    ResetSensor(d.Sensor1);
    ResetSensor(d.Sensor2);
}

} // namespace kvr
