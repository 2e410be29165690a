// What the received answers change on the main window: the answer parser decides, these
// methods show it. Also the inspectors and the live grid.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
#include "display/inspector.h"
#include "display/livegrid.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"
#include "settings/setupform.h"
#include "settings/setupwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kvr {

void TMainForm::buildInspectors()
{
    // Adds each new widget to its box's layout and returns it with its own type, so the members
    // keep their concrete types; each box must already have a layout.
    auto place = [](QWidget* box, auto* w) {
        box->layout()->addWidget(w);
        return w;
    };
    KVRInspector = place(KVRInspectorBox, new Inspector(KVRInspectorBox));
    Multi_1_Insp = place(Multi_1_InspBox, new Inspector(Multi_1_InspBox));
    Multi_2_Insp = place(Multi_2_InspBox, new Inspector(Multi_2_InspBox));
    AllChannelInsp = place(AllChannelInspBox, new Inspector(AllChannelInspBox));
    LiveGrid = place(LiveGridBox, new kvr::LiveGrid(LiveGridBox));
    // The form's own event filter now sees the page control's events.
    PageControl1->installEventFilter(this);
}

// Reads the announced count of characters from the port and hands them unchanged to the answer
// parser, which calls back into the Show and Set methods below.
void TMainForm::ComPortRxChar(int count)
{
    QString s;
    comPort->ReadStr(s, count);
    Parser.Receive(s);
}

// The parser's timer work runs here, not on the form.
void TMainForm::Timer2Timer()
{
    Parser.Timer2Timer();
}

void TMainForm::PageControl1Resize()
{
    // The page control hears of its new size before its pages are laid out, so the table
    // still has its old width here: share out the width it has once the layout has settled.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([&] { FitSumTableColumns(*RLView); }); }, Qt::QueuedConnection);
}

void TMainForm::ShowError(const QString& message)
{
    ShowException(message);
}

// Goes straight to the port object, without USB_Send.
void TMainForm::WritePort(const QString& s)
{
    comPort->WriteStr(s);
}

// ---------------------------------------------------------------- inspectors

void TMainForm::RefreshInspectors()
{
    // Each call rebuilds one inspector's rows from the KVR record: the device inspector, then
    // sensor 1's and sensor 2's channel inspectors, then the all-channel one.
    UpdateInspector();
    Multi1UpdateInspector();
    Multi2UpdateInspector();
    Update_AllChannel_Insp();
}

void TMainForm::UpdateInspector()
{
    // Rebuild lays the rows out anew; RefreshValues below only rewrites the texts of rows already
    // bound.
    KVRInspector->Rebuild(KVRInspectorLayout(KVR));
}
void TMainForm::Multi1UpdateInspector()
{
    Multi_1_Insp->Rebuild(MultiInspectorLayout(KVR, 1));
}
void TMainForm::Multi2UpdateInspector()
{
    Multi_2_Insp->Rebuild(MultiInspectorLayout(KVR, 2));
}
void TMainForm::Update_AllChannel_Insp()
{
    AllChannelInsp->Rebuild(AllChannelInspectorLayout(KVR));
}

// Used where the record's values change but its layout does not, as after the dose reset at a
// recording's start.
void TMainForm::RefreshInspectorValues()
{
    for (Inspector* i : {KVRInspector, Multi_1_Insp, Multi_2_Insp, AllChannelInsp}) i->RefreshValues();
}

void TMainForm::ClearInspectors()
{
    // The all-channel inspector is left out: it keeps its rows and stays visible.
    for (Inspector* i : {KVRInspector, Multi_1_Insp, Multi_2_Insp}) {
        i->ClearRows();
        i->hide();
    }
}

void TMainForm::HideLiveGridSensorRows()
{
    // Rows 1 and 2 are sensor 1 and sensor 2, as HandleDataLine fills them.
    LiveGrid->HideRow(1);
    LiveGrid->HideRow(2);
}

// ---------------------------------------------------------------- controls set by answers

void TMainForm::ShowAveraging(int itemIndex)
{
    // A negative index, such as the -1 of no match, leaves the combo box as it is.
    if (itemIndex >= 0) MittelungComboBox->setCurrentIndex(itemIndex);
}

void TMainForm::ShowDeviceControls()
{
    ControlPageControl->show();
    ControlPageControl->setTabVisible(ControlPageControl->indexOf(Both_ControlSheet), true);
}

