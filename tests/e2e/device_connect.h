#pragma once
// The two ways an end-to-end test gets a device that is connected, switched on and has
// answered: whatever load the machine is under, the test waits for the device, never assumes it.
//
// The program gives the device a few windows of 100 ms to answer its probe, and the answers to
// the connect's requests 100 ms each. A simulator that waits for a processor on a busy machine
// may miss every window: the program then rightly shows no device, or a device whose heads are
// still unknown.
//
// A test whose subject is the search, the connect, a plug-in or the power entry must see the
// program reach the device on its own: after a miss it repeats only that path - a new start-up
// (startUpUntilFound), a new plug-in, a new press - and fails when the program never gets there.
// Any other test only needs the device: awaitDevice then does what a person would - picks the
// device's port from the list until the device answers there, and switches it on (off and on
// again when it was switched on without answering) - and says so in the test's log, then waits
// until the program has read the device's answers, which may come after the program's own waits
// have ended.
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

#include <memory>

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
// would after a connect that missed it; false when the deadline passed first. Every helping hand
// is logged: a test that passes only through them did not see the program find the device.
inline bool reachDevice(kvr::TMainForm& f, const QString& port, QStringList* messages,
                        const QDeadlineTimer& deadline)
{
    while (!(f.PowerOn && connectAsked(f))) {
        if (deadline.hasExpired()) return false;
        if (f.PowerAction.handler) {
            qInfo("the connect missed the device; the test presses \"%s\"",
                  qPrintable(f.PowerAction.action->text()));
            f.PowerAction.action->trigger(); // on; or off, to be switched on again
        } else {
            qInfo("the search missed the device; the test picks %s from the port list", qPrintable(port));
            if (!pickPort(f, port, messages) && f.RibbonComboBox1->findText(port) < 0)
                return false; // the port is not even listed: no retry can help
        }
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

// A new window, shown, after its start-up: the search, and the connect when the search found the
// device.
inline std::unique_ptr<kvr::TMainForm> startedWindow()
{
    auto f = std::make_unique<kvr::TMainForm>();
    f->show();
    f->PostCreate();
    return f;
}

// The start-up as a test's subject: `start` makes a window and runs its start-up, again in a
// fresh window (the last one gone, its port closed) until the program's own search and connect
// have found the device and asked for its heads; then the wait until it has read the answers.
// Fails when the deadline passes first: a program that never finds the device by itself.
template <class Start>
void startUpUntilFound(std::unique_ptr<kvr::TMainForm>& form, Start start)
{
    const QDeadlineTimer deadline(kBusyMachineMs);
    for (;;) {
        form.reset();
        form = start();
        if (connectAsked(*form)) break;
        QVERIFY2(!deadline.hasExpired(), "the program never found the device by itself");
        qInfo("the start-up did not find the device; the test starts the program again");
    }
    QVERIFY2(waitUntil([&] { return connectAnswered(*form); }, deadline),
             "the program never read the device's answers to the connect");
}
