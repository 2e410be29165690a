// Opening a day-and-a-half recording: a generated data file of 1,000,000 rows from two
// four-channel heads with ',' decimals, opened through the Open entry's own code with the
// file question answered by the benchmark, on the real main window (offscreen unless
// QT_QPA_PLATFORM names another platform). Prints the time until the redraw has returned and
// the Sum tab has painted once, with a breakdown (read and table fill, redraw, the chart
// views' catching up, first paint), and the peak memory growth per row with a breakdown
// (tables, value store; the rest is the file while read, chart models and views), counted
// from what is resident just before the open: the peak mark is reset there, so the file's
// generation, the window's start and the warm-up read do not hide any growth.
// When Debian's python3-pandas is installed it also times pandas.read_csv on the same file,
// best of three, and prints the ratio.
//
//   bench_open [rows]          default 1,000,000
//
// Budget: load-and-draw no slower than the pandas call; peak growth under 1.5 KiB per row.
#include "app/mainform.h"
#include "core/runtime.h"
#include "files/datafile_open.h"
#include "files/datafile_reader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include "bench_common.h"

using namespace kvr;

namespace {

// The data file as the program writes it for two four-channel heads. Returns the number of
// lines before the column header.
int writeFile(const QString& path, int rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray head =
        "KVR data file\r\nwww.example.com\r\n\r\n[KVR Info]\r\nKVR Radiometer 2-Kanal USB\r\nFirmware;1.05\r\n"
        "Serial N.;D-1\r\nType;739001\r\nManu.Date;01.02.2025\r\n\r\n[Measurement information]\r\n"
        "Measurement mode;Timing;\r\ntime interval;1 s\r\nAveraging;1s\r\nFile name;"
        + path.toLocal8Bit() + "\r\nDecimal separator;, [comma]\r\n";
    for (int s = 1; s <= 2; ++s) {
        head += "\r\n[CH" + QByteArray::number(s) + " Info]\r\nSensor type;4fach, H" + QByteArray::number(s)
            + ", KVR-Digital Sensor\r\nType;T-" + QByteArray::number(s) + "\r\nSerial number;S"
            + QByteArray::number(s)
            + "\r\nCalibration date;01.01.2025\r\nWavelength range;250-700 nm\r\nMeasuring range;20 W/m2\r\n"
              "Number of Channels; 4\r\n";
        for (int k = 1; k <= 4; ++k)
            head += "-Channel " + QByteArray::number(k) + "-;C" + QByteArray::number(s) + QByteArray::number(k)
                + "\r\nWavelength range;300 nm\r\nMeasuring range;20 W/m2\r\n";
    }
    head += "\r\n\r\n***File open***;01.01.2026;00:00:00\r\n" + QByteArray(33, '*') + "Measurements "
        + QByteArray(33, '*') + "\r\n";
    const int before = int(head.count('\n'));
    head += ";Date [DD.MM.YYYY]; Time [HH:MM:SS];";
    for (const char* kind : {"", "Dose "})
        for (int s = 1; s <= 2; ++s) {
            for (int k = 1; k <= 4; ++k)
                head += QByteArray(kind) + "CH" + QByteArray::number(s) + ": C" + QByteArray::number(s)
                    + QByteArray::number(k) + (*kind ? " [J/m2];" : " [W/m2];");
            head += QByteArray(kind) + "CH" + QByteArray::number(s) + ": H" + QByteArray::number(s)
                + (*kind ? " [J/m2];" : " [W/m2];");
        }
    head += "Temp. CH1 [\xb0"
            "C];Temp. CH2 [\xb0"
            "C]\r\n";
    f.write(head);

    QByteArray line;
    const TDateTime start = 46023; // 01.01.2026
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        const int secs = r % 86400;
        line = ";" + FormatDateTime(QStringLiteral("dd.mm.yyyy"), start + r / 86400).toLatin1() + ";";
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
        line += buf;
        for (int g = 0; g < 2; ++g)
            for (int s = 1; s <= 2; ++s)
                for (int k = 1; k <= 5; ++k) {
                    const double v = g ? (r + 1) * 0.001 * (s + k) : 100 * s + 10 * k + (r % 1000) * 0.25;
                    std::snprintf(buf, sizeof buf, g ? ";%.4f" : ";%.2f", v);
                    for (char* p = buf; *p; ++p)
                        if (*p == '.') *p = ',';
                    line += buf;
                }
        std::snprintf(buf, sizeof buf, ";%.1f;%.1f\r\n", 20 + (r % 50) * 0.1, 21 + (r % 30) * 0.1);
        for (char* p = buf; *p; ++p)
            if (*p == '.') *p = ',';
        line += buf;
        f.write(line);
    }
    f.write("\r\n***File closed***;;\r\n");
    return before;
}

class BenchOpen : public OpenDialogs {
public:
    QString path;
    QString AskFileName(QWidget*) override { return path; }
};

