// Opening and saving data files on the main window. The files library reads and writes;
// these methods ask for the file, refuse what must be refused, and carry the result onto
// the records, tables and widgets.
#include "mainform.h"

#include "core/messages.h"
#include "display/livegrid.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"
#include "display/windowdose.h"
#include "files/datafile_open.h"
#include "files/datafile_reader.h"
#include "files/datafile_save.h"
#include "settings/setupform.h"
#include "sidemenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

namespace kvr {

// ---------------------------------------------------------------- saving

DataFileSource TMainForm::RecordingSource() const
{
    // With no averaging known (the device never answered its settings request) the line is
    // written with an empty value instead of failing the save.
    const QString averaging = MittelungComboBox->currentIndex() < 0 ? QString() : MittelungComboBox->currentText();
    return DataFileSource{KVR, *RL, *MultiRL1, *MultiRL2, averaging, &SeriesHeads};
}

static SaveDialogs& saveQuestions(SaveDialogs* chosen)
{
    static SaveDialogs program;
    return chosen ? *chosen : program;
}

void TMainForm::Save_KVRClick()
{
    if (Save(this, RecordingSource(), saveQuestions(SaveQuestions)).Saved) RecordingNotSaved = false;
}

void TMainForm::KVR_CSV_SaveClick()
{
    if (SaveAs(this, RecordingSource(), saveQuestions(SaveQuestions)).Saved) RecordingNotSaved = false;
}

// ---------------------------------------------------------------- opening

static OpenDialogs& openQuestions(OpenDialogs* chosen)
{
    static OpenDialogs program;
    return chosen ? *chosen : program;
}

namespace {

// A recording runs from the press that starts it until its stop, whether or not its header
// has arrived yet.
bool recordingRuns(const TMainForm& f)
{
    return f.ReadData || f.ToggleSwitch2->isOn();
}

// Carries a read file onto the window. Only called once the whole file has been read, so a
// refused file has changed nothing by the time its message shows.
void applyLoadedFile(TMainForm& f, DataFileLoad& r, const QString& fileName)
{
    CurrentFileName = fileName;
    f.RecordingNotSaved = false;
    f.OpenedFileNotes = r.Notes;
    f.LiveGrid->ClearCells();
    f.KVR = r.KVR;
    if (r.DecimalSeparator) FormatSettings().DecimalSeparator = *r.DecimalSeparator;

    // Channel controls of the settings dialog, named by the header block.
    for (int s = 1; s <= 2; ++s)
        if (r.SetupChannels[std::size_t(s - 1)] > 1) f.ShowSetupChannels(s, r.SetupChannels[std::size_t(s - 1)]);
    for (int s = 1; s <= 2; ++s)
        if (r.HideSumScale[std::size_t(s - 1)]) f.SetSumAxisVisible(s, false);

    // A switch that was off runs its handler, as a click would, so the dialog's handlers
    // see the change and the settings file later keeps it.
    f.SetupForm->DisplayModeSwitch->setOn(true);
    f.SetupForm->CH1_AutoRangeSwitch->setOn(true);
    f.SetupForm->CH2_AutoRangeSwitch->setOn(true);

    f.RL->Assign(*r.RL);
    f.MultiRL1->Assign(*r.MultiRL1);
    f.MultiRL2->Assign(*r.MultiRL2);
    // The file's rows are described by its own header block, now in the records.
    f.SeriesHeads = {};
    f.CH1_TEMP_COLUMN = r.CH1_TEMP_COLUMN;
    f.CH2_TEMP_COLUMN = r.CH2_TEMP_COLUMN;

    f.Charts.RChart1.ClearGraf();
    f.DataCnt = f.DataCnt1 = f.DataCnt2 = 0;
    f.RLView->SetColumnWidths(int((f.RLView->width() - 10) / 8));
    const int d = f.SetupForm->DisplayTimeNumIO->value();
    f.Charts.RChart1.SetRange(1, f.StartTime, 0, f.StartTime + d * 1.05 / 86400.0, 200);
    f.Charts.RChart1.AutoRangeYOnly(1, 5.0);
    f.Charts.RChart1.AutoRangeYOnly(2, 5.0);
    f.RefreshInspectors();

    for (int s = 1; s <= 2; ++s)
        if (const auto& tabs = r.ChannelTabs[std::size_t(s - 1)]) f.ShowChannelTabs(s, *tabs);
    if (r.HeaderFound) {
        f.SetAddChannelsEnabled(r.AddChannelsEnabled);
        f.PageControl1->setTabVisible(f.PageControl1->indexOf(f.AdChannelSheet), r.ShowAdChannelSheet);
    }

    for (int row = 1; row <= 2; ++row) {
        f.LiveGrid->HideRow(row);
        if (r.LiveRowVisible[std::size_t(row - 1)]) {
            f.LiveGrid->ShowRow(row, LiveGrid::kRowHeight);
            f.LiveGrid->SetCell(0, row, r.LiveLabel[std::size_t(row - 1)]);
        }
    }
}

} // namespace

bool TMainForm::LoadFile(const QString& Dateiname)
{
    ActivityIndicator1->SetIndicatorSize(SV->Opened() ? ActivityIndicator::ExtraLarge : ActivityIndicator::Medium);
    ActivityIndicator1->Start();
    DataFileOptions options;
    options.AddChannelsChecked = SetupForm->AddChannels->isChecked();
    DataFileLoad r = LoadDataFile(Dateiname, KVR, options);
    if (!r.Ok) {
        ActivityIndicator1->Stop();
        ShowMessage(OpenRefusedMessage(Dateiname, r.Error), MsgKind::Error);
        return false;
    }
    applyLoadedFile(*this, r, Dateiname);
    ActivityIndicator1->Stop();
    return true;
}

void TMainForm::KVR_CSV_OpenClick()
{
    // The device's next lines would be appended to the loaded rows, and Save, armed during
    // a recording, would then write that mixture over the opened file.
    if (recordingRuns(*this)) {
        ShowMessage(OpenDuringRecordingMessage(), MsgKind::Information);
        return;
    }
    if (RecordingNotSaved && RL->RowCount() > 0
        && !AskOkCancel(OpenDiscardsRecordingQuestion(), QApplication::applicationName(), MsgKind::Question))
        return;
    const QString name = openQuestions(OpenQuestions).AskFileName(this);
    if (name.isEmpty() || !IsDataFileName(name)) return;
    QApplication::processEvents();
    if (!LoadFile(name)) return;
    QApplication::processEvents();
    ShowFile();
    QApplication::processEvents();
    setWindowTitle(OpenedCaption(name));
    PageControl1->setCurrentWidget(Graph);
    ArmAction(PrintAction1, 2, QStringLiteral("Print Report"), [this] { PrintAction1Execute(); });
    ArmAction(ReportAction1, 3, QStringLiteral("Save Report"), [this] { ReportAction1Execute(); });
    // Once per opened file, over the whole file: every window leaves the same cells and
    // rows out.
    const QString warning = OpenedFileWarning(
        LeftOutOfDoseMessage(UnreadableDoseCells(KVR, *RowValues), RowsWithoutTime(*RowValues)), OpenedFileNotes);
    if (!warning.isEmpty()) ShowMessage(warning, MsgKind::Warning);
}

} // namespace kvr
