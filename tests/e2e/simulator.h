#pragma once
// Test fixture: one device simulator on a pseudo-terminal, steered through its stdin and
// read back through its log of received lines.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// How long a wait on the simulator, or on the program's dealings with it, may take before it
// counts as failed: long enough for a machine so loaded that a process waits seconds for a
// processor, and scaled with the build's test time-outs (the sanitizers slow every step). Every
// wait ends on its event, so the bound costs nothing while things go well.
inline constexpr int kBusyMachineMs = 30000 * KVR_TEST_TIMEOUT_SCALE;

// Runs events until `done` holds or the deadline has passed; whether it holds.
template <class Done>
bool waitUntil(Done done, const QDeadlineTimer& deadline = QDeadlineTimer(kBusyMachineMs))
{
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QTest::qWait(20);
    }
    return true;
}

// QTRY_VERIFY and QTRY_COMPARE for what the device and the program do: bounded by a busy
// machine rather than five seconds, and failing once at the bound rather than again at twice it.
#define BUSY_TRY_VERIFY(expr)                                                                                     \
    do {                                                                                                          \
        waitUntil([&] { return bool(expr); });                                                                    \
        QVERIFY(expr);                                                                                            \
    } while (false)
#define BUSY_TRY_COMPARE(expr, expected)                                                                          \
    do {                                                                                                          \
        waitUntil([&] { return (expr) == (expected); });                                                          \
        QCOMPARE(expr, expected);                                                                                 \
    } while (false)

class Simulator {
public:
    // scenario: a JSON object merged over the default scenario file's content.
    explicit Simulator(const QJsonObject& overrides = {}, const QString& base = QStringLiteral("default.json"))
    {
        QFile f(QStringLiteral(KVR_SIM).section('/', 0, -2) + QStringLiteral("/scenarios/") + base);
        f.open(QIODevice::ReadOnly);
        QJsonObject sc = QJsonDocument::fromJson(f.readAll()).object();
        for (auto it = overrides.begin(); it != overrides.end(); ++it) sc.insert(it.key(), it.value());
        m_scenario = m_dir.filePath("scenario.json");
        QFile out(m_scenario);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(sc).toJson());
        out.close();
        m_log = m_dir.filePath("sim.log");
        m_proc.setProgram(QStringLiteral("python3"));
        m_proc.setArguments({QStringLiteral(KVR_SIM), "--scenario", m_scenario, "--log", m_log});
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
        // The first line is the device's path. The wait ends with it; its bound is for a
        // machine so busy that Python takes seconds to start, not for a simulator that works.
        QElapsedTimer t;
        t.start();
        m_proc.waitForStarted(kBusyMachineMs);
        while (!m_proc.canReadLine() && m_proc.state() == QProcess::Running && t.elapsed() < kBusyMachineMs)
            m_proc.waitForReadyRead(100);
        m_path = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
        if (m_path.isEmpty())
            qWarning("the simulator did not start: %s", m_proc.readAllStandardError().constData());
    }
    ~Simulator()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            control("quit");
            if (!m_proc.waitForFinished(1000)) m_proc.kill();
            m_proc.waitForFinished(1000);
        }
    }
    QString path() const { return m_path; }
    // Returns once the simulator has acted on the command: a machine under load may
    // otherwise let the program's next line reach the simulator first.
    void control(const QString& cmd)
    {
        const bool quit = cmd == QLatin1String("quit");
        // "state" is the round trip itself: one answer to wait for.
        const bool plain = quit || cmd == QLatin1String("state");
        m_proc.write((cmd + (plain ? "\n" : "\nstate\n")).toUtf8());
        m_proc.waitForBytesWritten(kBusyMachineMs);
        if (quit) return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kBusyMachineMs && m_proc.state() == QProcess::Running) {
            if (!m_proc.canReadLine() && !m_proc.waitForReadyRead(100)) continue;
            while (m_proc.canReadLine()) {
                const QByteArray line = m_proc.readLine();
                if (!line.startsWith("STATE ")) continue;
                m_state = QJsonDocument::fromJson(line.mid(6)).object();
                return;
            }
        }
    }
    // Received lines, with TAB, CR and LF written as \t, \r and \n.
    QStringList received() const { return logged("RX "); }
    // The same, once the simulator has read everything the program sent before the call,
    // however long a busy machine kept it waiting.
    QStringList receivedSoFar()
    {
        sync();
        return received();
    }
    // Lines the simulator wrote to the port, escaped as received() escapes them.
    QStringList sent() const { return logged("TX "); }
    // The device's state ("powered", "recording", ...), once the simulator has acted on
    // everything the program sent before the call.
    QJsonObject state()
    {
        sync();
        return m_state;
    }
    // Empties the log once the simulator has logged what is on its way (the log is quiet).
    void clearLog()
    {
        // A quiet log proves nothing while the simulator waits for the processor.
        sync();
        qint64 size = -1;
        for (int i = 0; i < 50 && QFileInfo(m_log).size() != size; ++i) {
            size = QFileInfo(m_log).size();
            QTest::qWait(80);
        }
        QFile f(m_log);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

private:
    // Returns once the simulator has read what was sent to its port before the call. It reads
    // its control input before the port's in one turn of its loop, so the second answer comes
    // from a turn after the port was read.
    void sync()
    {
        control(QStringLiteral("state"));
        control(QStringLiteral("state"));
    }

    QStringList logged(const char* prefix) const
    {
        QStringList out;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& l : f.readAll().split('\n'))
            // The log is UTF-8 (a byte 0xFC on the wire is logged as "ü").
            if (l.startsWith(prefix)) out << QString::fromUtf8(l.mid(3)).trimmed();
        return out;
    }

    QTemporaryDir m_dir;
    QString m_scenario, m_log, m_path;
    QJsonObject m_state; // as the last "state" command reported it
    QProcess m_proc;
};
