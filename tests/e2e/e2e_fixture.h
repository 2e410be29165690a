#pragma once
// What every end-to-end test of the main window needs: a private settings folder, message
// boxes captured instead of shown, the port list under the test's control, and the two ways
// of bringing the window to a simulated device (the start-up search and the power entry), each
// waiting until the device has answered (device_connect.h). A test class derives from E2eTest
// and calls setUpCase() and setUpTest() from its own initTestCase() and init().
#include <QAction>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainform.h"
#include "core/globals.h"
#include "core/messages.h"
#include "device/comport.h"
#include "device/portlist.h"
#include "device_connect.h"
#include "files/datafile_save.h"
#include "simulator.h"

// The answers of the Save questions, scripted.
class ScriptedDialogs : public kvr::SaveDialogs {
public:
    QStringList names; // answers of the file dialog in turn; none left cancels
    int asked = 0, questions = 0;
    QStringList errors;

    QString AskFileName(QWidget*) override { return asked < names.size() ? names[asked++] : (++asked, QString()); }
    bool ConfirmOverwrite(QWidget*, const QString&) override
    {
        ++questions;
        return true;
    }
    void ShowSaveError(QWidget*, const QString& reason) override { errors << reason; }
};

class E2eTest : public QObject {
protected:
    QTemporaryDir m_cfg;
    QStringList m_messages; // the texts of every message box shown, in order
    bool m_answer = true;   // the user's answer to a question; every other box is confirmed

    void setUpCase()
    {
        qputenv("ALLUSERSPROFILE", m_cfg.path().toLocal8Bit());
        kvr::SetMessageHandler([this](kvr::MsgKind kind, const QString& t) {
            m_messages << t;
            return kind == kvr::MsgKind::Question ? m_answer : true;
        });
    }
    void setUpTest()
    {
        m_messages.clear();
        m_answer = true;
        kvr::SetPortListSource(nullptr);
        kvr::SetAbortWaits(false);
        kvr::MeasurementOpen = 0;
        kvr::CurrentFileName.clear();
    }

    // The settings file with the saved port and the clock option.
    void writeSettings(const QString& port, bool setTime = false)
    {
        QDir().mkpath(m_cfg.filePath("KVR"));
        QFile f(m_cfg.filePath("KVR/KVR.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Setup]\r\nPortName=%1\r\n[General]\r\nSetTime=%2\r\n")
                    .arg(port)
                    .arg(setTime ? 1 : 0)
                    .toUtf8());
    }

    // The start-up against one simulator, whatever it finds: the saved port and the only
    // listed port are the simulator's.
    void runStartUp(kvr::TMainForm& f, Simulator& sim, bool setTime = false)
    {
        writeSettings(sim.path(), setTime);
        kvr::PortName = sim.path();
        const QString p = sim.path();
        kvr::SetPortListSource([p] { return QStringList{p}; });
        f.PostCreate();
    }
    // The start-up, then the wait until the device is connected and has answered.
    void startUp(kvr::TMainForm& f, Simulator& sim, bool setTime = false)
    {
        runStartUp(f, sim, setTime);
        awaitDevice(f, sim, &m_messages);
    }

    // The power entry's connect to the simulator, without a start-up search, and the wait until
    // the device has answered.
    void powerOn(kvr::TMainForm& f, Simulator& sim)
    {
        kvr::PortName = sim.path();
        f.ConnectDevice(kvr::TMainForm::ConnectVariant::PowerOn);
        QVERIFY(f.comPort->Connected());
        awaitDevice(f, sim, &m_messages);
    }

    static QStringList memoLines(kvr::TMainForm& f) { return f.USBDataMemo->Lines(); }

    // Whether the program probed or searched any port since console line `from`: its own log
    // tells, whatever another process may write to a pseudo-terminal that got a reused number.
    static bool probedSince(kvr::TMainForm& f, int from)
    {
        for (const QString& l : memoLines(f).mid(from))
            if (l.startsWith("Teste Port: ") || l == "Txd: Info\tDevice\t" || l == "Txd: ON") return true;
        return false;
    }

    // Saves through the Save entry of the side menu into `path`; the sample rows of the file.
    static QStringList saveThroughMenu(kvr::TMainForm& f, const QString& path)
    {
        ScriptedDialogs dialogs;
        dialogs.names = {path};
        f.SaveQuestions = &dialogs;
        f.SaveAction1.action->trigger();
        f.SaveQuestions = nullptr;
        QStringList rows;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return rows;
        static const QRegularExpression row(R"(^;\d\d\.\d\d\.\d{4};\d\d:\d\d:\d\d;)");
        for (const QString& l : QString::fromLatin1(file.readAll()).split("\r\n"))
            if (row.match(l).hasMatch()) rows << l;
        return rows;
    }
    static bool tabShown(kvr::TMainForm& f, QWidget* sheet)
    {
        return f.PageControl1->isTabVisible(f.PageControl1->indexOf(sheet));
    }
};
