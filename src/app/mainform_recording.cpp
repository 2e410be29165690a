// A running recording on the main window: the header that starts a series and the data
// lines that fill the tables. The recording library decides what changes; these methods
// carry its results onto the widgets and the chart bookkeeping.
#include "mainform.h"

#include "display/livegrid.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"

#include <QAction>
#include <QComboBox>
#include <QLCDNumber>
#include <QRadioButton>
#include <QTabWidget>

namespace kvr {

RecordingFlags TMainForm::CurrentRecordingFlags() const
{
    RecordingFlags f;
    f.ReadData = ReadData;
    f.ReadDevice = ReadDevice;
    f.ReadSensor1 = ReadSensor1;
    f.ReadSensor2 = ReadSensor2;
    f.HasHeader1 = HasHeader1;
    f.HasHeader2 = HasHeader2;
    f.DataLines = DataLinesInRecording;
    f.MisfitReported = MisfitLineReported;
    return f;
}

void TMainForm::StoreRecordingFlags(const RecordingFlags& f)
{
    ReadData = f.ReadData;
    ReadDevice = f.ReadDevice;
    ReadSensor1 = f.ReadSensor1;
    ReadSensor2 = f.ReadSensor2;
    HasHeader1 = f.HasHeader1;
    HasHeader2 = f.HasHeader2;
    DataLinesInRecording = f.DataLines;
    MisfitLineReported = f.MisfitReported;
}

RecordingTables TMainForm::CurrentRecordingTables()
{
    return RecordingTables{*RL, *MultiRL1, *MultiRL2, &SeriesHeads};
}

// ---------------------------------------------------------------- recording header

void TMainForm::HandleRecordingHeader(const QString& line)
{
    RecordingFlags flags = CurrentRecordingFlags();
    const HeaderResult r =
        kvr::HandleRecordingHeader(line, KVR, flags, CurrentRecordingTables(), RecordingHeaderOptions());
    StoreRecordingFlags(flags);
    if (!r.Taken) return;

    ZeitDisplay->show();
    // The four charts are cleared, and every counter, start time and previous point starts
    // afresh: a point kept from the last series would draw a line from its last sample to the
    // first sample of this one.
    ResetChartsForRecording(Charts, *this);
    for (QWidget* w : {Multi1, Multi2, AdChannelSheet})
        PageControl1->setTabVisible(PageControl1->indexOf(w), false);

    if (r.LiveRow1Visible)
        LiveGrid->ShowRow(1);
    else
        LiveGrid->HideRow(1);
    if (r.LiveRow2Visible)
        LiveGrid->ShowRow(2);
    else
        LiveGrid->HideRow(2);
    RLView->SetColumnWidths(int((RLView->width() - 10) / std::max(1, RL->ColCount())));

    if (r.ShowSensor1Tabs) ShowChannelTabs(1, true);
    if (r.ShowSensor2Tabs) ShowChannelTabs(2, true);
    ApplyHeaderScales(r);

    SetAddChannelsEnabled(r.AddChannelsEnabled);
    PageControl1->setTabVisible(PageControl1->indexOf(AdChannelSheet), r.ShowAdChannelSheet);
}

// ---------------------------------------------------------------- data lines

void TMainForm::HandleDataLine(const QString& line)
{
    // The answer parser hands a line over only during a recording; a recording that has
    // ended takes no more samples, whatever arrives late.
    if (!ReadData) return;

    DataLineInput in;
    in.CH1DoseOn = CH1_Dose->isOn();
    in.CH2DoseOn = CH2_Dose->isOn();
    in.Arrival = Now();
    in.StartTime = StartTime;
    RecordingFlags flags = CurrentRecordingFlags();
    const DataLineResult r = kvr::HandleDataLine(line, KVR, flags, CurrentRecordingTables(), in);
    StoreRecordingFlags(flags);
    if (!r.Log.isEmpty()) MemoAdd(r.Log);
    if (!r.Accepted) return;
    RecordingNotSaved = true;

    for (int row = 1; row <= 2; ++row) {
        const LiveGridRow& g = r.Grid[row - 1];
        if (g.Show) LiveGrid->ShowRow(row);
        if (g.Label) LiveGrid->SetCell(0, row, *g.Label);
        if (g.Value) LiveGrid->SetCell(1, row, *g.Value);
        if (g.Dose) LiveGrid->SetCell(2, row, *g.Dose);
    }
    // Coalesced by the views: a burst of lines costs one scroll per pass of the event loop.
    for (ReportListView* v : {RLView, MultiRL1View, MultiRL2View}) v->ScrollToLastRow();

    Zeit = r.Zeit;
    if (r.FirstSample) {
        StartTime = StartTime1 = StartTime2 = StartTimeChanne = Zeit;
        FirstSampleCharts();
        // The first sample is drawn with a time step of 0.
        OldDateTime = OldDateTime1 = OldDateTime2 = OldDateTimeChannel = StartTime;
    }
    ZeitDisplay->display(r.Elapsed);
    KVR.Zeit = r.Elapsed;

    RefreshInspectors();
    UpdateLiveCharts();
}

// ---------------------------------------------------------------- end of a recording

void TMainForm::EndRecordingOnLinkEnd()
{
    if (MeasurementOpen != 0 || ReadData) {
        for (QRadioButton* b : UnitButtons()) b->setEnabled(true);
        // Only shown: the device is off or gone, so no stop line goes out.
        ToggleSwitch2->setStateSilently(false);
        if (TransferAction.handler) {
            TransferAction.imageIndex = 13;
            TransferAction.action->setIcon(MenuIcon(13));
        }
        SetChartMouseModes(true);
    }
    MeasurementOpen = 0;
    ReadData = false;
}

void TMainForm::EndRecordingWithoutSensor()
{
    // A power or recording sequence that is running settles the recording itself when it ends.
    if (TransferStartActive) return;
    // The recording entry's stop branch, whichever of the two flags said a recording runs.
    MeasurementOpen = 1;
    TransferActionExecute();
}

void TMainForm::KeepRecordedDataSavable()
{
    if (RL->RowCount() > 0) {
        ArmAction(SaveAction1, 1, QStringLiteral("Save"), [this] { Save_KVRClick(); });
        ArmAction(PrintAction1, 2, QStringLiteral("Print Report"), [this] { PrintAction1Execute(); });
        ArmAction(ReportAction1, 3, QStringLiteral("Save Report"), [this] { ReportAction1Execute(); });
    } else {
        for (MenuAction* a : {&SaveAction1, &PrintAction1, &ReportAction1}) DisarmAction(*a);
    }
}

} // namespace kvr