void TMainForm::ShowSensorControls(int sensor, bool visible)
{
    (sensor == 1 ? CH1SetupGroup : CH2SetupGroup)->setVisible(visible);
    // Any sensor number other than 1 is taken as sensor 2.
    QWidget* sheet = sensor == 1 ? CH1_ControlSheet : CH2_ControlSheet;
    ControlPageControl->setTabVisible(ControlPageControl->indexOf(sheet), visible);
}

void TMainForm::ShowChannelTabs(int sensor, bool visible)
{
    // Each sensor has a chart page and a table page; both are shown or hidden together.
    for (QWidget* w : {sensor == 1 ? Multi1 : Multi2, sensor == 1 ? MultiTable1 : MultiTable2})
        PageControl1->setTabVisible(PageControl1->indexOf(w), visible);
}

void TMainForm::ShowRecordingControls(bool visible)
{
    ToggleSwitch2->setVisible(visible);
    // Armed with the stopped icon, 13; a started recording shows 14. EndRecordingOnLinkEnd resets
    // the icon only while the entry has a handler.
    if (visible)
        ArmAction(TransferAction, 13, QStringLiteral("Recording is"), [this] { TransferActionExecute(); });
    else
        DisarmAction(TransferAction);
}

static QRadioButton* unitButton(QRadioButton* u0, QRadioButton* u1, QRadioButton* u2, int unit)
{
    // 0 gives the first button, 1 the second, any other value the third: unit 5 checks the third.
    return unit == 0 ? u0 : unit == 1 ? u1 : u2;
}

void TMainForm::SetUnitButton(int sensor, int unit)
{
    // Both button sets of the sensor are set, so that they agree; any sensor but 1 is sensor 2.
    if (sensor == 1) {
        unitButton(CH1_Unit0, CH1_Unit1, CH1_UNIT2, unit)->setChecked(true);
        unitButton(CH1_Unit0_1, CH1_Unit1_1, CH1_Unit2_1, unit)->setChecked(true);
    } else {
        unitButton(CH2_Unit0, CH2_Unit1, CH2_Unit2, unit)->setChecked(true);
        unitButton(CH2_Unit0_1, CH2_Unit1_1, CH2_Unit2_1, unit)->setChecked(true);
    }
}

void TMainForm::SetUnitCaption(int sensor, int unit, const QString& caption)
{
    if (sensor == 1) {
        unitButton(CH1_Unit0, CH1_Unit1, CH1_UNIT2, unit)->setText(caption);
        unitButton(CH1_Unit0_1, CH1_Unit1_1, CH1_Unit2_1, unit)->setText(caption);
    } else {
        unitButton(CH2_Unit0, CH2_Unit1, CH2_Unit2, unit)->setText(caption);
        unitButton(CH2_Unit0_1, CH2_Unit1_1, CH2_Unit2_1, unit)->setText(caption);
    }
}

void TMainForm::ShowSerialNumber(const QString& text)
{
    // A number the field cannot hold is not clamped into a different serial number, which
    // the next identity programming would then write to the device.
    int v = 0;
    // Text is trimmed first, so " 1234 " gives 1234 if the spin box's range holds it; other text
    // leaves the old value.
    if (TryStrToInt(text.trimmed(), v) && v >= SerialNumber->minimum() && v <= SerialNumber->maximum())
        SerialNumber->setValue(v);
}

void TMainForm::ShowType(const QString& text)
{
    TypeEdit->setText(text);
}
void TMainForm::ShowBuildDate(TDateTime date)
{
    // Only the date part is kept.
    BuildDate->setDate(DateTimeToQDateTime(date).date());
}
void TMainForm::ShowClient(const QString& text)
{
    ClientEdit1->setText(text);
}
void TMainForm::ShowNotes(const QString& text)
{
    NotizEdit->setText(text);
}

void TMainForm::ShowSetupChannels(int sensor, int count)
{
    (sensor == 1 ? SetupForm->Graph1GroupBox : SetupForm->Graph2GroupBox)->show();
    auto& boxes = sensor == 1 ? SetupForm->Multi1_CheckBox : SetupForm->Multi2_CheckBox;
    auto& colors = sensor == 1 ? SetupForm->Multi1_Color : SetupForm->Multi2_Color;
    // Items 1 to 4 at most: a count of 6 shows 1 to 4, a count of 0 shows none, though the group
    // box is still shown; item 0 is never touched here.
    for (int i = 1; i <= std::min(count, 4); ++i) {
        boxes[i]->show();
        colors[i]->show();
    }
}

// ---------------------------------------------------------------- hooks filled by other parts

} // namespace kvr
