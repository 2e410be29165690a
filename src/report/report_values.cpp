/*
 * Answers the report's variables from a ReportData record through a table of name and getter
 * pairs, built once on first use. A second table maps each lower-cased name to its entry, so
 * ReportValue finds a getter in one lookup whatever the letter case. Sensor getters pick sensor 1
 * or 2 by index, the time getters share rowSpan, and DurationText formats the recording's length.
 */
#include "report_values.h"

#include "core/runtime.h"

#include <QHash>
#include <cmath>
#include <functional>

namespace kvr {

namespace {

using Getter = std::function<QString(const ReportData&)>;

// One variable: its name in the layout's letter case and the getter that reads it from the data.
struct Entry {
    QString name;
    Getter get;
};

const Sensor& sensorOf(const ReportData& d, int s)
{
    // Any s other than 1 selects sensor 2.
    return s == 1 ? d.KVR->Sensor1 : d.KVR->Sensor2;
}
const QString& doseCell(const ReportData& d, int s)
{
    return s == 1 ? d.DoseCell1 : d.DoseCell2;
}

// First and last row of the sum table as date-times; false when either does not convert
// (a table with no rows included), and then the three time variables stay empty.
bool rowSpan(const ReportData& d, TDateTime& first, TDateTime& last)
{
    if (!d.HasRows) return false;
    TDateTime d1, t1, d2, t2;
    if (!TryStrToDate(d.FirstDate, d1) || !TryStrToTime(d.FirstTime, t1)) return false;
    if (!TryStrToDate(d.LastDate, d2) || !TryStrToTime(d.LastTime, t2)) return false;
    first = d1 + t1;
    last = d2 + t2;
    return true;
}

std::vector<Entry> buildEntries()
{
    std::vector<Entry> e;
    // Entries are appended per sensor, then the device and time entries, which is the order
    // ReportVariableNames returns.
    auto add = [&e](const QString& name, Getter g) { e.push_back({name, std::move(g)}); };
    for (int s = 1; s <= 2; ++s) {
        const QString n = QString::number(s);
        add("Sensor" + n,
            [s](const ReportData& d) { return QStringLiteral("CH%1 - ").arg(s) + sensorOf(d, s).SensorTyp[0]; });
        add("Serialnumber" + n, [s](const ReportData& d) { return sensorOf(d, s).Serialnumber; });
        add("TypNumber" + n, [s](const ReportData& d) { return sensorOf(d, s).TypNumber[0]; });
        add("Wavelength" + n, [s](const ReportData& d) { return sensorOf(d, s).Wavelenght[0]; });
        add("Calibrationdate" + n, [s](const ReportData& d) { return sensorOf(d, s).CalibDate; });
        add("Manufacturingdate" + n, [s](const ReportData& d) { return sensorOf(d, s).BuildDate; });
        add("OpHrs" + n, [s](const ReportData& d) { return sensorOf(d, s).OpHours; });
        add("OpHrssincecal" + n, [s](const ReportData& d) { return sensorOf(d, s).OpHoursCalib; });
        add("OpHrs" + n + "measuring" + n, [s](const ReportData& d) { return sensorOf(d, s).OpHoursMeas; });
        add("MaxTemp" + n, [s](const ReportData& d) { return sensorOf(d, s).MaxTemp; });
        add("MinTemp" + n, [s](const ReportData& d) { return sensorOf(d, s).MinTemp; });

        add("DoseText" + n, [s](const ReportData& d) {
            // The label shows only when the live grid's dose cell has text, so an empty cell
            // leaves both label and value blank.
            return doseCell(d, s).isEmpty() ? QString() : sensorOf(d, s).SensorTyp[0] + QStringLiteral(" dose:");
        });
        add("DOSE" + n, [s](const ReportData& d) { return doseCell(d, s); });
        add("DoseMaxText" + n, [s](const ReportData& d) {
            const Sensor& x = sensorOf(d, s);
            return x.connected ? x.SensorTyp[0] + QStringLiteral(" max:") : QString();
        });
        add("DoseMinText" + n, [s](const ReportData& d) {
            const Sensor& x = sensorOf(d, s);
            return x.connected ? x.SensorTyp[0] + QStringLiteral(" min:") : QString();
        });
        // No blank between number and unit, as the values column has always shown them.
        add("CH" + n + "MAX", [s](const ReportData& d) {
            const Sensor& x = sensorOf(d, s);
            // Both need a connected sensor with samples on index 0; otherwise the line stays
            // blank.
            return x.connected && HasSamples(x, 0) ? FloatToStr(x.Max[0]) + x.Einheit[0] : QString();
        });
        add("CH" + n + "MIN", [s](const ReportData& d) {
            const Sensor& x = sensorOf(d, s);
            return x.connected && HasSamples(x, 0) ? FloatToStr(x.Min[0]) + x.Einheit[0] : QString();
        });

        for (int k = 1; k <= 4; ++k) {
            const QString c = QString::number(k);
            add("CH" + n + "DoseText" + c, [s, k](const ReportData& d) {
                const Sensor& x = sensorOf(d, s);
                // A channel dose shows only when it is above zero, so a zero or negative dose
                // blanks both label and value.
                return x.Dosis[k] > 0 ? x.SensorTyp[k] + QStringLiteral(" dose") : QString();
            });
            add("CH" + n + "DOSE" + c, [s, k](const ReportData& d) {
                const Sensor& x = sensorOf(d, s);
                return x.Dosis[k] > 0 ? FloatToStr(x.Dosis[k]) + x.DosisEinheit[k] : QString();
            });
            // A fixed label that reads nothing from the data; k=2 gives "Channel 2:".
            add("Sensor" + n + "CH" + c, [k](const ReportData&) { return QStringLiteral("Channel %1:").arg(k); });
            add("Type" + n + "CH" + c, [s, k](const ReportData& d) { return sensorOf(d, s).SensorTyp[k]; });
            add("Wavelength" + n + "CH" + c, [s, k](const ReportData& d) { return sensorOf(d, s).Wavelenght[k]; });
            add("Range" + n + "CH" + c, [s, k](const ReportData& d) { return sensorOf(d, s).Messbereich[k]; });
        }
    }
    add("KVR_VERSION", [](const ReportData& d) { return d.KVR->TextZeile; });
    add("KVR_TYPE", [](const ReportData& d) { return d.KVR->Typ; });
    add("KVR_FIRM", [](const ReportData& d) { return d.KVR->Firmware; });
    add("KVR_DATE", [](const ReportData& d) { return d.KVR->BuildDate; });
    add("KVR_SERIAL", [](const ReportData& d) { return d.KVR->Serialnumber; });
    add("STIME", [](const ReportData& d) {
        TDateTime a, b;
        // The stored strings are shown as they stand, joined by a blank; the conversion only
        // decides whether they show.
        return rowSpan(d, a, b) ? d.FirstDate + ' ' + d.FirstTime : QString();
    });
    add("ETIME", [](const ReportData& d) {
        TDateTime a, b;
        return rowSpan(d, a, b) ? d.LastDate + ' ' + d.LastTime : QString();
    });
    add("DTIME", [](const ReportData& d) {
        TDateTime a, b;
        return rowSpan(d, a, b) ? DurationText(b - a) : QString();
    });
    return e;
}

const std::vector<Entry>& entries()
{
    // Built once on first call and never changed afterwards, so the pointers that index takes into
    // it stay valid.
    static const std::vector<Entry> e = buildEntries();
    return e;
}

const QHash<QString, const Entry*>& index()
{
    static const QHash<QString, const Entry*> h = [] {
        QHash<QString, const Entry*> m;
        // Keys are lower-cased here and in ReportValue, which makes the lookup ignore letter case;
        // a later duplicate name would replace an earlier one.
        for (const Entry& x : entries()) m.insert(x.name.toLower(), &x);
        return m;
    }();
    return h;
}

} // namespace

bool ReportValue(const ReportData& data, const QString& name, QString& value)
{
    const auto it = index().constFind(name.toLower());
    // Without a device record, every name, known or not, returns false and leaves value as it is.
    if (it == index().constEnd() || !data.KVR) return false;
    value = (*it)->get(data);
    return true;
}

QStringList ReportVariableNames()
{
    QStringList l;
    for (const Entry& x : entries()) l << x.name;
    return l;
}

QString DurationText(double days)
{
    // Infinite or NaN spans give an empty text.
    if (!std::isfinite(days)) return {};
    const QString sign = days < 0 ? QStringLiteral("-") : QString();
    // Milliseconds are rounded first, then whole seconds are cut: 1.5 days gives 129600 seconds,
    // which is 36 hours.
    const long long ms = std::llround(std::fabs(days) * 86400000.0);
    const long long secs = ms / 1000;
    QString hours = IntToStr(secs / 3600);
    // Hours below 10 get a leading zero, so 6 becomes "06"; longer counts are kept as they are.
    if (hours.size() < 2) hours.prepend('0');
    // Minutes and seconds in the time format of the moment, without the day's hours.
    const double rest = double(secs % 3600) / 86400.0;
    return sign + hours + FormatSettings().TimeSeparator + FormatDateTime(QStringLiteral("nn:ss"), rest);
}

} // namespace kvr
