// Finding the device: the start-up search, the user's choice of a port, port arrival and
// removal, the delayed connect after a volume arrival, and the serial link's failures.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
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
    ActivityIndicator1->Start();                                              // 1
    ReadSettingsOnStart();                                                    // 2
    SetFirstChartWindows();                                                   // 3
    PageControl1->setTabVisible(PageControl1->indexOf(Transfer), InternMode); // 4
    PageControl1->setTabVisible(PageControl1->indexOf(QPN), InternMode);
    RefreshPortList();                           // 5
    comPort->BaudRate = 115200;                  // 6
    const QStringList ports = currentPortList(); // 7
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
    TestComPort = false; // 8
    if (ComAnswer) {     // 9
        // The power entry is armed before the connect has read the device. A press of it,
        // or of the recording entry, inside the connect's waits would switch the device off
        // or start a recording under the connect, which then shows the device on and idle:
        // both entries wait until the connect is done, as during their own sequences.
        TransferStartActive = true;
        struct Clear {
            bool& f;
            ~Clear() { f = false; }
        } clear{TransferStartActive};
        TakeAnsweringDevice(PortName);
        ConnectDevice(ConnectVariant::StartUp);
    } else { // 10
        DeviceConnected = false;
        SV->Open();
        DisarmAction(PowerAction);
        PowerOn = false;
    }
    ActivityIndicator1->Stop(); // 11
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
    ResetSensorRecords(KVR);                                                      // 1
    for (QWidget* w : {Multi1, AdChannelSheet, MultiTable1, Multi2, MultiTable2}) // 2
        PageControl1->setTabVisible(PageControl1->indexOf(w), false);
    KVRInspector->ClearRows(); // 3
    UpdateInspector();
    ActivityIndicator1->SetIndicatorSize(SV->Opened() ? ActivityIndicator::ExtraLarge
                                                      : ActivityIndicator::Medium); // 4
    ControlPageControl->hide();                                                     // 5
    for (int i = 0; i < ControlPageControl->count(); ++i) ControlPageControl->setTabVisible(i, false);
    CH1SetupGroup->setEnabled(false);
    CH2SetupGroup->setEnabled(false);
    ActivityIndicator1->Start();        // 6
    if (v == ConnectVariant::PowerOn) { // 7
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
    if (sent < 7) { // 8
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
    ActivityIndicator1->Stop(); // 9
    if (v != ConnectVariant::PowerOn) DoNotRepeat = false;
    ControlPageControl->show(); // 10
    ControlPageControl->setTabVisible(ControlPageControl->indexOf(Both_ControlSheet), true);
    CH1SetupGroup->setEnabled(true);
    CH2SetupGroup->setEnabled(true);
    if (KVR.Sensor1.connected || KVR.Sensor2.connected) { // 11
        ToggleSwitch2->show();
        ArmAction(TransferAction, 13, QStringLiteral("Recording is"), [this] { TransferActionExecute(); });
    }
    ArmAction(PowerAction, 16, QStringLiteral("Power OFF"), [this] { PowerActionExecute(); }); // 12
    PowerOn = true;
}

void TMainForm::HideDeviceControls()
{
    DoseBothToggleSwitch->setOn(false); // 1
    CH1_Dose->setOn(false);
    ControlPageControl->hide(); // 2
    for (int i = 0; i < ControlPageControl->count(); ++i) ControlPageControl->setTabVisible(i, false);
    CH1SetupGroup->hide(); // 3
    CH1SetupGroup->setEnabled(false);
    CH2SetupGroup->hide();
    CH2SetupGroup->setEnabled(false);
    ToggleSwitch2->hide(); // 4
    DisarmAction(TransferAction);
    HideLiveGridSensorRows(); // 5
}

void TMainForm::RibbonComboBox1Click()
{
    const QString chosen = RibbonComboBox1->currentText();
    if (chosen.isEmpty()) return;
    if (ProbePort(chosen, true)) { // 1
        AnsweredPortName = PortName;
        ComException = false;
        USB_Send(QStringLiteral("Datarecording\tStop\r\n")); // 2
        MeasurementOpen = 0;
        WaitAnswer();
        USB_Send(QStringLiteral("OFF\r\n"));
        WaitAnswer();
        ArmAction(PowerAction, 15, QStringLiteral("Power ON"), [this] { PowerActionExecute(); });
        PowerOn = false;
        DeviceConnected = true;
    } else { // 3
        DeviceConnected = false;
        ShowMessage(QStringLiteral("No connection to KVR device"));
        SV->Open();
        DisarmAction(PowerAction);
        PowerOn = false;
    }
    ActivityIndicator1->Stop(); // 4
}

void TMainForm::RibbonComboBox1Enter()
{
    RefreshPortList();
}

void TMainForm::WMDEVICECHANGE(int event, int devType, const QString& name)
{
    MemoAdd(QStringLiteral("WMDEVICECHANGE ") + IntToStr(event) + QStringLiteral(" ")
            + (event == 7 ? QString() : IntToStr(devType))); // 1
    if (event == 0x8004 && devType == 3) {                   // 2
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
    if (event == 0x8000 && !DeviceConnected) { // 3
        if (devType == 2) {
            DeviceConnected = true;
            ConnectTimer.start();
        } else if (devType == 3) {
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
    EndRecordingOnLinkEnd(); // 1
    HideDeviceControls();    // 2
    if (DeviceConnected) {   // 3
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
    if (FormClosing) std::_Exit(0); // 4
}

} // namespace kvr
