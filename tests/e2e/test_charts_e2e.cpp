// A recording from the simulated device drawn live: the sum chart's traces and ranges and a
// three-channel sensor's chart, checked against the values that reached the records and tables.
#include <QtTest>

#include "e2e_fixture.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"

using namespace kvr;

class TestChartsE2E : public E2eTest {
    Q_OBJECT

    static double cell(const TextTable& t, int col, int row)
    {
        double v = 0;
        TryStrToFloat(t.Cell(col, row), v, ',');
        return v;
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init()
    {
        setUpTest();
        SetPortListSource([] { return QStringList(); });
    }

    void liveDrawing()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}}, "three-one.json");
        TMainForm f;
        f.show();
        f.ReadSettingsOnStart(); // no settings file: the file's defaults
        powerOn(f, sim);
        QVERIFY(f.KVR.Sensor1.connected);
        QCOMPARE(f.KVR.Sensor1.NumberOfChannels, 3);
        // Compressing mode with the settings file's fixed ranges (0 to 200 and 0 to 2000).
        QVERIFY(!f.SetupForm->DisplayModeSwitch->isOn());
        QVERIFY(!f.SetupForm->CH1_AutoRangeSwitch->isOn());
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 6);
        f.TransferActionExecute();
        QTest::qWait(200);
        const int rows = f.RL->RowCount();
        QVERIFY(m_messages.isEmpty());

        // Sum chart: every sample extends each trace by a move and a line.
        const RChartModel& sum = f.Charts.RChart1;
        for (int layer = 1; layer <= 4; ++layer) QCOMPARE(sum.ItemCount(layer), 2 * rows);
        const ChartItem& head1 = sum.Item(1, sum.ItemCount(1) - 1);
        const ChartItem& head2 = sum.Item(2, sum.ItemCount(2) - 1);
        const ChartItem& temp1 = sum.Item(3, sum.ItemCount(3) - 1);
        QVERIFY(head1.line);
        QCOMPARE(head1.y, cell(*f.RL, 3, rows));
        QCOMPARE(head2.y, cell(*f.RL, 4, rows));
        QCOMPARE(temp1.y, cell(*f.RL, 7, rows));
        QCOMPARE(head1.x, f.Zeit);
        // Every trace of a recording starts from 0, not from a leftover of an earlier series.
        QCOMPARE(sum.Item(1, 0).y, 0.0);
        QCOMPARE(sum.Item(1, 1).y, cell(*f.RL, 3, 1));
        // Time window: from the first sample, at least 20 seconds wide in compressing mode.
        QCOMPARE(sum.RangeLow(ScaleId::Scale1X), f.StartTime);
        QVERIFY(sum.RangeHigh(ScaleId::Scale1X) - sum.RangeLow(ScaleId::Scale1X) >= 20 / 86400.0 - 1e-9);
        QVERIFY(sum.RangeHigh(ScaleId::Scale1X) >= f.Zeit);
        // Fixed ranges from the settings dialog.
        QCOMPARE(sum.RangeLow(ScaleId::Scale1Y), 0.0);
        QCOMPARE(sum.RangeHigh(ScaleId::Scale1Y), 200.0);
        QCOMPARE(sum.RangeHigh(ScaleId::Scale2Y), 2000.0);

        // CH1 chart: one trace per channel, none for a fourth.
        const RChartModel& ch1 = f.Charts.MultiChart1;
        for (int k = 1; k <= 3; ++k) {
            QCOMPARE(ch1.ItemCount(k), 2 * rows);
            QCOMPARE(ch1.Item(k, ch1.ItemCount(k) - 1).y, cell(*f.MultiRL1, 3 * k, rows));
            QCOMPARE(ch1.Item(k, ch1.ItemCount(k) - 1).y, f.KVR.Sensor1.Wert[k]);
        }
        QCOMPARE(ch1.ItemCount(4), 0);
        QVERIFY(ch1.Scale(ScaleId::Scale3Y).Visible);
        QVERIFY(!ch1.Scale(ScaleId::Scale4Y).Visible);
        QCOMPARE(ch1.RangeLow(ScaleId::Scale1X), f.StartTime1);
        QCOMPARE(ch1.RangeHigh(ScaleId::Scale1Y), 200.0);
    }

    // Setup changes in the middle of a recording, made in the settings dialog as a user makes
    // them: each chart keeps its newest point in view.
    void chartsFollowSetupChangesDuringARecording()
    {
        Simulator sim(QJsonObject{{"rate_ms", 100}}, "three-one.json");
        TMainForm f;
        f.ReadSettingsOnStart();
        powerOn(f, sim);
        QVERIFY(!f.SetupForm->G1_DisplayModeSwitch->isOn());
        auto newestInView = [&f](const RChartModel& m) {
            if (m.ItemCount(1) == 0) return false;
            const double x = m.Item(1, m.ItemCount(1) - 1).x;
            return x >= m.RangeLow(ScaleId::Scale1X) && x <= m.RangeHigh(ScaleId::Scale1X) && x == f.Zeit;
        };
        auto width = [](const RChartModel& m) {
            return (m.RangeHigh(ScaleId::Scale1X) - m.RangeLow(ScaleId::Scale1X)) * 86400.0;
        };
        auto samples = [&f](int n) {
            const int until = f.RL->RowCount() + n;
            BUSY_TRY_VERIFY(f.RL->RowCount() >= until);
        };
        f.TransferActionExecute();
        samples(5);
        // The CH1 chart from compressing to running mode.
        f.SetupForm->G1_DisplayModeSwitch->setOn(true);
        QCOMPARE(f.StartTime1, 0.0);
        samples(3);
        QVERIFY(f.StartTime1 > f.StartTime);
        QVERIFY(newestInView(f.Charts.MultiChart1));
        QVERIFY(qAbs(width(f.Charts.MultiChart1) - 1.05 * f.SetupForm->G1_DisplayTimeNumIO->value()) < 1e-3);
        // Its display time raised, then the sum chart's mode switched: the time base restarts.
        f.SetupForm->G1_DisplayTimeNumIO->setValue(90);
        samples(2);
        QVERIFY(qAbs(width(f.Charts.MultiChart1) - 94.5) < 1e-3);
        QVERIFY(newestInView(f.Charts.MultiChart1));
        f.SetupForm->DisplayModeSwitch->setOn(!f.SetupForm->DisplayModeSwitch->isOn());
        samples(3);
        QVERIFY(newestInView(f.Charts.RChart1));
        QVERIFY(newestInView(f.Charts.MultiChart1));
        QCOMPARE(f.Charts.MultiChart1.RangeLow(ScaleId::Scale1X), f.StartTime);
        QVERIFY(f.DataCnt1 <= 4);
        f.TransferActionExecute();
        QVERIFY(m_messages.isEmpty());
    }

    // Each scenario of the simulator as `scripts/run --simulator` shows it, with the demo's
    // private settings: every trace drawn lies inside its chart's window, and no trace sits
    // flat on an axis many times larger than its values.
    void everyScenarioOfTheDemoShowsItsTraces_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char* name : {"demo", "default", "one-sensor", "three-one", "four-one", "four-four"})
            QTest::newRow(name) << QString::fromLatin1(name) + ".json";
    }
    void everyScenarioOfTheDemoShowsItsTraces()
    {
        QFETCH(QString, scenario);
        Simulator sim(QJsonObject{{"rate_ms", 100}}, scenario);
        QFile demo(QStringLiteral(KVR_SIM).section('/', 0, -2) + "/demo-settings.ini");
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QDir().mkpath(m_cfg.filePath("KVR"));
        QFile ini(m_cfg.filePath("KVR/KVR.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Setup]\r\nPortName=" + sim.path().toUtf8() + "\r\n" + demo.readAll().replace("\n", "\r\n"));
        ini.close();
        TMainForm f;
        PortName = sim.path();
        const QString port = sim.path();
        SetPortListSource([port] { return QStringList{port}; });
        f.PostCreate();
        awaitDevice(f, sim, &m_messages);
        f.TransferActionExecute();
        BUSY_TRY_VERIFY(f.RL->RowCount() >= 5);
        f.TransferActionExecute();
        QVERIFY(m_messages.isEmpty());

        struct Trace {
            const char* chart;
            const RChartModel& m;
            int layer;
        };
        QList<Trace> traces;
        for (int layer = 1; layer <= 4; ++layer) traces.append({"Sum", f.Charts.RChart1, layer});
        for (int k = 1; k <= 4; ++k) {
            if (tabShown(f, f.Multi1)) traces.append({"CH1", f.Charts.MultiChart1, k});
            if (tabShown(f, f.Multi2)) traces.append({"CH2", f.Charts.MultiChart2, k});
        }
        int drawn = 0;
        for (const Trace& t : traces) {
            const int n = t.m.ItemCount(t.layer);
            if (n == 0) continue;
            ++drawn;
            double top = 0;
            for (int i = 0; i < n; ++i) {
                const ChartItem& it = t.m.Item(t.layer, i);
                const QString where = QString("%1 chart, layer %2: %3 outside %4 .. %5")
                                          .arg(t.chart)
                                          .arg(t.layer)
                                          .arg(it.y)
                                          .arg(t.m.YLow(t.layer))
                                          .arg(t.m.YHigh(t.layer));
                QVERIFY2(it.y >= t.m.YLow(t.layer) && it.y <= t.m.YHigh(t.layer), qPrintable(where));
                QVERIFY(it.x >= t.m.XLow(t.layer) && it.x <= t.m.XHigh(t.layer));
                top = std::max(top, std::fabs(it.y));
            }
            QVERIFY2(t.m.YHigh(t.layer) - t.m.YLow(t.layer) <= 10 * top,
                     qPrintable(QString("%1 chart, layer %2: values up to %3 on an axis of %4 .. %5")
                                    .arg(t.chart)
                                    .arg(t.layer)
                                    .arg(top)
                                    .arg(t.m.YLow(t.layer))
                                    .arg(t.m.YHigh(t.layer))));
        }
        QVERIFY(drawn >= 2);
    }
};

QTEST_MAIN(TestChartsE2E)
#include "test_charts_e2e.moc"
