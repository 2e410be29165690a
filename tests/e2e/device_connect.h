#pragma once
// The one way an end-to-end test gets a device that is connected, switched on and has
// answered: whatever load the machine is under, the test waits for the device, never assumes it.
//
// The program gives the device a few windows of 100 ms to answer its probe, and the answers to
// the connect's requests 100 ms each. A simulator that waits for a processor on a busy machine
// may miss every window: the program then rightly shows no device, or a device whose heads are
// still unknown. The test then does what a person would - picks the device's port from the list
// until the device answers there, and switches it on (off and on again when it was switched on
// without answering) - and waits until the program has read the device's answers, which may
// come after the program's own waits have ended.
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include "app/mainform.h"
#include "simulator.h"

// Whether the connect since the device was last switched on got an answer to its probe: it then
// asked for the heads, its last request. The program's own console tells.
inline bool connectAsked(kvr::TMainForm& f)
{
    const QStringList memo = f.USBDataMemo->Lines();
    return memo.lastIndexOf(QStringLiteral("Txd: Info\tSensor2\t")) > memo.lastIndexOf(QStringLiteral("Txd: ON"));
}

// Whether the program has read the answer to the connect's last request, the second head's: the
// device answers in order, so every earlier answer has been read too.
inline bool connectAnswered(kvr::TMainForm& f)
{
    if (!connectAsked(f)) return false;
    const QStringList memo = f.USBDataMemo->Lines();
    for (const QString& l : memo.mid(memo.lastIndexOf(QStringLiteral("Txd: Info\tSensor2\t"))))
        if (l == QLatin1String("Sensor 2 END") || l == QLatin1String("Sensor 2: not connected"))
            return !f.ReadSensor2;
    return false;
}

// Picks `port` in the port list as a person does; whether the device answered there. A pick
// without an answer shows "No connection to KVR device": that message is the retry's own, and
// is taken off `messages`.
inline bool pickPort(kvr::TMainForm& f, const QString& port, QStringList* messages = nullptr)
{
    f.RibbonComboBox1Enter(); // the list is read afresh when it takes the focus
    const int i = f.RibbonComboBox1->findText(port);
    if (i < 0) return false;
    f.RibbonComboBox1->setCurrentIndex(i);
    const qsizetype shown = messages ? messages->size() : 0;
    f.RibbonComboBox1Click();
    if (messages && !f.DeviceConnected)
        for (qsizetype m = messages->size() - 1; m >= shown; --m)
            if (messages->at(m) == QLatin1String("No connection to KVR device")) messages->removeAt(m);
    return f.DeviceConnected;
}

// Brings the window to the device on `port`, switched on and asked for its heads, as a person
// would after a connect that missed it; false when the deadline passed first.
inline bool reachDevice(kvr::TMainForm& f, const QString& port, QStringList* messages,
                        const QDeadlineTimer& deadline)
{
    while (!(f.PowerOn && connectAsked(f))) {
        if (deadline.hasExpired()) return false;
        if (f.PowerAction.handler)
            f.PowerAction.action->trigger(); // on; or off, to be switched on again
        else if (!pickPort(f, port, messages) && f.RibbonComboBox1->findText(port) < 0)
            return false; // the port is not even listed: no retry can help
    }
    return true;
}

// The wait for a connected device after a start-up or a power-on: returns once the device on
// the simulator's port is switched on and the program has read its answers to the connect.
inline void awaitDevice(kvr::TMainForm& f, Simulator& sim, QStringList* messages = nullptr)
{
    QVERIFY2(!sim.path().isEmpty(), "the simulator did not start");
    const QDeadlineTimer deadline(kBusyMachineMs);
    QVERIFY2(reachDevice(f, sim.path(), messages, deadline), "the device never answered a connect");
    QVERIFY2(waitUntil([&] { return connectAnswered(f); }, deadline),
             "the program never read the device's answers to the connect");
}
