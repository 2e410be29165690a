// The window dose over a long recording: 1,000,000 rows of two four-channel sensors (decimal
// ','), the window covering all of them. Prints the time to fill the tables, to build the
// store of parsed values and its bytes per row, the first dose computation and the median of
// the later ones, the same computation by converting the cell texts (checked equal to the
// bit), and the replay of the rows into the four chart models with their memory per row.
//
//   bench_integral [rows]
//
// Budget: the dose computation over the whole window under 20 ms after the first call;
// the store under 200 bytes per row.
#include "core/texttable.h"
#include "display/redraw.h"
#include "display/rowvalues.h"
#include "display/windowdose.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include "bench_common.h"

using namespace kvr;

namespace {

double Ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process, all its threads: the dose runs on worker threads that
// the calling thread only waits for. On a shared machine the wall clock also counts the waits
// for a processor, and both are printed.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The dose by converting each cell's text, row by row: what the store replaces.
DblArr TextDose(const TextTable& RL, const TextTable& M1, int rows)
{
    DblArr d{};
    for (int r = 1; r <= rows; ++r) {
        double v;
        if (TryStrToFloat(RL.Cell(3, r), v)) d[0] += v;
        for (int k = 1; k <= 4; ++k)
            if (TryStrToFloat(M1.Cell((k - 1) * 3 + 3, r), v)) d[std::size_t(k)] += v;
    }
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;

    TextTable RL, M1, M2;
    RL.SetColCount(8);
    M1.SetColCount(14);
    M2.SetColCount(14);
    FormatSettings().DecimalSeparator = ',';
    Device KVR;
    ResetSensorRecords(KVR);
    for (Sensor* s : {&KVR.Sensor1, &KVR.Sensor2}) {
        s->connected = true;
        s->ShowSum = true;
        s->NumberOfChannels = 4;
    }

    const long rss0 = bench::ResidentKiB();
    QElapsedTimer t;
    t.start();
    const TDateTime start = EncodeDate(2026, 3, 1) + EncodeTime(8, 0, 0, 0);
    for (int i = 0; i < rows; ++i) {
        const TDateTime at = start + i / 86400.0;
        const QString date = DateToStr(at), time = TimeToStr(at);
        const auto val = [&](int k) { return FloatToStr(double((i * 7 + k * 13) % 1000) / 8.0); };
        RL.AddRow({date, time, val(0), val(5), "0", "0", "21,5", "22,25"});
        for (TextTable* m : {&M1, &M2}) {
            QStringList row{date, time};
            for (int k = 1; k <= 4; ++k)
                row << val(k) << "0,5"
                    << "1";
            m->AddRow(row);
        }
    }
    const double fillMs = Ms(t);
    const long rss1 = bench::ResidentKiB();

    // Constructed after the fill: the whole build is paid by the first question.
    RowValueStore store(RL, M1, M2);
    t.restart();
    double cpu = CpuMs();
    store.Sync();
    const double buildMs = Ms(t), buildCpu = CpuMs() - cpu;
    const long rss2 = bench::ResidentKiB();

    const TDateTime low = start - 1.0, high = start + rows / 86400.0 + 1.0;
    t.restart();
    Integral(KVR, store, RL, low, high);
    const double firstMs = Ms(t);
    std::vector<double> later, laterCpu;
    for (int i = 0; i < 15; ++i) {
        t.restart();
        cpu = CpuMs();
        Integral(KVR, store, RL, low, high);
        laterCpu.push_back(CpuMs() - cpu);
        later.push_back(Ms(t));
    }
    std::sort(later.begin(), later.end());
    std::sort(laterCpu.begin(), laterCpu.end());
    const double laterMs = later[later.size() / 2];

    t.restart();
    const DblArr text = TextDose(RL, M1, rows);
    const double textMs = Ms(t);
    bool same = true;
    for (int k = 0; k < 5; ++k)
        same = same && std::memcmp(&text[std::size_t(k)], &KVR.Sensor1.Dosis[std::size_t(k)], sizeof(double)) == 0;

    // The replay of the redraw into the chart models, without widgets.
    LiveCharts charts;
    SetupCharts(charts);
    ChartBook book;
    ChartOptions o;
    o.AddChannelsEnabled = false;
    const long rss3 = bench::ResidentKiB();
    t.restart();
    cpu = CpuMs();
    ReplayTables(charts, book, KVR, o, RL, store);
    const double replayMs = Ms(t), replayCpu = CpuMs() - cpu;
    t.restart();
    RangeChartsAfterReplay(charts, book, KVR, o, store);
    const double rangeMs = Ms(t);
    const long rss4 = bench::ResidentKiB();

    std::printf("rows                       %d (two four-channel sensors, decimal ',')\n", rows);
    std::printf("table fill                 %9.1f ms   %7.1f B/row resident\n", fillMs,
                (rss1 - rss0) * 1024.0 / rows);
    std::printf("store build                %9.1f ms   (%.1f ms processor, all threads)   %7.1f B/row held, %7.1f "
                "B/row resident\n",
                buildMs, buildCpu, double(store.MemoryBytes()) / rows, (rss2 - rss1) * 1024.0 / rows);
    std::printf("dose, first call           %9.2f ms\n", firstMs);
    std::printf("dose, later calls (median) %9.2f ms   (%.2f ms processor, all threads; fastest %.2f ms)   budget "
                "20 ms: %s\n",
                laterMs, laterCpu[laterCpu.size() / 2], later.front(), laterMs < 20 ? "ok" : "OVER");
    std::printf("dose from the cell texts   %9.1f ms   equal to the bit: %s\n", textMs, same ? "yes" : "NO");
    std::printf("replay into chart models   %9.1f ms   (%.1f ms processor, all threads)   ranges %.1f ms   %7.1f "
                "B/row resident\n",
                replayMs, replayCpu, rangeMs, (rss4 - rss3) * 1024.0 / rows);
    std::printf("store size budget 200 B/row: %s\n", double(store.MemoryBytes()) / rows < 200 ? "ok" : "OVER");
    return same && laterMs < 20 ? 0 : 1;
}
