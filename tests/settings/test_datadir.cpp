/*
 * Tests the data-directory handling: HasWriteAccess probes a path, and DataDirectoryExit and
 * DataDirectoryAfterDialog use the edit's text to decide whether the global Pfad, the edit and the
 * Setup/Pfad entry of KVR.ini change. init gives each test fresh temporary folders and points
 * ALLUSERSPROFILE at one of them, so the settings file the tests read back lies at iniPath. The
 * directory tests first call ReadSetupIni and WriteSetupIni, so that Pfad, the edit and the file
 * hold a starting value to compare against. A refused folder must report a message through
 * FakeHost and leave everything else as it was.
 */
#include <QtTest>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "core/globals.h"
#include "fakehost.h"
#include "settings/datadir.h"
#include "settings/setupform.h"
#include "settings/setupini.h"

using namespace kvr;

class TestDataDir : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writeTest_data();
    void writeTest();
    void applyDirectory_data();
    void applyDirectory();
    void failedTestRestoresOnlyTheDirectory();
    void exitWithoutChangeIsQuiet();

private:
    QString iniPath() const { return m_profile->path() + "/KVR/KVR.ini"; }
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestDataDir::init()
{
    m_profile = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // Set before any settings code runs in the test, so the settings file the tests inspect lies
    // in the temporary profile.
    qputenv("ALLUSERSPROFILE", m_profile->path().toUtf8());
}

void TestDataDir::cleanup()
{
    // Deleting the QTemporaryDir objects removes the folders and everything the test wrote into
    // them.
    m_profile.reset();
    m_data.reset();
}

void TestDataDir::writeTest_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for the writable data folder
    QTest::addColumn<bool>("writable");
    QTest::newRow("folder with separator") << "@/" << true;
    QTest::newRow("file in the folder") << "@/registry.txt" << true;
    // sub already holds a test.tmp, yet the folder still counts as writable and the stale file
    // must stay.
    QTest::newRow("folder holding test.tmp") << "@/sub/" << true;
    QTest::newRow("missing folder") << "@/missing/" << false;
    QTest::newRow("relative path") << "data/" << false;
    QTest::newRow("no directory part") << "data" << false;
    // An empty path, or a path that is not absolute, counts as not writable.
    QTest::newRow("empty") << "" << false;
}

