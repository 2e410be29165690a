// The send path: every command line goes through USB_Send, with the answer wait, the 100 ms
// time-out, the one-shot repeat buffer and the search for the device when the port is closed.
#include "mainform.h"
#include "sidemenu.h"

#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "device/servicelines.h"

#include <QComboBox>

namespace kvr {

static QString withoutCrLf(QString s)
{
    s.remove('\r');
    s.remove('\n');
    return s;
}

bool TMainForm::USB_Send(const QString& s)
{
    // The port writes each character's low byte: a character above 0xFF would reach the
    // device as another character or a control byte, so such a line does not go out at all.
    if (const TextFault fault = LinkTextFault(s); !fault.ok()) {
        ShowMessage(LinkTextMessage(fault), MsgKind::Warning);
        return false;
    }
    WaitForAnswer = true;
    TransferWatchdogFlag = false;
    TransferWatchdog.stop(); // each line restarts the answer time-out
    TransferWatchdog.start();
    if (DoNotRepeat) {
        RepeatStr.clear();
        DoNotRepeat = false;
    } else {
        RepeatStr = s;
    }
    // While a lost link is being handled, the lines that go out (dose stop) must not start a search
    // of every port from inside the failure handler.
    if (!comPort->Connected() && !m_searching && !m_inException) closedPortSearch(s);
    if (comPort->Connected()) {
        comPort->WriteStr(s);
        MemoAdd(QStringLiteral("Txd: ") + withoutCrLf(s));
        return true;
    }
    return false;
}

void TMainForm::closedPortSearch(const QString& s)
{
    // A listed port that cannot be opened would make the probe requests below start a new search
    // from inside this one; m_searching keeps the search flat, and such a port counts as silent.
    m_searching = true;
    RefreshPortList();
    comPort->Port = PortName;
    comPort->BaudRate = 115200;
    ComAnswer = false;
    TestComPort = true;
    const QStringList ports = currentPortList();
    for (const QString& entry : ports) {
        if (ComAnswer || WaitsAborted()) break;
        if (comPort->Connected()) comPort->Close();
        comPort->Port = entry;
        PortName = entry;
        comPort->Open();
        Parser.ResetLink();
        if (!comPort->Connected()) continue;
        comPort->WriteStr(QStringLiteral("ON\r\n"));
        TransferWatchdogFlag = true;
        for (int i = 0; i < 5 && TransferWatchdogFlag && comPort->Connected() && !WaitsAborted(); ++i) {
            Delay(250);
            USB_Send(QStringLiteral("Info\tDevice\t\r\n"));
            WaitAnswer();
        }
    }
    TestComPort = false;
    m_searching = false;
    if (ComAnswer) {
        selectPort(PortName);
        AnsweredPortName = PortName;
        if (!comPort->Connected()) comPort->Open();
        DeviceConnected = true;
        NoDeviceFound = false;
    } else if (DeviceConnected) { // only a device that was there is reported missing
        DeviceConnected = false;
        ShowMessage(QStringLiteral("No connection to KVR device (") + PortName + QStringLiteral(" ") + s
                    + QStringLiteral(")"));
    }
}

void TMainForm::WaitAnswer()
{
    WaitWhile(WaitForAnswer);
}

void TMainForm::TransferWatchdogTimer()
{
    WaitForAnswer = false;
    TransferWatchdogFlag = true;
    TransferWatchdog.stop();
}

int TMainForm::ProbeDevice(int tries, bool noRepeat)
{
    // An answer cut off by an earlier unplug must not keep the parser inside a block.
    Parser.ResetLink();
    USB_Send(QStringLiteral("\r\n")); // an empty line ends whatever half command the device still holds
    Delay(100);
    USB_Send(QStringLiteral("ON\r\n"));
    int count = 0;
    TransferWatchdogFlag = true;
    // The watchdog flag stays set while the requests go unanswered.
    while (count < tries && TransferWatchdogFlag && !WaitsAborted()) {
        ++count;
        Delay(250);
        if (noRepeat) DoNotRepeat = true;
        USB_Send(QStringLiteral("Info\tDevice\t\r\n"));
        WaitAnswer();
    }
    if (noRepeat) DoNotRepeat = false;
    return count;
}

QStringList TMainForm::currentPortList() const
{
    QStringList l;
    for (int i = 0; i < RibbonComboBox1->count(); ++i) l << RibbonComboBox1->itemText(i);
    return l;
}

void TMainForm::RefreshPortList()
{
    // Refreshing the list never counts as the user's choice of a port.
    const QSignalBlocker block(RibbonComboBox1);
    const QString current = RibbonComboBox1->currentText();
    RibbonComboBox1->clear();
    RibbonComboBox1->addItems(ListSerialPorts());
    const int i = RibbonComboBox1->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    RibbonComboBox1->setCurrentIndex(i);
}

void TMainForm::selectPort(const QString& name)
{
    const QSignalBlocker block(RibbonComboBox1);
    for (int i = 0; i < RibbonComboBox1->count(); ++i)
        if (RibbonComboBox1->itemText(i) == name) RibbonComboBox1->setCurrentIndex(i);
}

} // namespace kvr
