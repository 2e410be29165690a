// Save and Save As, with the user's answers scripted.
#include <QtTest>

#include "core/globals.h"
#include "core/runtime.h"
#include "files/datafile_save.h"

#include "filesizelimit.h"
#include "../testfiles.h"

#include <QFileDialog>
#include <cerrno>

using namespace kvr;

namespace {

class ScriptedDialogs : public SaveDialogs {
public:
    QStringList names;     // answers of the file dialog in turn; "" cancels
    QList<bool> overwrite; // answers of the overwrite question in turn
    int asked = 0, questions = 0, errors = 0;
    QStringList reasons; // of the errors shown

    QString AskFileName(QWidget*) override { return asked < names.size() ? names[asked++] : (++asked, QString()); }
    bool ConfirmOverwrite(QWidget*, const QString&) override
    {
        return questions < overwrite.size() ? overwrite[questions++] : (++questions, false);
    }
    void ShowSaveError(QWidget*, const QString& reason) override
    {
        ++errors;
        reasons << reason;
    }
};

} // namespace

class TestSaveFlow : public QObject {
    Q_OBJECT
    Device kvr;
    TextTable RL, M1, M2;
    QTemporaryDir dir;

    DataFileSource source() { return {kvr, RL, M1, M2, "1s"}; }

private slots:
    void initTestCase()
    {
        ResetSensorRecords(kvr);
        kvr.ZSeparator = ',';
        kvr.Sensor1.connected = true;
        RL.SetColCount(8);
        RL.AddRow({"14.12.2026", "10:00:00", "1,5"});
    }
    void init()
    {
        CurrentFileName.clear();
        FormatSettings().DecimalSeparator = ',';
    }

    void cancelInTheDialogWritesNothing()
    {
        CurrentFileName = "";
        ScriptedDialogs d;
        d.names = {""};
        const SaveOutcome out = Save(nullptr, source(), d);
        QVERIFY(out.Cancelled && !out.Saved);
        QCOMPARE(CurrentFileName, QString());
        QCOMPARE(d.asked, 1);
        QCOMPARE(FormatSettings().DecimalSeparator, QChar(','));
    }

    void cancelInTheQuestionAsksAgain()
    {
        const QString existing = dir.filePath("existing.csv");
        const QString fresh = dir.filePath("fresh.csv");
        writeFile(existing, "keep");
        ScriptedDialogs d;
        d.names = {existing, fresh};
        d.overwrite = {false};
        const SaveOutcome out = SaveAs(nullptr, source(), d);
        QVERIFY(out.Saved);
        QCOMPARE(d.asked, 2);
        QCOMPARE(d.questions, 1);
        QCOMPARE(contents(existing), QByteArray("keep"));
        QCOMPARE(contents(fresh), BuildDataFile(fresh, source()));
        QCOMPARE(CurrentFileName, fresh);
        QCOMPARE(out.Caption, QString("Software KVR - fresh.csv"));
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
    }

    void okInTheQuestionOverwrites()
    {
        const QString existing = dir.filePath("over.csv");
        writeFile(existing, "old");
        ScriptedDialogs d;
        d.names = {existing};
        d.overwrite = {true};
        QVERIFY(SaveAs(nullptr, source(), d).Saved);
        QCOMPARE(contents(existing), BuildDataFile(existing, source()));
    }

    void saveUsesTheCurrentFileWithoutAsking()
    {
        const QString current = dir.filePath("current.csv");
        writeFile(current, "old");
        CurrentFileName = current;
        ScriptedDialogs d;
        const SaveOutcome out = Save(nullptr, source(), d);
        QVERIFY(out.Saved);
        QCOMPARE(d.asked + d.questions, 0);
        QCOMPARE(contents(current), BuildDataFile(current, source()));
        QCOMPARE(out.Caption, QString("Software KVR - current.csv"));
        QCOMPARE(FormatSettings().DecimalSeparator, QChar('.'));
    }

