// Finding the device: the start-up search, the user's choice of a port, port arrival and
// removal, the delayed connect after a volume arrival, and the serial link's failures.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
#include "device/devicewatcher.h"
#include "display/inspector.h"
#include "display/toggleswitch.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <cstdlib>

namespace kvr {

bool TMainForm::ProbePort(const QString& port, bool setPortName)
{
    MemoAdd(QStringLiteral("Teste Port: ") + port);
    ActivityIndicator1->Start();
    if (comPort->Connected()) comPort->Close();
    comPort->Port = port;
    if (setPortName) PortName = port;
    TestComPort = true;
    ComAnswer = false;
    comPort->Open();
    // A port that cannot be opened counts as one that does not answer.
    if (comPort->Connected()) ProbeDevice(5, false);
    TestComPort = false;
    return ComAnswer;
}

void TMainForm::TakeAnsweringDevice(const QString& port)
{
    selectPort(port);
    PortName = port;
    AnsweredPortName = port;
    // The device answered: a failure of some other port during the search is history.
    ComException = false;
    USB_Send(QStringLiteral("Datarecording\tStop\r\n"));
    MeasurementOpen = 0;
    WaitAnswer();
    PowerOn = true;
    DeviceConnected = true;
    ArmAction(PowerAction, 16, QStringLiteral("Power OFF"), [this] { PowerActionExecute(); });
}

void TMainForm::PostCreate()
{
    ActivityIndicator1->Start();
    ReadSettingsOnStart();
    SetFirstChartWindows();
    PageControl1->setTabVisible(PageControl1->indexOf(Transfer), InternMode);
    PageControl1->setTabVisible(PageControl1->indexOf(QPN), InternMode);
    RefreshPortList();
    comPort->BaudRate = 115200;
    const QStringList ports = currentPortList(); // the last used port first, then every other one
    ComAnswer = false;
    selectPort(PortName);
    if (ports.contains(PortName)) ProbePort(PortName, false);
    if (!ComAnswer) {
        for (const QString& entry : ports) {
            if (WaitsAborted()) return;
            if (ProbePort(entry, true)) break;
        }
    }
    if (WaitsAborted()) return;
    TestComPort = false;
    if (ComAnswer) {
        // The power entry is armed before the connect has read the device. A press of it,
        // or of the recording entry, inside the connect's waits would switch the device off
        // or start a recording under the connect, which then shows the device on and idle:
        // both entries wait until the connect is done, as during their own sequences.
        const SequenceGuard connecting(*this);
        TakeAnsweringDevice(PortName);
        ConnectDevice(ConnectVariant::StartUp);
    } else { // no device: the side menu opens so that a port can be picked
        DeviceConnected = false;
        SV->Open();
        DisarmAction(PowerAction);
        PowerOn = false;
    }
    ActivityIndicator1->Stop();
}

// The delayed connect's 7-try probe, run before the window changes at all: a volume arrival is
// as often a USB stick as the device. Without an answer the program stays exactly as it was
// with no device (port, flags, controls, no message); returns the requests sent.
static int probeAfterVolumeArrival(TMainForm& f)
{
    const bool wasOpen = f.comPort->Connected();
    const bool hadFailed = f.ComException;
    // A port that fails here is no lost device, and must not start a search of every port.
    const bool was = f.m_inException;
    f.m_inException = true;
    if (!wasOpen) {
        f.comPort->Port = PortName;
        f.comPort->Open();
    }
    const int sent = f.comPort->Connected() ? f.ProbeDevice(7, true) : 7;
    f.m_inException = was;
    if (sent < 7 || WaitsAborted()) return sent;
    if (!wasOpen && f.comPort->Connected()) f.comPort->Close();
    f.ComException = hadFailed;
    f.DoNotRepeat = false;
    // Let the device's own later arrival be handled.
    f.DeviceConnected = false;
    f.ActivityIndicator1->Stop();
    return sent;
}

void TMainForm::ConnectDevice(ConnectVariant v)
{
    int sent = 0;
    if (v == ConnectVariant::Delayed) {
        sent = probeAfterVolumeArrival(*this);
        if (sent >= 7 || WaitsAborted()) return;
    }
    ResetSensorRecords(KVR); // the heads are read afresh below
    for (QWidget* w : {Multi1, AdChannelSheet, MultiTable1, Multi2, MultiTable2})
        PageControl1->setTabVisible(PageControl1->indexOf(w), false);
    KVRInspector->ClearRows();
    UpdateInspector();
    ActivityIndicator1->SetIndicatorSize(SV->Opened() ? ActivityIndicator::ExtraLarge : ActivityIndicator::Medium);
    ControlPageControl->hide(); // no measuring option changes while the heads are read
    for (int i = 0; i < ControlPageControl->count(); ++i) ControlPageControl->setTabVisible(i, false);
    CH1SetupGroup->setEnabled(false);
    CH2SetupGroup->setEnabled(false);
    ActivityIndicator1->Start();
    if (v == ConnectVariant::PowerOn) {
        if (comPort->Connected()) comPort->Close();
        comPort->Port = PortName;
        comPort->Open();
        sent = ProbeDevice(7, false);
    } else if (v == ConnectVariant::StartUp) {
        if (!comPort->Connected()) {
            comPort->Port = PortName;
            comPort->Open();
        }
        sent = ProbeDevice(7, true);
    }
    if (WaitsAborted()) return;
    if (sent < 7) {
        // The device answered on this port.
        ComException = false;
        AnsweredPortName = PortName;
        for (const char* line : {"Info\tSettings\t\r\n", "Info\tSensor1\t\r\n", "Info\tSensor2\t\r\n"}) {
            USB_Send(QString::fromLatin1(line));
            WaitAnswer();
        }
        if (SetTimeOption()) {
            const TDateTime now = Now();
            USB_Send(QStringLiteral("TIME\t") + FormatDateTime(QStringLiteral("hh\"\t\"nn\"\t\"ss"), now)
                     + QStringLiteral("\r\n"));
            DoNotRepeat = true;
            WaitAnswer();
            USB_Send(QStringLiteral("DATE\t") + FormatDateTime(QStringLiteral("yy\"\t\"mm\"\t\"dd"), now)
                     + QStringLiteral("\r\n"));
            DoNotRepeat = true;
            WaitAnswer();
        }
    }
    ActivityIndicator1->Stop();
    if (v != ConnectVariant::PowerOn) DoNotRepeat = false;
    ControlPageControl->show();
    ControlPageControl->setTabVisible(ControlPageControl->indexOf(Both_ControlSheet), true);
    CH1SetupGroup->setEnabled(true);
    CH2SetupGroup->setEnabled(true);
    if (KVR.Sensor1.connected || KVR.Sensor2.connected) { // recording needs at least one head
        ToggleSwitch2->show();
        ArmAction(TransferAction, 13, QStringLiteral("Recording is"), [this] { TransferActionExecute(); });
    }
    ArmAction(PowerAction, 16, QStringLiteral("Power OFF"), [this] { PowerActionExecute(); });
    PowerOn = true;
}

void TMainForm::HideDeviceControls()
{
    DoseBothToggleSwitch->setOn(false); // through their handlers, so the device stops its doses too
    CH1_Dose->setOn(false);
    ControlPageControl->hide();
    for (int i = 0; i < ControlPageControl->count(); ++i) ControlPageControl->setTabVisible(i, false);
    CH1SetupGroup->hide();
    CH1SetupGroup->setEnabled(false);
    CH2SetupGroup->hide();
    CH2SetupGroup->setEnabled(false);
    ToggleSwitch2->hide();
    DisarmAction(TransferAction);
    HideLiveGridSensorRows();
}

void TMainForm::RibbonComboBox1Click()
{
    const QString chosen = RibbonComboBox1->currentText();
    if (chosen.isEmpty()) return;
    if (ProbePort(chosen, true)) {
        AnsweredPortName = PortName;
        ComException = false;
        // A picked device is left stopped and off until Power ON.
        USB_Send(QStringLiteral("Datarecording\tStop\r\n"));
        MeasurementOpen = 0;
        WaitAnswer();
        USB_Send(QStringLiteral("OFF\r\n"));
        WaitAnswer();
        ArmAction(PowerAction, 15, QStringLiteral("Power ON"), [this] { PowerActionExecute(); });
        PowerOn = false;
        DeviceConnected = true;
    } else {
        DeviceConnected = false;
        ShowMessage(QStringLiteral("No connection to KVR device"));
        SV->Open();
        DisarmAction(PowerAction);
        PowerOn = false;
    }
    ActivityIndicator1->Stop();
}

void TMainForm::RibbonComboBox1Enter()
{
    RefreshPortList();
}

void TMainForm::WMDEVICECHANGE(int event, int devType, const QString& name)
{
    // A nodes-changed message carries no device type.
    MemoAdd(QStringLiteral("WMDEVICECHANGE ") + IntToStr(event) + QStringLiteral(" ")
            + (event == DeviceWatcher::NodesChanged ? QString() : IntToStr(devType)));
    if (event == DeviceWatcher::RemoveComplete && devType == DeviceWatcher::Port) {
        MemoAdd(QStringLiteral("WMDEVICECHANGE PORTNAME ") + name);
        if (name == PortName) {
            ComException = true;
            EndRecordingOnLinkEnd();
            DeviceConnected = false;
            {
                // The dose-stop lines go into a port that is gone: a failed write closes it, and
                // the lines after that must not start a search of every other port from here.
                const bool was = m_inException;
                m_inException = true;
                HideDeviceControls();
                m_inException = was;
            }
            RibbonComboBox1->setCurrentIndex(-1);
            RefreshPortList();
            if (comPort->Connected()) comPort->Close();
            DisarmAction(PowerAction);
            PowerOn = false;
            DisarmAction(TransferAction);
            SV->Open();
            ArmAction(PrintAction1, 2, QStringLiteral("Print Report"), [this] { PrintAction1Execute(); });
            ArmAction(ReportAction1, 3, QStringLiteral("Save Report"), [this] { ReportAction1Execute(); });
            ArmAction(SaveAction1, 1, QStringLiteral("Save"), [this] { Save_KVRClick(); });
            RibbonComboBox1->setCurrentIndex(-1);
            ShowMessage(QStringLiteral("USB Port of KVR removed!"));
        }
        return;
    }
    // While a device is connected, arrivals are only logged.
    if (event == DeviceWatcher::Arrival && !DeviceConnected) {
        if (devType == DeviceWatcher::Volume) {
            DeviceConnected = true;
            ConnectTimer.start();
        } else if (devType == DeviceWatcher::Port) {
            RefreshPortList();
            if (ProbePort(name, false)) TakeAnsweringDevice(name);
            ActivityIndicator1->Stop();
        }
    }
}

void TMainForm::ConnectTimerTimer()
{
    ConnectTimer.stop();
    ActivityIndicator1->Start();
    ConnectDevice(ConnectVariant::Delayed);
}

void TMainForm::ComPortError(const QString&)
{
    comPort->Close();
    RefreshPortList();
    if (currentPortList().contains(comPort->Port)) {
        comPort->Open();
        // An answer cut off by the error must not keep the parser inside a block.
        Parser.ResetLink();
        selectPort(PortName);
    } else {
        ShowMessage(QStringLiteral("Port überprüfen."));
    }
}

void TMainForm::ComPortException(const QString&, int)
{
    ComException = true;
    if (FormClosing) std::_Exit(0);
    // A failure while the failure is being handled (the dose-stop lines into the dead port)
    // changes nothing more.
    if (m_inException) return;
    m_inException = true;
    EndRecordingOnLinkEnd();
    HideDeviceControls();
    if (DeviceConnected) {
        DeviceConnected = false;
        if (comPort->Connected()) comPort->Close();
        DisarmAction(PowerAction);
        PowerOn = false;
        DisarmAction(TransferAction);
        KeepRecordedDataSavable();
        m_inException = false;
        ShowMessage(QStringLiteral("Lost connection to KVR device"));
    }
    m_inException = false;
    if (FormClosing) std::_Exit(0); // the message box's event loop may have closed the window meanwhile
}

} // namespace kvr
