// The program against a device that misbehaves: silence, refusals, "_comERROR", lines split
// across writes, NUL and 0xFF bytes, a 1 MB line without CR LF and a hang-up at a random
// moment, in an order and with pauses drawn from a seed. Each run is a process of its own
// (a port failure while the window closes ends the process, as it should), and checks:
// - no crash, no hang: the window closes within 5 s of being asked;
// - the link ends in one of its defined states, the one the run's faults lead to;
// - a refused command is sent again exactly once when it was refused outside a recording,
//   outside an information answer and not sent as one never to repeat; otherwise never.
//
//   test_misbehaving_device                      the fixed seeds, as the test suite runs it
//   test_misbehaving_device --seeds 1-1000 [--jobs 6]   many runs by hand, with figures
//   test_misbehaving_device --seed 17            one run, verbose, for a failure's seed
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

#include "app/mainform.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "device_connect.h"
#include "display/toggleswitch.h"
#include "simulator.h"

#include <random>

using namespace kvr;

namespace {

// Both bounds grow with the build's slowness, as the time-outs do.
constexpr qint64 kCloseBudgetMs = 5000 * KVR_TEST_TIMEOUT_SCALE;
// A run that takes this long is hung somewhere, whatever it was doing.
constexpr int kRunBudgetMs = 120000 * KVR_TEST_TIMEOUT_SCALE;
const QString kLost = QStringLiteral("Lost connection to KVR device");
const char* const kProbeCommand = "Datarecording\tMinmax";

// ---------------------------------------------------------------- one run

class Run {
public:
    explicit Run(quint32 seed, bool verbose) : m_seed(seed), m_rng(seed), m_verbose(verbose) {}

    QJsonObject Execute();

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    void note(const QString& what)
    {
        m_faults << what;
        if (m_verbose) std::fprintf(stderr, "[%lld ms] %s\n", qint64(m_clock.elapsed()), qPrintable(what));
    }
    void fail(const QString& why) { m_failures << why; }
    void wait(int ms) { QTest::qWait(ms); }

    void recordingToggle();
    void refusalProbe();
    void infoBlock();
    void junk();
    void flood();
    void splitToggle();
    void silence();
    void hangUp();
    QString linkState() const;

    quint32 m_seed;
    std::mt19937 m_rng;
    bool m_verbose;
    QElapsedTimer m_clock;
    Simulator* m_sim = nullptr;
    TMainForm* m_form = nullptr;
    QStringList m_faults, m_failures;
    QList<QPair<qint64, QString>> m_messages;
    bool m_silentNow = false;
    bool m_hungUp = false;
    bool m_connectedAtHangUp = false;
    qint64 m_hangUpAt = -1;
    int m_repeatsExpected = 0, m_repeatsRefused = 0;
};

void Run::recordingToggle()
{
    MenuAction& a = m_form->TransferAction;
    if (!a.handler || !a.action->isVisible()) return;
    note(QStringLiteral("recording entry"));
    a.action->trigger();
}

// Refuses the next probe command and sends it, in whatever state the link is in now, then
// counts how often the device received it.
void Run::refusalProbe()
{
    if (m_hungUp || m_silentNow || !m_form->DeviceConnected) return;
    const bool comError = chance(0.5);
    const bool doNotRepeat = chance(0.3);
    const QString escaped = QString::fromLatin1(kProbeCommand).replace('\t', QStringLiteral("\\t"));
    m_sim->control((comError ? QStringLiteral("error ") : QStringLiteral("refuse ")) + escaped);
    wait(50);
    const int mark = m_sim->receivedSoFar().size();
    const bool outside = !m_form->ReadData && !m_form->ReadSensor1 && !m_form->ReadSensor2 && !m_form->ReadDevice;
    note(QStringLiteral("refused %1%2, %3")
             .arg(escaped, doNotRepeat ? " (not to repeat)" : "",
                  outside ? "outside answers" : "inside a recording or answer"));
    m_form->DoNotRepeat = doNotRepeat;
    const int answered = m_sim->sent().size();
    m_form->USB_Send(QString::fromLatin1(kProbeCommand) + QStringLiteral("\r\n"));
    // The repeat follows the refusal after a 500 ms pause; a device still sending an earlier
    // answer refuses only once that is out.
    const QString refusal = comError ? QStringLiteral("_comERROR") : QStringLiteral("NACK");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !m_sim->sent().mid(answered).join('\n').contains(refusal)) wait(50);
    wait(1000);
    if (m_hungUp) return;
    const bool stillOutside =
        !m_form->ReadData && !m_form->ReadSensor1 && !m_form->ReadSensor2 && !m_form->ReadDevice;
    if (stillOutside != outside) return; // the state changed on its own meanwhile: no clear expectation
    const int sent = m_sim->receivedSoFar().mid(mark).count(escaped);
    const int expected = outside && !doNotRepeat ? 2 : 1;
    (expected == 2 ? m_repeatsExpected : m_repeatsRefused)++;
    if (sent != expected)
        fail(QStringLiteral("refused command sent %1 times, expected %2 (%3)")
                 .arg(sent)
                 .arg(expected)
                 .arg(escaped));
}

