// "Save Report" on a measurement of a million rows: the three tables filled, every row drawn
// into the sum chart and both sensor charts (sensor 1 with three channels, sensor 2 with two),
// as after opening the file. Prints the time of the report (chart pictures, layout and PDF)
// and the peak memory before and after it.
//
//   bench_report [rows] [synced]   default 1,000,000 rows; "synced": every chart has mirrored
//                                  its points before the report (as after showing each tab);
//                                  otherwise only the sum chart, the tab that is open after a load
//
// Budget, with the charts synced: the report within 5 s, and no more than 100 MiB of peak
// memory on top of the loaded measurement: the report reads the first and last row only, and
// renders each chart once at its printed size, 10 pixels to the millimetre (1800 x 1060 pixels
// for the sum chart). Without "synced" the figures include the sensor charts catching up with
// their points, which showing their tabs costs as well; they are printed for information and
// not judged.
#include "app/mainform.h"
#include "core/messages.h"
#include "display/livegrid.h"
#include "display/rchart_view.h"
#include "report/report_targets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include "bench_common.h"

using namespace kvr;

namespace {

class FixedFile : public ReportTargets {
public:
    QString name;
    QString AskPdfFileName(QWidget*) override { return name; }
};

void fillSensor(Sensor& s, const QString& head, int channels)
{
    s.connected = true;
    s.NumberOfChannels = channels;
    s.SensorTyp[0] = head;
    s.Serialnumber = head + "-1";
    s.Einheit[0] = QString::fromUtf8("mW/cm²");
    s.Max[0] = 12.5;
    s.Min[0] = 0.5;
    for (int k = 1; k <= channels; ++k) {
        s.SensorTyp[k] = head + QString::number(k);
        s.Dosis[k] = k;
        s.DosisEinheit[k] = QString::fromUtf8("mJ/cm²");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir cfg, out;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    SetMessageHandler([](MsgKind, const QString& t) {
        std::printf("message: %s\n", qPrintable(t));
        return true;
    });

    TMainForm f;
    ResetSensorRecords(f.KVR);
    fillSensor(f.KVR.Sensor1, "UVAB", 3);
    fillSensor(f.KVR.Sensor2, "VIS", 2);
    f.RL->SetColCount(8);
    f.MultiRL1->SetColCount(11);
    f.MultiRL2->SetColCount(8);
    RChartModel* charts[] = {&f.Charts.RChart1, &f.Charts.MultiChart1, &f.Charts.MultiChart2};
    const int layers[] = {2, 3, 2};
    for (RChartModel* m : charts) m->SetRange(0, 0, 0, rows / 86400.0, 2000);
    const TDateTime start = EncodeDate(2026, 12, 14);
    for (int r = 0; r < rows; ++r) {
        const TDateTime t = start + r / 86400.0;
        const QString date = DateToStr(t), time = TimeToStr(t);
        const QString v = QString::number(1000 + 500 * std::sin(r / 5000.0), 'f', 1).replace('.', ',');
        f.RL->AddRow({date, time, v, v, v, v, "21,5", "22,5"});
        f.MultiRL1->AddRow({date, time, v, v, "0", v, v, "0", v, v, "0"});
        f.MultiRL2->AddRow({date, time, v, v, "0", v, v, "0"});
        const double y = 1000 + 500 * std::sin(r / 5000.0);
        for (int c = 0; c < 3; ++c)
            for (int l = 1; l <= layers[c]; ++l) {
                charts[c]->SetActiveLayer(l);
                if (r == 0)
                    charts[c]->MoveTo(r / 86400.0, y + 100 * l);
                else
                    charts[c]->DrawTo(r / 86400.0, y + 100 * l);
            }
    }
    f.LiveGrid->SetCell(2, 1, QString::fromUtf8("3,5 mJ/cm²"));
    const bool synced = argc > 2 && QByteArray(argv[2]) == "synced";
    f.RChart1->FlushNow();
    if (synced) {
        f.MultiChart1->FlushNow();
        f.MultiChart2->FlushNow();
    }
    QCoreApplication::processEvents();
    const long loaded = bench::PeakKiB();

    FixedFile target;
    target.name = out.filePath("report.pdf");
    f.ReportOutput = &target;
    QElapsedTimer timer;
    timer.start();
    f.ReportAction1Execute();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long after = bench::PeakKiB();

    std::printf("rows: %d, sensor charts %s before\n", rows, synced ? "synced" : "not synced");
    std::printf("Save Report: %.2f s, PDF %lld bytes\n", seconds, QFileInfo(target.name).size());
    std::printf("peak memory: %ld MiB loaded, %ld MiB after the report (+%ld MiB)\n", loaded / 1024, after / 1024,
                (after - loaded) / 1024);
    const bool ok = !synced || (seconds < 5 && (after - loaded) < 100 * 1024);
    std::printf("budget: %s\n", !synced ? "not judged" : ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