double pandasSeconds(const QString& path, int skip)
{
    const QString script =
        QStringLiteral("import time, pandas\n"
                       "best = 1e9\n"
                       "for i in range(3):\n"
                       "    t = time.perf_counter()\n"
                       "    pandas.read_csv(%1, sep=';', decimal=',', skiprows=%2, encoding='cp1252')\n"
                       "    best = min(best, time.perf_counter() - t)\n"
                       "print(best)\n")
            .arg(QStringLiteral("'") + path + QStringLiteral("'"))
            .arg(skip);
    // Debian's package lives with the system interpreter, which need not be first on PATH.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script});
        if (p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return p.readAllStandardOutput().trimmed().toDouble();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    qputenv("ALLUSERSPROFILE", dir.path().toLocal8Bit());
    const QString path = dir.filePath(QStringLiteral("bench.csv"));
    QElapsedTimer t;
    t.start();
    const int skip = writeFile(path, rows);
    std::printf("generated %d rows, %.1f MB, in %.2f s\n", rows, QFile(path).size() / 1e6, t.elapsed() / 1000.0);

    TMainForm f;
    f.resize(1400, 1000);
    f.show();
    QApplication::processEvents();
    BenchOpen dlg;
    dlg.path = path;
    f.OpenQuestions = &dlg;
    // Warm the page cache so every figure below reads from memory; one small buffer, so the
    // warm-up itself holds no memory.
    {
        QFile w(path);
        w.open(QIODevice::ReadOnly);
        static char buf[1 << 16];
        while (w.read(buf, sizeof buf) > 0) {}
    }

    // The baseline is what is resident now; without the reset the peak mark would still hold
    // whatever came before and hide that much of the open's growth.
    const bool peakReset = bench::ResetPeak();
    const long peakBefore = peakReset ? bench::ResidentKiB() : bench::PeakKiB();
    t.restart();
    f.KVR_CSV_OpenClick();
    const double openMs = t.nsecsElapsed() / 1e6;
    t.restart();
    f.PageControl1->setCurrentWidget(f.Graph);
    f.repaint();
    QApplication::processEvents();
    const double paintMs = t.nsecsElapsed() / 1e6;
    const long peakAfter = bench::PeakKiB();
    const double tablesBytes = double(f.RL->MemoryBytes() + f.MultiRL1->MemoryBytes() + f.MultiRL2->MemoryBytes());
    if (f.RL->RowCount() != rows) {
        std::printf("FAILED: %d rows in the sum table, %d expected\n", f.RL->RowCount(), rows);
        return 1;
    }

    const double storeBytes = double(f.RowValues->MemoryBytes());

    // The breakdown, step by step on a second window, as the Open entry runs them.
    double loadMs, storeMs, redrawMs, viewsMs, paint2Ms, redrawAgainMs;
    {
        TMainForm g;
        g.resize(1400, 1000);
        g.show();
        QApplication::processEvents();
        t.restart();
        if (!g.LoadFile(path)) return 1;
        loadMs = t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        // The store converts the rows at its first question, which the redraw asks.
        t.restart();
        g.RowValues->Sync();
        storeMs = t.nsecsElapsed() / 1e6;
        t.restart();
        g.ShowFile();
        redrawMs = t.nsecsElapsed() / 1e6;
        t.restart();
        QApplication::processEvents();
        viewsMs = t.nsecsElapsed() / 1e6;
        t.restart();
        g.PageControl1->setCurrentWidget(g.Graph);
        g.repaint();
        paint2Ms = t.nsecsElapsed() / 1e6;
        t.restart();
        g.ShowFile();
        redrawAgainMs = t.nsecsElapsed() / 1e6;
    }

    const double total = openMs + paintMs;
    std::printf("open to first paint       %8.0f ms (through the Open entry)\n", total);
    std::printf("  read and fill tables    %8.0f ms (LoadFile)\n", loadMs);
    std::printf("  value store conversion  %8.0f ms (at the redraw's first question)\n", storeMs);
    std::printf("  redraw (ShowFile)       %8.0f ms, again %.0f ms\n", redrawMs, redrawAgainMs);
    std::printf("  chart views catch up    %8.0f ms (the event-loop pass after the redraw)\n", viewsMs);
    std::printf("  first paint of Sum tab  %8.0f ms\n", paint2Ms);
    std::printf("peak growth per row       %8.1f bytes (budget 1536)%s\n",
                (peakAfter - peakBefore) * 1024.0 / rows,
                peakReset ? "" : " - peak mark not resettable here: an earlier peak may hide growth");
    std::printf("  tables                  %8.1f bytes\n", tablesBytes / rows);
    std::printf("  value store             %8.1f bytes\n", storeBytes / rows);
    std::printf("  the rest                %8.1f bytes (file while read, chart models and views)\n",
                (peakAfter - peakBefore) * 1024.0 / rows - (tablesBytes + storeBytes) / rows);
    const double pandas = pandasSeconds(path, skip);
    if (pandas > 0)
        std::printf("pandas.read_csv           %8.0f ms; open/pandas %.2f (budget 1.00)\n", pandas * 1000,
                    total / (pandas * 1000));
    else
        std::printf("pandas.read_csv           not available (install python3-pandas)\n");
    return 0;
}
