// The window dose on the main window, and (with the data-file reader) the redraw of the
// charts from the result tables.
#include "mainform.h"
#include "sidemenu.h"

#include "display/inspector.h"
#include "display/livegrid.h"
#include "display/redraw.h"
#include "display/windowdose.h"

namespace kvr {

namespace {

// Stops the busy indicator however the redraw ends.
struct IndicatorRun {
    ActivityIndicator* indicator;
    ~IndicatorRun() { indicator->Stop(); }
};

} // namespace

void TMainForm::ShowFile()
{
    // Declared first, so it stops only after painting and the formats are back.
    IndicatorRun busy{ActivityIndicator1};
    ChartPaintGuard paint({&Charts.RChart1, &Charts.MultiChart1, &Charts.MultiChart2, &Charts.ChannelRChart});
    // The tables' dates and times are written in these forms whatever the format record says.
    TFormatSettings& fs = FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.TimeSeparator = QLatin1Char(':');
    MeasurementOpen = 1;
    ActivityIndicator1->SetIndicatorSize(SV->Opened() ? ActivityIndicator::ExtraLarge : ActivityIndicator::Medium);
    ActivityIndicator1->Start();

    const ChartOptions o = CurrentChartOptions();
    ReplayTables(Charts, *this, KVR, o, *RL, *RowValues);
    RefreshInspectors();
    RangeChartsAfterReplay(Charts, *this, KVR, o, *RowValues);
    Integral();
}

void TMainForm::Integral()
{
    const RChartModel& sum = Charts.RChart1;
    kvr::Integral(KVR, *RowValues, *RL, sum.RangeLow(ScaleId::Scale1X), sum.RangeHigh(ScaleId::Scale1X));
    // The rows are bound to the record fields just written; only their texts change.
    AllChannelInsp->RefreshValues();
    Multi_1_Insp->RefreshValues();
    Multi_2_Insp->RefreshValues();
    KVRInspector->RefreshValues();
    LiveGrid->SetCell(2, 1, WindowDoseText(KVR.Sensor1));
    LiveGrid->SetCell(2, 2, WindowDoseText(KVR.Sensor2));
}

} // namespace kvr
