// The redraw from the tables on the real main window: tables filled row by row as a
// recording fills them, then the charts, scales, inspectors and window dose it leaves, and
// a colour changed in the settings dialog reaching traces and scales alike.
#include <QtTest>
#include <QCheckBox>
#include <QTemporaryDir>

#include "e2e_fixture.h"
#include "app/mainform.h"
#include "app/sidemenu.h"
#include "core/messages.h"
#include "device/portlist.h"
#include "display/inspector.h"
#include "display/livegrid.h"
#include "display/yrange.h"
#include "settings/setupform.h"
#include "settings/setupwidgets.h"

using namespace kvr;

namespace {

constexpr double kSec = 1.0 / 86400.0;

// Sensor 1 with two channels, sensor 2 with one: the all-channels chart is in use.
void twoAndOne(TMainForm& f)
{
    ResetSensorRecords(f.KVR);
    Sensor& s1 = f.KVR.Sensor1;
    Sensor& s2 = f.KVR.Sensor2;
    s1.connected = s2.connected = true;
    s1.ShowSum = s2.ShowSum = true;
    s1.NumberOfChannels = 2;
    s2.NumberOfChannels = 1;
    s1.Einheit = {"W/m2", "A1", "A2", "A3", "A4"};
    s2.Einheit = {"mW/cm2", "B1", "B2", "B3", "B4"};
    s1.DosisEinheit[0] = "Ws/m2";
    s2.DosisEinheit[0] = "mWs/cm2";
    f.RL->SetColCount(8);
    f.MultiRL1->SetColCount(14);
    f.MultiRL2->SetColCount(14);
    f.SetAddChannelsEnabled(true);
    f.SetupForm->AddChannels->setChecked(true);
}

// One sample in the tables, as a data line leaves it.
void addRow(TMainForm& f, const QString& date, const QString& time, const QString& v1, const QString& v2,
            const QString& c1, const QString& c2, const QString& temp = "21,5")
{
    f.RL->AddRow({date, time, v1, v2, "", "", temp, "22,0"});
    f.MultiRL1->AddRow({date, time, c1, "", "", c2, "", ""});
    f.MultiRL2->AddRow({date, time});
}

} // namespace

