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
        QTRY_VERIFY_WITH_TIMEOUT(f.RL->RowCount() >= 6, 10000);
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
            QTRY_VERIFY_WITH_TIMEOUT(f.RL->RowCount() >= until, 10000);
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
};

QTEST_MAIN(TestChartsE2E)
#include "test_charts_e2e.moc"