// An information answer that begins and, sometimes, never ends.
void Run::infoBlock()
{
    const int s = pick(1, 2);
    m_sim->control(QStringLiteral("send Sensor %1: connected\\r\\n").arg(s));
    note(QStringLiteral("sensor %1 answer opened").arg(s));
    wait(pick(20, 300));
    if (chance(0.6)) {
        m_sim->control(QStringLiteral("send Sensor %1 END\\r\\n").arg(s));
        note(QStringLiteral("sensor %1 answer closed").arg(s));
    }
}

// Bytes no device should send, NUL and 0xFF among them, always ended by CR LF so the next
// answer starts a line of its own.
void Run::junk()
{
    static const char* const kBytes[] = {"\\x00", "\\xFF", "\\x01", "\\x7F", "\\xB5", "x", " ", ";", "\\r", "\\n"};
    QString s;
    const int n = pick(1, 200);
    for (int i = 0; i < n; ++i) s += QString::fromLatin1(kBytes[pick(0, int(std::size(kBytes)) - 1)]);
    m_sim->control(QStringLiteral("send ") + s + QStringLiteral("\\r\\n"));
    note(QStringLiteral("%1 junk bytes").arg(n));
}

void Run::flood()
{
    m_sim->control(QStringLiteral("flood 1048576"));
    note(QStringLiteral("1 MB without CR LF"));
    wait(pick(200, 800));
    m_sim->control(QStringLiteral("send \\r\\n"));
}

void Run::splitToggle()
{
    const bool on = chance(0.5);
    m_sim->control(on ? QStringLiteral("split on") : QStringLiteral("split off"));
    note(on ? QStringLiteral("split on") : QStringLiteral("split off"));
}

void Run::silence()
{
    m_sim->control(QStringLiteral("silent on"));
    m_silentNow = true;
    const int ms = pick(100, 1500);
    note(QStringLiteral("silent for %1 ms").arg(ms));
    wait(ms);
    m_sim->control(QStringLiteral("silent off"));
    m_silentNow = false;
}

void Run::hangUp()
{
    if (m_hungUp) return;
    m_connectedAtHangUp = m_form->DeviceConnected;
    m_hungUp = true;
    m_hangUpAt = m_clock.elapsed();
    note(QStringLiteral("hang-up"));
    m_sim->control(QStringLiteral("hangup"));
    // Its port leaves the list, as an unplugged device's does: a search must not find another
    // test's simulator on a pseudo-terminal that got the freed number.
    SetPortListSource([] { return QStringList(); });
}

// The row of the link-state table that the window's flags match, or "" for none.
QString Run::linkState() const
{
    const TMainForm& f = *m_form;
    const bool open = f.comPort->Connected();
    const QString power = f.PowerAction.action->text();
    if (f.DeviceConnected && f.PowerOn && open && f.comPort->Port == PortName && power == "Power OFF")
        return f.ComException ? QStringLiteral("device found, port failed before")
                              : QStringLiteral("device found");
    if (f.DeviceConnected && !f.PowerOn && open && power == "Power ON")
        return QStringLiteral("device found, switched off");
    if (!f.DeviceConnected && !f.PowerOn && f.ComException && MeasurementOpen == 0 && !open && power.isEmpty())
        return QStringLiteral("connection lost");
    if (!f.DeviceConnected && !f.PowerOn && power.isEmpty())
        return f.ComException ? (MeasurementOpen == 0 ? QStringLiteral("no device, port failed") : QString())
                              : QStringLiteral("no device");
    return QString();
}

