// The window dose on the main window, and (with the data-file reader) the redraw of the
// charts from the result tables.
#include "mainform.h"

#include "display/inspector.h"
#include "display/livegrid.h"
#include "display/windowdose.h"

namespace kvr {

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