class TestRedraw : public E2eTest {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpCase();
        SetPortListSource([] { return QStringList(); });
    }

    void redrawAcrossMidnightWithBadCells()
    {
        TMainForm f;
        f.show();
        twoAndOne(f);
        // 23:59:58 .. 00:00:02, a row with a cleaned-up date and time among them, and a
        // channel cell that does not convert.
        addRow(f, "31.12.2026", "23:59:58", "1,5", "10", "1", "2");
        addRow(f, "31.12.2026", "23:59:59", "2,5", "20", "-", "4");
        addRow(f, "0", "0", "1000", "1000", "1000", "1000");
        addRow(f, "01.01.2027", "00:00:00", "3", "30", "5", "6");
        addRow(f, "01.01.2027", "00:00:01", "x", "40", "7", "8");
        addRow(f, "01.01.2027", "00:00:02", "4", "50", "9", "10", "23.5");
        FormatSettings().DecimalSeparator = '.';
        MeasurementOpen = 0;

        f.ShowFile();

        QVERIFY(m_messages.isEmpty());
        QCOMPARE(MeasurementOpen, 1);
        const TDateTime start = EncodeDate(2026, 12, 31) + EncodeTime(23, 59, 58, 0);
        const TDateTime end = EncodeDate(2027, 1, 1) + EncodeTime(0, 0, 2, 0);
        QCOMPARE(f.StartTime, start);
        QCOMPARE(f.Zeit, end);
        QCOMPARE(f.OldDateTime, end);

        // Sum chart: five rows with a time, the bad value drawn as 0; the whole series shown.
        const RChartModel& sum = f.Charts.RChart1;
        QCOMPARE(sum.ItemCount(1), 10);
        QCOMPARE(sum.Item(1, 7).y, 0.0);
        QCOMPARE(sum.Item(3, 9).y, 23.5); // read under its own separator, not the one in force
        QCOMPARE(sum.RangeLow(ScaleId::Scale1X), start);
        QCOMPARE(sum.RangeHigh(ScaleId::Scale1X), end);
        // The last row holds the peak, and the first and last samples count.
        QCOMPARE(sum.RangeLow(ScaleId::Scale1Y), -0.05);
        QCOMPARE(sum.RangeHigh(ScaleId::Scale1Y), 4 * 1.1);
        QVERIFY(sum.Scale(ScaleId::Scale1Y).Visible);
        QVERIFY(sum.Scale(ScaleId::Scale2Y).Visible);
        QCOMPARE(sum.Scale(ScaleId::Scale2Y).ScalePos, 52);
        QCOMPARE(sum.Scale(ScaleId::Scale2Y).Caption, QString("mW/cm2"));

        // Sensor 1's chart: the "-" cell leaves a gap in channel 1 only.
        const RChartModel& ch1 = f.Charts.MultiChart1;
        QCOMPARE(ch1.ItemCount(1), 8);
        QCOMPARE(ch1.ItemCount(2), 10);
        QCOMPARE(ch1.MarginLeft, 104);
        QCOMPARE(ch1.Scale(ScaleId::Scale2Y).Caption, QString("A2"));
        QVERIFY(ch1.Scale(ScaleId::Scale2Y).Visible);
        QVERIFY(!ch1.Scale(ScaleId::Scale3Y).Visible);
        QCOMPARE(ch1.RangeHigh(ScaleId::Scale1X), end);

        // All-channels chart: two channels of sensor 1, then sensor 2's head value under its
        // head unit.
        const RChartModel& all = f.Charts.ChannelRChart;
        QCOMPARE(all.MarginLeft, 156);
        QCOMPARE(all.Scale(ScaleId::Scale3Y).Caption, QString("mW/cm2"));
        QVERIFY(!all.Scale(ScaleId::Scale4Y).Visible);
        QCOMPARE(all.ItemCount(3), 10);
        QCOMPARE(all.ItemCount(1), 8);

        // The dose over the whole series, across midnight; the bad cells count for nothing.
        QCOMPARE(f.KVR.Sensor1.Dosis[0], 1.5 + 2.5 + 3 + 4);
        QCOMPARE(f.KVR.Sensor1.Dosis[1], 1.0 + 5 + 7 + 9);
        QCOMPARE(f.KVR.Sensor1.Max[2], 10.0);
        QCOMPARE(f.KVR.Sensor2.Dosis[0], 150.0);
        QCOMPARE(f.LiveGrid->Cell(2, 1), QString("11 Ws/m2"));
        QCOMPARE(f.LiveGrid->Cell(2, 2), QString("150 mWs/cm2"));
        QVERIFY(LayoutText(f.Multi_1_Insp->Layout()).contains("Dose:|22"));
        QVERIFY(f.Multi_1_Insp->ShownText().contains("Dose:|22"));

        // Everything the redraw suspended or switched is back.
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
        for (const RChartModel* m : {&sum, &ch1, static_cast<const RChartModel*>(&f.Charts.MultiChart2), &all})
            QVERIFY(!m->PaintSuppressed());
        QVERIFY(!f.ActivityIndicator1->Animate());
    }

    void colourChangeRecoloursTracesAndScales()
    {
        TMainForm f;
        f.show();
        twoAndOne(f);
        for (int s = 0; s < 3; ++s) addRow(f, "01.03.2026", QString("10:00:0%1").arg(s), "1", "2", "3", "4");
        f.ShowFile();
        const TColor before = f.SetupForm->Multi1_Color[1]->colorValue();
        const TColor after = before == 0x0000FF ? 0x00FF00 : 0x0000FF;
        f.SetupForm->Multi1_Color[1]->setColorValue(after);
        QCOMPARE(f.SetupForm->Multi1_Color[1]->colorValue(), after);

        f.ShowFile(); // what the dialog's OK runs

        for (const RChartModel* m : {&f.Charts.MultiChart1, &f.Charts.ChannelRChart}) {
            QCOMPARE(m->ItemCount(1), 6);
            for (int i = 0; i < m->ItemCount(1); ++i) QCOMPARE(m->Item(1, i).color, after);
            QCOMPARE(m->Scale(ScaleId::Scale1Y).ColorScale, after);
            QCOMPARE(m->Scale(ScaleId::Scale1Y).FontColor, after);
        }
    }

    void emptyTablesKeepZeitAndStillComputeTheDose()
    {
        TMainForm f;
        f.show();
        twoAndOne(f);
        f.Zeit = 46000.5;
        f.KVR.Sensor1.Dosis[0] = 7;
        f.ShowFile();
        QCOMPARE(f.StartTime, 46000.5);
        QCOMPARE(f.OldDateTime, 46000.5);
        QCOMPARE(f.Charts.RChart1.RangeLow(ScaleId::Scale1X), 46000.5);
        QCOMPARE(f.Charts.RChart1.RangeHigh(ScaleId::Scale1X), 46000.5);
        QCOMPARE(f.KVR.Sensor1.Dosis[0], 0.0);
        // No row, no dose to show.
        QCOMPARE(f.LiveGrid->Cell(2, 1), QString());
        QCOMPARE(f.Charts.RChart1.ItemCount(), 0);
    }

    // A file with only sensor 2: its temperature goes to the first temperature trace, its
    // scale stands next to the plot, and sensor 1's chart keeps its ranges.
    void onlySensor2()
    {
        TMainForm f;
        f.show();
        twoAndOne(f);
        f.KVR.Sensor1.connected = false;
        f.KVR.Sensor1.ShowSum = false;
        f.SetAddChannelsEnabled(false);
        f.RL->AddRow({"01.03.2026", "10:00:00", "", "2", "", "", "", "30,5"});
        f.RL->AddRow({"01.03.2026", "10:00:01", "", "3", "", "", "", "31"});
        const double x1 = f.Charts.MultiChart1.RangeHigh(ScaleId::Scale1X);
        f.ShowFile();
        const RChartModel& sum = f.Charts.RChart1;
        QCOMPARE(sum.ItemCount(3), 4);
        QCOMPARE(sum.Item(3, 3).y, 31.0);
        QCOMPARE(sum.ItemCount(4), 0);
        QCOMPARE(sum.ItemCount(1), 0);
        QCOMPARE(sum.ItemCount(2), 4);
        QVERIFY(!sum.Scale(ScaleId::Scale1Y).Visible);
        QVERIFY(sum.Scale(ScaleId::Scale2Y).Visible);
        QCOMPARE(sum.Scale(ScaleId::Scale2Y).ScalePos, 0);
        QCOMPARE(f.Charts.MultiChart1.RangeHigh(ScaleId::Scale1X), x1);
        QCOMPARE(f.Charts.ChannelRChart.ItemCount(), 0);
        QCOMPARE(f.KVR.Sensor2.Dosis[0], 5.0);
        QCOMPARE(f.LiveGrid->Cell(2, 1), QString());
    }

    void busyIndicatorSizeFollowsTheSideMenu()
    {
        TMainForm f;
        f.show();
        twoAndOne(f);
        addRow(f, "01.03.2026", "10:00:00", "1", "2", "3", "4");
        for (bool open : {true, false}) {
            if (open)
                f.SV->Open();
            else
                f.SV->Close();
            f.ShowFile();
            QCOMPARE(f.ActivityIndicator1->IndicatorSize(),
                     open ? ActivityIndicator::ExtraLarge : ActivityIndicator::Medium);
        }
    }
};

QTEST_MAIN(TestRedraw)
#include "test_redraw.moc"