QJsonObject Run::Execute()
{
    m_clock.start();
    QTemporaryDir cfg;
    qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
    SetMessageHandler([this](MsgKind, const QString& t) {
        m_messages.append({m_clock.elapsed(), t});
        return true;
    });

    static const char* const kBases[] = {"default.json",    "four-four.json",  "four-one.json",
                                         "one-sensor.json", "no-sensors.json", "three-one.json"};
    const QString base = QString::fromLatin1(kBases[pick(0, int(std::size(kBases)) - 1)]);
    QJsonObject overrides{{"rate_ms", QJsonValue(pick(0, 2) == 0 ? 30 : pick(40, 200))},
                          {"reply_delay_ms", pick(0, 20)},
                          {"split", chance(0.3)}};
    const bool silentAtStart = chance(0.1);
    if (silentAtStart) overrides.insert("silent", true);
    if (chance(0.15))
        overrides.insert("refuse_once", QJsonArray{QStringLiteral("Info\tSensor%1\t").arg(pick(1, 2))});
    if (chance(0.15)) overrides.insert("error_once", QJsonArray{QStringLiteral("Info\tSettings\t")});
    note(QStringLiteral("scenario %1 %2")
             .arg(base, QString::fromUtf8(QJsonDocument(overrides).toJson(QJsonDocument::Compact))));

    Simulator sim(overrides, base);
    m_sim = &sim;
    m_silentNow = silentAtStart;
    {
        QDir().mkpath(cfg.filePath("KVR"));
        QFile ini(cfg.filePath("KVR/KVR.ini"));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(QStringLiteral("[Setup]\r\nPortName=%1\r\n[General]\r\nSetTime=%2\r\n")
                      .arg(sim.path())
                      .arg(chance(0.3) ? 1 : 0)
                      .toUtf8());
    }
    PortName = sim.path();
    SetPortListSource([p = sim.path()] { return QStringList{p}; });
    SetAbortWaits(false);
    MeasurementOpen = 0;

    QJsonObject out;
    {
        TMainForm f;
        m_form = &f;
        f.show();
        f.PostCreate();
        // A busy machine may keep the device from answering the start-up's probes in their
        // windows; the program then rightly goes on without it, and the device is reached as a
        // person would reach it. The runs' faults begin after that.
        if (!silentAtStart && !f.DeviceConnected)
            reachDevice(f, sim.path(), nullptr, QDeadlineTimer(kBusyMachineMs));
        if (silentAtStart == f.DeviceConnected)
            fail(QStringLiteral("start-up: device %1 found").arg(f.DeviceConnected ? "wrongly" : "not"));

        const int actions = pick(3, 8);
        const int hangUpAt = chance(0.35) ? pick(0, actions) : -1;
        for (int i = 0; i <= actions; ++i) {
            if (i == hangUpAt) {
                wait(pick(0, 400));
                hangUp();
            }
            if (i == actions) break;
            switch (pick(0, 9)) {
            case 0:
            case 1: recordingToggle(); break;
            case 2:
            case 3: refusalProbe(); break;
            case 4: infoBlock(); break;
            case 5: junk(); break;
            case 6: flood(); break;
            case 7: splitToggle(); break;
            case 8: silence(); break;
            case 9:
                recordingToggle();
                junk();
                break;
            }
            wait(pick(20, 500));
        }

        // Messages of the link come at once; a lost connection within a second or so.
        qint64 lostAfter = -1;
        if (m_hungUp) {
            QElapsedTimer t;
            t.start();
            auto lostSeen = [this] {
                for (const auto& m : m_messages)
                    if (m.second == kLost) return m.first;
                return qint64(-1);
            };
            // Awaited as long as a busy machine may need where the device was connected and the
            // loss must be told; otherwise the same few seconds give an unwanted message its chance.
            const int bound = m_connectedAtHangUp ? kBusyMachineMs : 5000;
            while (lostSeen() < 0 && t.elapsed() < bound) wait(20);
            wait(200);
            const qint64 at = lostSeen();
            if (at >= 0) lostAfter = at - m_hangUpAt;
        }
        const int lostCount =
            std::count_if(m_messages.begin(), m_messages.end(), [](const auto& m) { return m.second == kLost; });

        const QString state = linkState();
        QString expected;
        if (m_hungUp)
            expected =
                m_connectedAtHangUp ? QStringLiteral("connection lost") : QStringLiteral("no device, port failed");
        else
            expected = silentAtStart ? QStringLiteral("no device") : QStringLiteral("device found");
        if (state.isEmpty())
            fail(QStringLiteral(
                     "the link is in no defined state: connected %1, power %2, failed %3, measurement %4, "
                     "port %5, power entry \"%6\"")
                     .arg(f.DeviceConnected)
                     .arg(f.PowerOn)
                     .arg(f.ComException)
                     .arg(MeasurementOpen)
                     .arg(f.comPort->Connected() ? "open" : "closed", f.PowerAction.action->text()));
        // Without a device the failed port may stay open or be closed by the dead line; both
        // leave the same flags, and no message.
        else if (state != expected
                 && !(expected == QLatin1String("no device, port failed")
                      && state == QLatin1String("connection lost")))
            fail(QStringLiteral("the link ends as \"%1\", expected \"%2\"").arg(state, expected));
        if (m_hungUp && !m_connectedAtHangUp && lostCount != 0)
            fail(QStringLiteral("\"%1\" after a hang-up with no device connected").arg(kLost));
        if (m_hungUp && m_connectedAtHangUp && lostCount != 1)
            fail(QStringLiteral("\"%1\" shown %2 times").arg(kLost).arg(lostCount));
        if (!m_hungUp && lostCount != 0) fail(QStringLiteral("\"%1\" without a hang-up").arg(kLost));

        out.insert("state", state);
        out.insert("lostMs", lostAfter);
        out.insert("rows", f.RL->RowCount());
        out.insert("seed", qint64(m_seed));
        out.insert("ok", m_failures.isEmpty());
        out.insert("failures", QJsonArray::fromStringList(m_failures));
        out.insert("faults", m_faults.join(QStringLiteral("; ")));
        out.insert("repeatsExpected", m_repeatsExpected);
        out.insert("repeatsRefused", m_repeatsRefused);
        out.insert("ms", m_clock.elapsed());
        // Told before the close: a port failure while the window closes ends the process
        // at once, by design, and the verdict must not be lost with it.
        std::printf("RESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);

        note(QStringLiteral("closing"));
        QElapsedTimer closing;
        closing.start();
        f.close();
        const qint64 closeMs = closing.elapsed();
        std::printf("CLOSED %lld %d\n", closeMs, f.isVisible() ? 1 : 0);
        std::fflush(stdout);
        out.insert("closeMs", closeMs);
        if (closeMs > kCloseBudgetMs || f.isVisible()) out.insert("ok", false);
        m_form = nullptr;
    }
    SetMessageHandler(nullptr);
    SetPortListSource(nullptr);
    return out;
}

// ---------------------------------------------------------------- many runs

struct Summary {
    int runs = 0, passed = 0, crashed = 0, hung = 0, closed = 0, exitedWhileClosing = 0;
    QStringList failed;
    QMap<QString, int> states;
    int repeatsExpected = 0, repeatsRefused = 0;
    qint64 closeMax = 0, closeSum = 0, lostMax = -1, lostSum = 0;
    int lostRuns = 0;
    qint64 wallMs = 0;

    QString Text() const
    {
        QString s = QStringLiteral("runs %1: passed %2, failed %3, crashed %4, hung %5, wall %6 s\n")
                        .arg(runs)
                        .arg(passed)
                        .arg(failed.size())
                        .arg(crashed)
                        .arg(hung)
                        .arg(wallMs / 1000.0, 0, 'f', 1);
        for (auto it = states.begin(); it != states.end(); ++it)
            s += QStringLiteral("  ended \"%1\": %2\n").arg(it.key()).arg(it.value());
        s += QStringLiteral("  refusals repeated once: %1 checked; refusals not repeated: %2 checked\n")
                 .arg(repeatsExpected)
                 .arg(repeatsRefused);
        s += QStringLiteral("  close: mean %1 ms, max %2 ms; process ended at once during the close: %3\n")
                 .arg(closed ? closeSum / closed : 0)
                 .arg(closeMax)
                 .arg(exitedWhileClosing);
        if (lostRuns)
            s += QStringLiteral("  \"Lost connection\" after hang-up: %1 runs, mean %2 ms, max %3 ms\n")
                     .arg(lostRuns)
                     .arg(lostSum / lostRuns)
                     .arg(lostMax);
        for (const QString& f : failed) s += QStringLiteral("  FAILED ") + f + '\n';
        return s;
    }
};

Summary RunSeeds(quint32 first, quint32 last, int jobs)
{
    Summary sum;
    QElapsedTimer wall;
    wall.start();
    quint32 next = first;
    struct Child {
        QProcess* proc;
        quint32 seed;
        QElapsedTimer t;
    };
    QList<Child*> running;
    auto finish = [&](Child* c, bool hung) {
        ++sum.runs;
        const QByteArray outText = c->proc->readAllStandardOutput();
        QJsonObject r;
        qint64 closeMs = -1;
        bool stillOpen = false;
        for (const QByteArray& line : outText.split('\n')) {
            if (line.startsWith("RESULT ")) r = QJsonDocument::fromJson(line.mid(7)).object();
            if (line.startsWith("CLOSED ")) {
                const QList<QByteArray> w = line.split(' ');
                closeMs = w.value(1).toLongLong();
                stillOpen = w.value(2) == "1";
            }
        }
        // No close line after a clean exit: the port failed during the close, which ends the
        // process at once.
        if (closeMs < 0 && !r.isEmpty() && c->proc->exitStatus() == QProcess::NormalExit
            && c->proc->exitCode() == 0)
            ++sum.exitedWhileClosing;
        if (closeMs > kCloseBudgetMs || stillOpen) {
            QJsonArray why = r["failures"].toArray();
            why.append(QStringLiteral("the window took %1 ms to close%2")
                           .arg(closeMs)
                           .arg(stillOpen ? ", still open" : ""));
            r.insert("failures", why);
            r.insert("ok", false);
        }
        const QString seed = QString::number(c->seed);
        if (hung) {
            ++sum.hung;
            sum.failed << seed + QStringLiteral(": no end within %1 s").arg(kRunBudgetMs / 1000);
        } else if (c->proc->exitStatus() != QProcess::NormalExit || r.isEmpty()
                   || (closeMs < 0 && c->proc->exitCode() != 0)) {
            ++sum.crashed;
            sum.failed << seed
                    + QStringLiteral(": crashed (exit %1) %2")
                          .arg(c->proc->exitCode())
                          .arg(QString::fromLocal8Bit(c->proc->readAllStandardError().right(400)));
        } else {
            sum.states[r["state"].toString()]++;
            sum.repeatsExpected += r["repeatsExpected"].toInt();
            sum.repeatsRefused += r["repeatsRefused"].toInt();
            if (closeMs >= 0) {
                ++sum.closed;
                sum.closeSum += closeMs;
                sum.closeMax = std::max(sum.closeMax, closeMs);
            }
            const qint64 lost = r["lostMs"].toInteger();
            if (lost >= 0) {
                ++sum.lostRuns;
                sum.lostSum += lost;
                sum.lostMax = std::max(sum.lostMax, lost);
            }
            if (r["ok"].toBool()) {
                ++sum.passed;
            } else {
                QStringList why;
                for (const QJsonValue& v : r["failures"].toArray()) why << v.toString();
                sum.failed << seed + ": " + why.join(QStringLiteral(" / ")) + QStringLiteral(" [")
                        + r["faults"].toString() + ']';
            }
        }
        delete c->proc;
        delete c;
    };
    while (next <= last || !running.isEmpty()) {
        while (next <= last && running.size() < jobs) {
            auto* c = new Child{new QProcess, next++, {}};
            c->proc->setProgram(QCoreApplication::applicationFilePath());
            c->proc->setArguments({QStringLiteral("--seed"), QString::number(c->seed)});
            c->proc->start();
            c->t.start();
            running << c;
        }
        for (int i = running.size() - 1; i >= 0; --i) {
            Child* c = running[i];
            const bool done = c->proc->waitForFinished(0) || c->proc->state() == QProcess::NotRunning;
            const bool hung = !done && c->t.elapsed() > kRunBudgetMs;
            if (hung) {
                c->proc->kill();
                c->proc->waitForFinished(2000);
            }
            if (done || hung) {
                running.removeAt(i);
                finish(c, hung);
            }
        }
        QTest::qWait(50);
    }
    sum.wallMs = wall.elapsed();
    return sum;
}

} // namespace