    // The current file's folder is gone: the error comes first, then the file dialog, and the
    // place chosen there becomes the current file.
    void failedSaveOffersAnotherPlace()
    {
        QTemporaryDir gone;
        const QString current = gone.filePath("sub/current.csv");
        const QString elsewhere = dir.filePath("elsewhere.csv");
        CurrentFileName = current;
        struct Recording : ScriptedDialogs {
            QStringList order;
            QString AskFileName(QWidget* w) override
            {
                order << "ask";
                return ScriptedDialogs::AskFileName(w);
            }
            void ShowSaveError(QWidget* w, const QString& r) override
            {
                order << "error";
                ScriptedDialogs::ShowSaveError(w, r);
            }
        } d;
        d.names = {elsewhere};
        const SaveOutcome out = Save(nullptr, source(), d);
        QCOMPARE(d.order, QStringList({"error", "ask"}));
        QVERIFY(out.Saved);
        QCOMPARE(CurrentFileName, elsewhere);
        QCOMPARE(out.Caption, QString("Software KVR - elsewhere.csv"));
        QCOMPARE(contents(elsewhere), BuildDataFile(elsewhere, source()));
    }

    void failedSaveKeepsTheOldFileAndTheName_data()
    {
        QTest::addColumn<bool>("viaSaveAs");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::newRow("save") << false << 5000 << 16 * 1024;
        QTest::newRow("save as") << true << 5000 << 16 * 1024;
        // A short file fails only where its last buffered part is written out.
        QTest::newRow("save, short file") << false << 3 << 256;
        QTest::newRow("save as, short file") << true << 3 << 256;
    }
    void failedSaveKeepsTheOldFileAndTheName()
    {
        QFETCH(bool, viaSaveAs);
        QFETCH(int, rows);
        QFETCH(int, limit);
        const QString previous = dir.filePath("previous.csv");
        const QString target = dir.filePath("big.csv");
        writeFile(target, "the old recording");
        CurrentFileName = viaSaveAs ? previous : target;

        TextTable big;
        big.SetColCount(8);
        for (int r = 0; r < rows; ++r)
            big.AddRow({"14.12.2026", "10:00:00", "123,456", "7,5", "1", "2", "20,5", "21"});
        const DataFileSource src{kvr, big, M1, M2, "1s"};

        ScriptedDialogs d;
        // A failed Save offers Save As at once; here the user cancels that offer.
        if (viaSaveAs) d.names = {target};
        d.overwrite = {true};
        SaveOutcome out;
        {
            const FileSizeLimit sizeLimit{rlim_t(limit)};
            out = viaSaveAs ? SaveAs(nullptr, src, d) : Save(nullptr, src, d);
        }
        QVERIFY(!out.Saved);
        QCOMPARE(d.errors, 1);
        // The system's reason, as a full disk gives its own, not "Unknown error".
        QCOMPARE(d.reasons, QStringList{qt_error_string(EFBIG)});
        QCOMPARE(d.asked, 1);
        QCOMPARE(contents(target), QByteArray("the old recording"));
        QCOMPARE(CurrentFileName, viaSaveAs ? previous : target);
        QCOMPARE(out.Caption, QString());
        // No half-written temporary file is left beside it.
        const QStringList left = QDir(dir.path()).entryList({"big*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{"big.csv"});
    }

    // The dialog opens in the data directory, never in the folder the program was started from.
    void fileDialogStartsInTheDataDirectory()
    {
        const QString saved = Pfad;
        QVERIFY(QDir(dir.path()).mkpath("data"));
        Pfad = dir.path() + "/data/";
        QCOMPARE(QFileInfo(SaveDialogs::CreateFileDialog(nullptr)->directory().absolutePath()),
                 QFileInfo(dir.path() + "/data"));
        // The same directory as the settings may hold it, without its trailing '/'.
        Pfad = dir.path() + "/data";
        QCOMPARE(QFileInfo(SaveDialogs::CreateFileDialog(nullptr)->directory().absolutePath()),
                 QFileInfo(dir.path() + "/data"));
        // A data directory that is gone falls back to the home folder.
        Pfad = dir.path() + "/gone/";
        QCOMPARE(SaveDialogs::CreateFileDialog(nullptr)->directory().absolutePath(), QDir::homePath());
        Pfad = saved;
    }
};

QTEST_MAIN(TestSaveFlow)
#include "test_save_flow.moc"
