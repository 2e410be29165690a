// The reason a failed write gives the user: the system's, also where the file layer only
// reports a write cut short.
#include <QtTest>
#include <QSaveFile>
#include <QTemporaryDir>

#include "../files/filesizelimit.h"
#include "core/writefailure.h"

#include <cerrno>

using namespace kvr;

class TestWriteFailure : public QObject {
    Q_OBJECT
private slots:
    void aFullDiskSaysNoSpaceLeft()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("no writable /dev/full here");
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(100, 'x'));
        QVERIFY(!full.flush());
        QCOMPARE(WriteFailureReason(full), qt_error_string(ENOSPC));
    }

    // Part of the data fits, the rest does not: the file layer returns a short count and no
    // reason of its own.
    void aWriteCutShortGivesTheSystemsReason()
    {
        QTemporaryDir dir;
        QSaveFile file(dir.filePath(QStringLiteral("cut.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            const FileSizeLimit limit(1000);
            const QByteArray data(20000, 'x');
            QVERIFY(file.write(data) != data.size() || !file.flush());
            QCOMPARE(WriteFailureReason(file), qt_error_string(EFBIG));
        }
        file.cancelWriting();
    }
};

QTEST_MAIN(TestWriteFailure)
#include "test_writefailure.moc"