class TestMisbehavingDevice : public QObject {
    Q_OBJECT
    // The buttons' own switches: a lost link also disables the groups that hold them.
    static QList<bool> enabled(const QList<QRadioButton*>& buttons)
    {
        QList<bool> out;
        for (QRadioButton* b : buttons) out << !b->testAttribute(Qt::WA_ForceDisabled);
        return out;
    }
private slots:
    // The recording entry waits while it starts; a hang-up noticed in that wait ends the
    // link, and the entry must not leave a measurement open behind it.
    void linkLostWhileTheRecordingStartsLeavesNoMeasurementOpen()
    {
        QTemporaryDir cfg;
        qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
        QStringList messages;
        SetMessageHandler([&](MsgKind, const QString& t) {
            messages << t;
            return true;
        });
        Simulator sim;
        PortName = sim.path();
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        MeasurementOpen = 0;
        {
            TMainForm f;
            f.PostCreate();
            awaitDevice(f, sim, &messages);
            QVERIFY(f.DeviceConnected);
            QVERIFY(f.TransferAction.handler);
            QTimer::singleShot(0, &f, [&] {
                sim.control(QStringLiteral("hangup"));
                // Its port leaves the list, as an unplugged device's does: a search must not find
                // another test's simulator on a pseudo-terminal that got the freed number.
                SetPortListSource([] { return QStringList(); });
            });
            QTimer::singleShot(0, &f, [&] { QTest::qWait(300); });
            const QList<bool> unitsBefore = enabled(f.UnitButtons());
            f.TransferAction.action->trigger();
            BUSY_TRY_COMPARE(messages, QStringList{kLost});
            QVERIFY(!f.DeviceConnected);
            QCOMPARE(MeasurementOpen, 0);
            QVERIFY(!f.ToggleSwitch2->isOn());
            QCOMPARE(enabled(f.UnitButtons()), unitsBefore);
        }
        SetMessageHandler(nullptr);
        SetPortListSource(nullptr);
    }