void TestDataDir::writeTest()
{
    QFETCH(QString, path);
    QFETCH(bool, writable);
    QVERIFY(QDir(m_data->path()).mkdir("sub"));
    QFile stale(m_data->path() + "/sub/test.tmp");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    const QStringList before = QDir(m_data->path() + "/sub").entryList(QDir::AllEntries | QDir::Hidden);

    path.replace('@', m_data->path());
    QCOMPARE(HasWriteAccess(path), writable);
    // The probe leaves nothing behind.
    QCOMPARE(QDir(m_data->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // The entry list of sub, with the stale test.tmp in it, must be unchanged by the probe.
    QCOMPARE(QDir(m_data->path() + "/sub").entryList(QDir::AllEntries | QDir::Hidden), before);
}

void TestDataDir::applyDirectory_data()
{
    QTest::addColumn<QString>("how");  // "exit": typed and left; "dialog": chosen; "cancel": dialog cancelled
    QTest::addColumn<QString>("text"); // "@" stands for the writable data folder
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("pfad"); // Pfad afterwards; "old" for unchanged

    // A chosen folder is stored with a trailing '/' added.
    QTest::newRow("chosen, separator appended") << "dialog"
                                                << "@" << int(DataDirectoryOutcome::Stored) << "@/";
    QTest::newRow("chosen with separator") << "dialog"
                                           << "@/" << int(DataDirectoryOutcome::Stored) << "@/";
    // Blanks around typed text are trimmed before the check.
    QTest::newRow("typed, separator appended") << "exit"
                                               << " @ " << int(DataDirectoryOutcome::Stored) << "@/";
    QTest::newRow("dialog cancelled") << "cancel"
                                      << "@" << int(DataDirectoryOutcome::Unchanged) << "old";
    // An empty text changes nothing and shows no message.
    QTest::newRow("typed empty") << "exit"
                                 << "" << int(DataDirectoryOutcome::Unchanged) << "old";
    QTest::newRow("typed missing folder") << "exit"
                                          << "@/nope" << int(DataDirectoryOutcome::NoAccess) << "old";
    QTest::newRow("chosen missing folder") << "dialog"
                                           << "@/nope/" << int(DataDirectoryOutcome::NoAccess) << "old";
}

void TestDataDir::applyDirectory()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(QString, pfad);
    text.replace('@', m_data->path());
    pfad.replace('@', m_data->path());

    TSetupForm form;
    FakeHost host;
    DirectoryEdit edit;
    host.dirEdit = &edit;
    ReadSetupIni(host, form, false);
    QVERIFY(WriteSetupIni(host, form, false).ok);
    // This is Pfad as WriteSetupIni left it, and rows marked "old" expect this value afterwards.
    const QString old = Pfad;
    QCOMPARE(edit.directory(), old);
    if (pfad == "old") pfad = old;

    DataDirectoryOutcome got;
    if (how == "exit") {
        edit.setDirectory(text);
        got = DataDirectoryExit(edit, form, host);
    } else {
        got = DataDirectoryAfterDialog(edit, form, host, text, how == "dialog");
    }
    QCOMPARE(int(got), outcome);
    QCOMPARE(Pfad, pfad);
    QCOMPARE(edit.directory(), pfad);
    IniFile stored(iniPath());
    QCOMPARE(stored.load(), IniFile::LoadStatus::Loaded);
    // The file on disk must agree with the global and the edit.
    QCOMPARE(stored.readString("Setup", "Pfad", ""), pfad);
    if (got == DataDirectoryOutcome::NoAccess) {
        // The message names the trimmed path with a '/' appended, so "@/nope" is reported as
        // "@/nope/".
        QString shown = text.trimmed();
        if (!shown.endsWith('/')) shown += '/';
        QCOMPARE(host.messages, QStringList{"Kein Schreibzugriff auf: " + shown});
    } else {
        QVERIFY(host.messages.isEmpty());
    }
}

void TestDataDir::failedTestRestoresOnlyTheDirectory()
{
    TSetupForm form;
    FakeHost host;
    DirectoryEdit edit;
    host.dirEdit = &edit;
    ReadSetupIni(host, form, false);
    QVERIFY(WriteSetupIni(host, form, false).ok);
    const QString old = Pfad;
    const QByteArray file = [&] {
        QFile f(iniPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // A loaded data file forced these on; a failed test must not switch them back.
    form.DisplayModeSwitch->setOn(true);
    form.CH1_AutoRangeSwitch->setOn(true);
    // Counts displayModeChanged signals; a refused folder must emit none.
    QSignalSpy cleared(&form, &TSetupForm::displayModeChanged);

    QCOMPARE(DataDirectoryAfterDialog(edit, form, host, m_data->path() + "/nope", true),
             DataDirectoryOutcome::NoAccess);
    QCOMPARE(cleared.count(), 0);
    QVERIFY(form.DisplayModeSwitch->isOn());
    QVERIFY(form.CH1_AutoRangeSwitch->isOn());
    QCOMPARE(Pfad, old);
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The settings file must be byte for byte as it was before.
    QCOMPARE(f.readAll(), file);

    // A folder dialog that writes its choice into the edit afterwards is overruled once more.
    edit.setDirectory(m_data->path() + "/nope");
    // QTRY_COMPARE keeps processing events until the edit shows the old directory again, so the
    // reset may come after this assignment returns.
    QTRY_COMPARE(edit.directory(), old);
}

void TestDataDir::exitWithoutChangeIsQuiet()
{
    TSetupForm form;
    FakeHost host;
    DirectoryEdit edit;
    host.dirEdit = &edit;
    // A directory kept from another system cannot pass the test here; merely leaving the edit
    // must not complain about it each time.
    Pfad = "C:\\Daten\\";
    edit.setDirectory(Pfad);
    // Unchanged text gives Unchanged, shows no message and creates no settings file.
    QCOMPARE(DataDirectoryExit(edit, form, host), DataDirectoryOutcome::Unchanged);
    QVERIFY(host.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(iniPath()));
}

QTEST_MAIN(TestDataDir)
#include "test_datadir.moc"
