// Saving a day-and-a-half recording against opening it: a recording of 1,000,000 rows from two
// four-channel heads with ',' decimals is written to a file, the file is opened through the
// Open entry on the real main window offscreen (to the first paint of the Sum tab), and the
// opened recording is saved through the Save entry to the file it came from. Both are timed
// in the same run, the save several times; the file read alone (LoadDataFile) is given too.
//
//   bench_save [rows] [saves]     default 1,000,000 rows, 5 saves
//
// Budget: the median save takes no longer than the open.
#include "app/mainform.h"
#include "core/runtime.h"
#include "core/texttable.h"
#include "files/datafile_open.h"
#include "files/datafile_reader.h"
#include "files/datafile_save.h"
#include "files/datafile_writer.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kvr;

namespace {

class BenchOpen : public OpenDialogs {
public:
    QString path;
    QString AskFileName(QWidget*) override { return path; }
};

class BenchSave : public SaveDialogs {
public:
    bool failed = false;
    void ShowSaveError(QWidget*, const QString& reason) override
    {
        failed = true;
        std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
    }
};

// A recording as the receive path leaves it: two four-channel heads, ',' decimals.
void writeRecording(const QString& path, int rows)
{
    Device kvr;
    kvr.Typ = QStringLiteral("739001");
    kvr.TextZeile = QStringLiteral("KVR Radiometer 2-Kanal USB");
    kvr.Firmware = QStringLiteral("1.05");
    kvr.Serialnumber = QStringLiteral("D-1");
    kvr.BuildDate = QStringLiteral("01.02.2025");
    kvr.ZSeparator = QLatin1Char(',');
    int s = 0;
    for (Sensor* sensor : {&kvr.Sensor1, &kvr.Sensor2}) {
        ++s;
        sensor->connected = true;
        sensor->NumberOfChannels = 4;
        sensor->SensorTyp[0] = QStringLiteral("H%1").arg(s);
        sensor->Einheit[0] = QStringLiteral("W/m2");
        sensor->DosisEinheit[0] = QStringLiteral("J/m2");
        for (int k = 1; k <= 4; ++k) {
            sensor->SensorTyp[k] = QStringLiteral("C%1%2").arg(s).arg(k);
            sensor->Einheit[k] = QStringLiteral("W/m2");
            sensor->DosisEinheit[k] = QStringLiteral("J/m2");
        }
    }
    TextTable rl, m1, m2;
    rl.SetColCount(8);
    m1.SetColCount(14);
    m2.SetColCount(14);
    for (TextTable* t : {&rl, &m1, &m2}) t->ReserveRows(rows);
    const TDateTime start = 46023; // 01.01.2026
    char buf[14][32];
    QByteArrayView cells[14];
    auto num = [](char* out, const char* fmt, double v) {
        const int n = std::snprintf(out, 32, fmt, v);
        for (char* p = out; *p; ++p)
            if (*p == '.') *p = ',';
        return QByteArrayView(out, n);
    };
    QByteArray day;
    int dayOf = -1;
    for (int r = 0; r < rows; ++r) {
        const int secs = r % 86400;
        if (r / 86400 != dayOf) {
            dayOf = r / 86400;
            day = FormatDateTime(QStringLiteral("dd.mm.yyyy"), start + dayOf).toLatin1();
        }
        cells[0] = day;
        cells[1] = QByteArrayView(
            buf[1], std::snprintf(buf[1], 32, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60));
        for (int t = 1; t <= 2; ++t) {
            for (int k = 1; k <= 4; ++k) {
                cells[3 * k - 1] = num(buf[3 * k - 1], "%.2f", 100 * t + 10 * k + (r % 1000) * 0.25);
                cells[3 * k] = num(buf[3 * k], "%.4f", (r + 1) * 0.001 * (t + k));
                cells[3 * k + 1] = QByteArrayView("0,00");
            }
            (t == 1 ? m1 : m2).AppendRowUtf8(cells, 14);
        }
        cells[2] = num(buf[2], "%.2f", 150 + (r % 1000) * 0.5);
        cells[3] = num(buf[3], "%.2f", 250 + (r % 1000) * 0.5);
        cells[4] = num(buf[4], "%.4f", (r + 1) * 0.005);
        cells[5] = num(buf[5], "%.4f", (r + 1) * 0.007);
        cells[6] = num(buf[6], "%.1f", 20 + (r % 50) * 0.1);
        cells[7] = num(buf[7], "%.1f", 21 + (r % 30) * 0.1);
        rl.AppendRowUtf8(cells, 8);
    }
    if (!SaveFile(path, DataFileSource{kvr, rl, m1, m2, QStringLiteral("1s")})) std::exit(1);
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex().left(16);
}

// The first line at which two files differ, for the report; empty when they do not.
QString firstDifference(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return QStringLiteral("(unreadable)");
    for (int line = 1;; ++line) {
        const QByteArray la = fa.readLine(), lb = fb.readLine();
        if (la != lb)
            return QStringLiteral("line %1: \"%2\" / \"%3\"")
                .arg(line)
                .arg(QString::fromLatin1(la.trimmed()), QString::fromLatin1(lb.trimmed()));
        if (la.isEmpty()) return {};
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    qputenv("ALLUSERSPROFILE", dir.path().toLocal8Bit());
    const QString path = dir.filePath(QStringLiteral("bench.csv"));
    QElapsedTimer t;
    t.start();
    writeRecording(path, rows);
    std::printf("generated %d rows, %.1f MB, in %.2f s\n", rows, QFile(path).size() / 1e6, t.elapsed() / 1000.0);
    const QString generated = path + QStringLiteral(".generated");
    QFile::copy(path, generated);

    TMainForm f;
    f.resize(1400, 1000);
    f.show();
    QApplication::processEvents();
    BenchOpen open;
    open.path = path;
    f.OpenQuestions = &open;
    BenchSave save;
    f.SaveQuestions = &save;
    // Warm the page cache so the open reads from memory.
    {
        QFile w(path);
        w.open(QIODevice::ReadOnly);
        while (!w.read(1 << 24).isEmpty()) {}
    }

    t.restart();
    f.KVR_CSV_OpenClick();
    f.PageControl1->setCurrentWidget(f.Graph);
    f.repaint();
    QApplication::processEvents();
    const double openMs = t.nsecsElapsed() / 1e6;
    if (f.RL->RowCount() != rows || CurrentFileName != path) {
        std::printf("FAILED: %d rows in the sum table, %d expected\n", f.RL->RowCount(), rows);
        return 1;
    }

    // The averaging the device would have told; a file does not set it.
    f.MittelungComboBox->setCurrentIndex(f.MittelungComboBox->findText(QStringLiteral("1s")));

    std::vector<double> saveMs, readMs;
    for (int i = 0; i < saves; ++i) {
        t.restart();
        f.Save_KVRClick();
        saveMs.push_back(t.nsecsElapsed() / 1e6);
        if (save.failed) return 1;
        t.restart();
        const DataFileLoad r = LoadDataFile(path, Device{}, DataFileOptions{});
        readMs.push_back(t.nsecsElapsed() / 1e6);
        if (!r.Ok) return 1;
    }
    // The same bytes into memory: the writer's own share, without the disk.
    std::vector<double> buildMs;
    for (int i = 0; i < saves; ++i) {
        t.restart();
        const QByteArray bytes = BuildDataFile(path, f.RecordingSource());
        buildMs.push_back(t.nsecsElapsed() / 1e6);
        if (bytes.isEmpty()) return 1;
    }
    const double saveMedian = median(saveMs);
    std::printf("open to first paint       %8.0f ms (through the Open entry)\n", openMs);
    std::printf("read alone                %8.0f ms median of %d (LoadDataFile)\n", median(readMs), saves);
    std::printf(
        "save                      %8.0f ms median of %d (through the Save entry), best %.0f, worst %.0f\n",
        saveMedian, saves, *std::min_element(saveMs.begin(), saveMs.end()),
        *std::max_element(saveMs.begin(), saveMs.end()));
    std::printf("  of which into memory    %8.0f ms median (BuildDataFile; the rest is the disk)\n",
                median(buildMs));
    std::printf("save/open                 %8.2f (budget 1.00)\n", saveMedian / openMs);
    std::printf("save/read alone           %8.2f\n", saveMedian / median(readMs));
    const QString diff = digest(path) == digest(generated) ? QString() : firstDifference(generated, path);
    if (diff.isEmpty())
        std::printf("saved file has the same bytes as the file opened\n");
    else
        std::printf("saved file differs from the file opened at %s\n", qPrintable(diff));
    return 0;
}