    // A silent device leaves the port open and a sensor answer then arms the recording entry;
    // a port that fails while the entry starts must not leave a recording that nothing can end.
    void recordingEntryOnAFailedPortLeavesNoMeasurementOpen()
    {
        QTemporaryDir cfg;
        qputenv("ALLUSERSPROFILE", cfg.path().toLocal8Bit());
        SetMessageHandler([](MsgKind, const QString&) { return true; });
        Simulator sim(QJsonObject{{"silent", true}});
        PortName = sim.path();
        SetPortListSource([p = sim.path()] { return QStringList{p}; });
        MeasurementOpen = 0;
        {
            TMainForm f;
            f.PostCreate();
            QVERIFY(!f.DeviceConnected);
            sim.control(QStringLiteral("send Sensor 1: connected\\r\\n"));
            BUSY_TRY_VERIFY(f.TransferAction.handler && f.TransferAction.action->isVisible());
            const QList<bool> unitsBefore = enabled(f.UnitButtons());
            // Pressed before the program has noticed: the start's own waits see the port fail.
            sim.control(QStringLiteral("hangup"));
            // Its port leaves the list, as an unplugged device's does: the search that the start's
            // line begins on the closed port must not find another test's simulator on a
            // pseudo-terminal that got the freed number.
            SetPortListSource([] { return QStringList(); });
            f.TransferAction.action->trigger();
            QCOMPARE(MeasurementOpen, 0);
            QVERIFY(!f.ToggleSwitch2->isOn());
            QCOMPARE(enabled(f.UnitButtons()), unitsBefore);
        }
        SetMessageHandler(nullptr);
        SetPortListSource(nullptr);
    }

