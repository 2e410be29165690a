// Switching the device on and off, and starting and stopping a recording.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
#include "display/reportlistview.h"
#include "display/toggleswitch.h"

#include <QRadioButton>
#include <QTabWidget>
#include <limits>

namespace kvr {

void TMainForm::PowerActionExecute()
{
    const SequenceGuard sequence(*this);
    if (!sequence.Holds()) return;
    if (!PowerOn) {
        ConnectDevice(ConnectVariant::PowerOn);
        return;
    }
    if (!ComException) {
        // A device that streams on must not hold the power entry.
        const QDeadlineTimer deadline(kSwitchOffBudgetMs);
        for (const char* line : {"Datarecording\tStop\r\n", "Set\tSensor1\r\n", "Datarecording\tDose\tStop\r\n",
                                 "Set\tSensor2\r\n", "Datarecording\tDose\tStop\r\n", "OFF\r\n"}) {
            USB_Send(QString::fromLatin1(line));
            WaitWhile(WaitForAnswer, deadline);
        }
    }
    ComException = false;
    EndRecordingOnLinkEnd();
    HideDeviceControls();
    KeepRecordedDataSavable();
    // Armed, not only relabelled: a lost link inside the sequence above blanked the handler.
    ArmAction(PowerAction, 15, QStringLiteral("Power ON"), [this] { PowerActionExecute(); });
    PowerOn = false;
    ClearInspectors();
}

void TMainForm::TransferActionExecute()
{
    const SequenceGuard sequence(*this);
    if (!sequence.Holds()) return;
    // The waits below run the port's events: a link lost meanwhile leaves no measurement open.
    const bool linked = DeviceConnected;
    const bool portOpen = comPort->Connected();
    if (MeasurementOpen == 0) {
        ToggleSwitch2->setStateSilently(true);
        TransferAction.imageIndex = 14;
        TransferAction.action->setIcon(MenuIcon(14));
        SaveAction1.imageIndex = 1;
        SaveAction1.action->setIcon(MenuIcon(1));
        SaveAction1.action->setText(QStringLiteral("Save"));
        SetChartMouseModes(false); // no pan or zoom while the charts run live
        ActivityIndicator1->Stop();
        ControlPageControl->show();
        ControlPageControl->setTabVisible(ControlPageControl->indexOf(Both_ControlSheet), true);
        CH1SetupGroup->setEnabled(true);
        CH2SetupGroup->setEnabled(true);
        if (KVR.Sensor1.connected || KVR.Sensor2.connected) {
            ToggleSwitch2->show();
            ArmAction(TransferAction, 14, QStringLiteral("Recording is"), [this] { TransferActionExecute(); });
        }
        // The unit cannot change under a running recording.
        for (QRadioButton* b : UnitButtons()) b->setEnabled(false);
        SaveAction1.handler = [this] { Save_KVRClick(); };
        QWidget* page = PageControl1->currentWidget();
        PageControl1->setCurrentWidget(Table);
        Delay(50);
        PageControl1->setCurrentWidget(page);
        // The last head reported "not connected" during the pause and took the entry and the
        // switch with it: a recording started now could never be stopped. No start goes out,
        // and the press ends as a stop does.
        if (!KVR.Sensor1.connected && !KVR.Sensor2.connected) {
            StopRecording();
            return;
        }
        for (Sensor* s : {&KVR.Sensor1, &KVR.Sensor2}) // each recording's dose, minimum and maximum start afresh
            for (int i = 0; i <= 4; ++i) {
                s->Dosis[i] = 0;
                s->Max[i] = 0;
                s->Min[i] = std::numeric_limits<double>::infinity();
            }
        RefreshInspectorValues();
        RLView->SetColumnWidths(int((RLView->width() - 10) / std::max(1, RL->ColCount())));
        USB_Send(QStringLiteral("Datarecording\tStart\r\n"));
        MeasurementOpen = 1;
        CurrentFileName.clear();
        // A link lost in the waits above (a device or only an open port) leaves no recording
        // open behind it, neither in the flags nor on screen.
        if ((linked && !DeviceConnected) || (portOpen && !comPort->Connected())) EndRecordingOnLinkEnd();
    } else {
        StopRecording();
    }
}

void TMainForm::StopRecording()
{
    USB_Send(QStringLiteral("Datarecording\tStop\r\n"));
    MeasurementOpen = 0;
    ReadData = false;
    for (QRadioButton* b : UnitButtons()) b->setEnabled(true);
    ToggleSwitch2->setStateSilently(false);
    TransferAction.imageIndex = 13;
    TransferAction.action->setIcon(MenuIcon(13));
    ArmAction(PrintAction1, 2, QStringLiteral("Print Report"), [this] { PrintAction1Execute(); });
    ArmAction(ReportAction1, 3, QStringLiteral("Save Report"), [this] { ReportAction1Execute(); });
    SetChartMouseModes(true);
}

// ---------------------------------------------------------------- hooks of later parts

} // namespace kvr
