// Feeds 100,000 data lines of two four-channel heads to the data-line handler and prints
// the cost per line early and late in the recording and the memory per table row. The
// per-line work must not grow with the rows already recorded.
#include "core/runtime.h"
#include "device/recording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kvr;

namespace {

QString headerLine()
{
    QString h = QStringLiteral("Sensor 1;Messwert");
    for (int s = 1; s <= 2; ++s) {
        if (s == 2) h += QStringLiteral(";Sensor 2;Messwert");
        for (int i = 1; i <= 4; ++i) h += QStringLiteral(" C%1%2 [W/m2] [J/m2]").arg(s).arg(i);
        h += QStringLiteral(" [W/m2] [J/m2] [C]");
    }
    return h + ';';
}

QString dataLine(int n)
{
    QString line;
    const double x = n * 0.5;
    auto num = [](double v) { return FloatToStr(v, QLatin1Char('.')) + ';'; };
    for (int s = 1; s <= 2; ++s) {
        line += QStringLiteral("Sens%1;").arg(s);
        double head = 0;
        for (int i = 1; i <= 4; ++i) {
            const double v = s * 100 + i * 10 + x;
            head += v;
            line += num(v) + num(0.01) + num(n * 0.25) + num(s * 100 + i * 10) + num(v);
        }
        line += num(head) + num(0) + num(n) + num(0) + num(head) + num(20 + s + (n % 10) * 0.1);
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kLines = 100000;

    Device kvr;
    ResetSensorRecords(kvr);
    for (Sensor* s : {&kvr.Sensor1, &kvr.Sensor2}) {
        s->connected = s->ShowSum = true;
        s->NumberOfChannels = 4;
    }
    TextTable RL, M1, M2;
    for (TextTable* t : {&RL, &M1, &M2}) t->SetColCount(8);
    RecordingFlags flags;
    // Every row renews the kept description of the heads, as in the program.
    RecordedHeads heads;
    const RecordingTables tables{RL, M1, M2, &heads};
    HandleRecordingHeader(headerLine(), kvr, flags, tables, {});

    // Lines are made up front so only the handler is timed.
    QStringList lines;
    lines.reserve(kLines);
    for (int n = 0; n < kLines; ++n) lines.append(dataLine(n));

    DataLineInput in;
    in.CH1DoseOn = in.CH2DoseOn = true;
    const TDateTime start = Now();
    // Per-line times; the median shrugs off the odd line that lost the CPU to another process.
    std::vector<double> early, late;
    QElapsedTimer t;
    for (int n = 0; n < kLines; ++n) {
        in.Arrival = start + n / 86400.0;
        const bool timed = (n >= 1000 && n < 2000) || n >= kLines - 1000;
        if (timed) t.start();
        const DataLineResult r = HandleDataLine(lines[n], kvr, flags, tables, in);
        if (timed) (n < 2000 ? early : late).push_back(double(t.nsecsElapsed()));
        if (!r.Accepted) {
            std::fprintf(stderr, "line %d dropped\n", n + 1);
            return 1;
        }
        if (r.FirstSample) in.StartTime = r.Zeit;
    }

    const double rows = RL.RowCount();
    std::printf("lines                       %d\n", kLines);
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / v.size() / 1000;
    };
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2] / 1000;
    };
    std::printf("per line, lines 1001-2000   mean %.2f us, median %.2f us\n", mean(early), median(early));
    std::printf("per line, last 1000         mean %.2f us, median %.2f us\n", mean(late), median(late));
    std::printf("ratio last / early          mean %.2f, median %.2f\n", mean(late) / mean(early),
                median(late) / median(early));
    std::printf("memory per row, sum table   %.1f bytes\n", RL.MemoryBytes() / rows);
    std::printf("memory per row, CH1 table   %.1f bytes\n", M1.MemoryBytes() / rows);
    std::printf("memory per row, CH2 table   %.1f bytes\n", M2.MemoryBytes() / rows);
    std::printf("memory per row, all three   %.1f bytes\n",
                (RL.MemoryBytes() + M1.MemoryBytes() + M2.MemoryBytes()) / rows);
    return 0;
}