    // A fixed set of seeds, two runs at a time: each covers several faults, and together
    // they reach every kind of fault, start-up silence and hang-ups before and after connect.
    void fixedSeedsEndInADefinedLinkStateWithoutCrashOrHang()
    {
        const Summary s = RunSeeds(1, 20, 2);
        qInfo().noquote() << s.Text();
        QCOMPARE(s.runs, 20);
        QCOMPARE(s.failed, QStringList());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seedAt = args.indexOf(QStringLiteral("--seed"));
    if (seedAt > 0 && seedAt + 1 < args.size()) {
        Run run(args[seedAt + 1].toUInt(), qEnvironmentVariableIsSet("KVR_VERBOSE") || args.contains("--verbose"));
        const QJsonObject r = run.Execute();
        return r["ok"].toBool() ? 0 : 1;
    }
    const int seedsAt = args.indexOf(QStringLiteral("--seeds"));
    if (seedsAt > 0 && seedsAt + 1 < args.size()) {
        const QStringList range = args[seedsAt + 1].split('-');
        const quint32 first = range.value(0).toUInt();
        const quint32 last = range.size() > 1 ? range[1].toUInt() : first;
        const int jobsAt = args.indexOf(QStringLiteral("--jobs"));
        const int jobs = jobsAt > 0 && jobsAt + 1 < args.size() ? std::max(1, args[jobsAt + 1].toInt()) : 4;
        const Summary s = RunSeeds(first, last, jobs);
        std::printf("%s", qPrintable(s.Text()));
        return s.failed.isEmpty() ? 0 : 1;
    }
    TestMisbehavingDevice t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_misbehaving_device.moc"
