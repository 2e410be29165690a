// The serial component against a pseudo-terminal whose master side the test holds.
#include "device/comport.h"
#include "core/runtime.h"
#include "pty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <memory>

using kvr::ComPort;

namespace {

// What the component reported, recorded as it happened.
struct Recorder {
    QStringList exceptions;
    QList<int> codes;
    QStringList errors;
    QByteArray received; // everything ReadStr returned, as bytes again
    int rxCalls = 0;

    void attach(ComPort& port)
    {
        port.OnException = [this](const QString& m, int code) {
            exceptions << m;
            codes << code;
        };
        port.OnError = [this](const QString& w) { errors << w; };
        port.OnRxChar = [this, &port](int count) {
            ++rxCalls;
            QString s;
            port.ReadStr(s, count);
            received += s.toLatin1();
        };
    }
};

} // namespace

class TestComPort : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWays_data();
    void bytesBothWays();
    void openFailureIsReportedInsideOpen_data();
    void openFailureIsReportedInsideOpen();
    void writeToClosedPortIsReportedInsideWrite();
    void fullOutputQueueEndsTheWriteWithAReport();
    void hangUpIsReportedOnceAndClosesThePort();
    void hangUpSeenByAWriteIsReportedOnce();
    void lostLinkHandlerCanStillSendItsCleanUpLines();
    void bytesArrivingDuringAWaitInTheHandlerAreDeliveredNested();
    void bytesReadWhileTheHandlerRanAreDeliveredAfterItReturns();
    void unreadBytesAreNotHandedOverAgain();
};

void TestComPort::bytesBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("command line") << QStringLiteral("Info\tDevice\t\r\n") << QByteArray("Info\tDevice\t\r\n");
    QTest::newRow("micro sign is one byte")
        << QStringLiteral("Unit;\u00B5W/cm\u00B2\r\n") << QByteArray("Unit;\xB5W/cm\xB2\r\n");
    QTest::newRow("beyond Latin-1 the low byte goes out")
        << QStringLiteral("\u20AC\r\n") << QByteArray("\xAC\r\n");
    QByteArray all;
    QString allText;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
        allText.append(QChar(b));
    }
    // Any line processing left on (CR to LF, XON/XOFF, signal characters, erase) shows here.
    QTest::newRow("every byte value") << allText << all;
}

void TestComPort::bytesBothWays()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(port.Connected());

    // Sent: on the master as soon as WriteStr returns, with no event loop run in between.
    QCOMPARE(port.WriteStr(text), bytes.size());
    QCOMPARE(pty.read(bytes.size()), bytes);

    // Received: through the receive event, one character per byte.
    QVERIFY(pty.write(bytes));
    QTRY_COMPARE(rec.received.size(), bytes.size());
    QCOMPARE(rec.received, bytes);
    QVERIFY(rec.exceptions.isEmpty());
    QVERIFY(rec.errors.isEmpty()); // the refused DTR/RTS ioctl of a pty is not an error
}

void TestComPort::openFailureIsReportedInsideOpen_data()
{
    QTest::addColumn<QString>("path");
    static QTemporaryDir dir;
    static QTemporaryFile file;
    file.open();
    QTest::newRow("no such device") << QStringLiteral("/dev/kvr-test-missing-port");
    QTest::newRow("empty name") << QString();
    QTest::newRow("directory") << dir.path();
    QTest::newRow("not a terminal") << file.fileName();
}

void TestComPort::openFailureIsReportedInsideOpen()
{
    QFETCH(QString, path);
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.Port = path;
    port.Open();
    // Inside Open: checked before any event could be processed.
    QCOMPARE(rec.exceptions.size(), 1);
    QCOMPARE(rec.codes.first(), int(ComPort::OpenFailed));
    QVERIFY(!port.Connected());
    QCOMPARE(port.InputCount(), 0);
    kvr::Delay(50);
    QCOMPARE(rec.exceptions.size(), 1);
    QVERIFY(rec.errors.isEmpty());
}

void TestComPort::writeToClosedPortIsReportedInsideWrite()
{
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.Port = QStringLiteral("/dev/kvr-test-missing-port");
    QCOMPARE(port.WriteStr(QStringLiteral("OFF\r\n")), 0);
    QCOMPARE(rec.exceptions.size(), 1);
    QCOMPARE(rec.codes.first(), int(ComPort::NotOpen));
    QString s;
    QCOMPARE(port.ReadStr(s, 10), 0); // reading a closed port reports nothing
    QCOMPARE(rec.exceptions.size(), 1);
}

// Nobody reads the other end: the write gives up after its bound instead of hanging the
// program, says so once, and the port stays usable.
void TestComPort::fullOutputQueueEndsTheWriteWithAReport()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.WriteTimeoutMs = 100;
    port.Port = pty.slavePath();
    port.Open();
    const QString flood(1 << 20, QLatin1Char('x'));
    const int written = port.WriteStr(flood);
    QVERIFY(written < flood.size());
    QCOMPARE(rec.codes, QList<int>{int(ComPort::WriteTimeout)});
    QVERIFY(port.Connected());
    QCOMPARE(pty.read(written).size(), written);
    QCOMPARE(port.WriteStr(QStringLiteral("OFF\r\n")), 5);
    QCOMPARE(rec.codes.size(), 1);
}

void TestComPort::hangUpIsReportedOnceAndClosesThePort()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(port.Connected());

    pty.closeMaster(); // the device is gone
    QTRY_COMPARE(rec.exceptions.size(), 1);
    QCOMPARE(rec.codes.first(), int(ComPort::LinkLost));
    QVERIFY(rec.exceptions.first().contains(QLatin1String("Lost connection")));
    QVERIFY(!port.Connected());
    kvr::Delay(100);
    QCOMPARE(rec.exceptions.size(), 1);
    QVERIFY(rec.errors.isEmpty());
}

void TestComPort::hangUpSeenByAWriteIsReportedOnce()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    Recorder rec;
    rec.attach(port);
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(port.Connected());

    pty.closeMaster();
    port.WriteStr(QStringLiteral("Set\tSensor1\r\n")); // before the receive side noticed
    QCOMPARE(rec.exceptions.size(), 1);
    QCOMPARE(rec.codes.first(), int(ComPort::LinkLost));
    QVERIFY(!port.Connected());
    kvr::Delay(100); // the receive side must not report the same hang-up again
    QCOMPARE(rec.exceptions.size(), 1);
}

// The link code's exception handler switches dose recording off, which sends lines through the
// port it has not closed yet. Those lines must go nowhere quietly: a second report would run
// the handler again, and a closed port would start a search for the device.
void TestComPort::lostLinkHandlerCanStillSendItsCleanUpLines()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    int reports = 0;
    bool connectedInside = false;
    int writtenInside = -1;
    port.OnException = [&](const QString&, int) {
        ++reports;
        connectedInside = port.Connected();
        writtenInside = port.WriteStr(QStringLiteral("Datarecording\tDose\tStop\r\n"));
        kvr::Delay(20);
    };
    port.Port = pty.slavePath();
    port.Open();
    pty.closeMaster();
    QTRY_COMPARE(reports, 1);
    QVERIFY(connectedInside);
    QCOMPARE(writtenInside, 0);
    QVERIFY(!port.Connected());
    kvr::Delay(50);
    QCOMPARE(reports, 1);
}

// The receive handler pauses inside itself (the repeat pause) and must see the answer that
// arrives meanwhile; QSerialPort raises no readyRead while its handler is still running.
void TestComPort::bytesArrivingDuringAWaitInTheHandlerAreDeliveredNested()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    int depth = 0;
    int maxDepth = 0;
    bool inWait = false;
    QByteArray seenInWait;
    QByteArray all;
    port.OnRxChar = [&](int count) {
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        QString s;
        port.ReadStr(s, count);
        all += s.toLatin1();
        if (inWait) seenInWait += s.toLatin1();
        if (s.startsWith(QLatin1String("NACK"))) {
            pty.write("answer\r\n");
            inWait = true;
            QElapsedTimer t; // a bound for a loaded machine, not a timing check
            t.start();
            while (seenInWait.isEmpty() && t.elapsed() < 5000) kvr::Delay(200);
            inWait = false;
        }
        --depth;
    };
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(pty.write("NACK\r\n"));
    QTRY_COMPARE(all, QByteArray("NACK\r\nanswer\r\n"));
    QCOMPARE(seenInWait, QByteArray("answer\r\n"));
    QCOMPARE(maxDepth, 2);
}

// A handler may process events in a way that runs no wait hook (a modal dialog, a local event
// loop). Bytes read into the buffer meanwhile raise no event of their own; they must still be
// handed over once the handler returns.
void TestComPort::bytesReadWhileTheHandlerRanAreDeliveredAfterItReturns()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    QList<QByteArray> calls;
    bool bufferedInside = false;
    port.OnRxChar = [&](int count) {
        QString s;
        port.ReadStr(s, count);
        calls << s.toLatin1();
        if (calls.size() == 1) {
            pty.write("late\r\n");
            QElapsedTimer t;
            t.start();
            while (port.InputCount() == 0 && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            bufferedInside = port.InputCount() > 0;
        }
    };
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(pty.write("first\r\n"));
    QTRY_COMPARE(calls.size(), 2);
    QVERIFY(bufferedInside);
    QCOMPARE(calls.at(0), QByteArray("first\r\n"));
    QCOMPARE(calls.at(1), QByteArray("late\r\n"));
}

// A handler that leaves its bytes unread and waits must not be called again and again for the
// same bytes; it hears of them again once more arrive.
void TestComPort::unreadBytesAreNotHandedOverAgain()
{
    TestPty pty;
    QVERIFY(pty.ok());
    ComPort port;
    QList<int> counts;
    port.OnRxChar = [&](int count) {
        counts << count;
        if (counts.size() == 1) kvr::Delay(100);
    };
    port.Port = pty.slavePath();
    port.Open();
    QVERIFY(pty.write("abc"));
    QTRY_COMPARE(counts.size(), 1);
    kvr::Delay(100);
    QCOMPARE(counts, QList<int>{3});
    QVERIFY(pty.write("de"));
    QTRY_COMPARE(counts.size(), 2);
    QCOMPARE(counts.at(1), 5);
    QString s;
    QCOMPARE(port.ReadStr(s, 10), 5);
    QCOMPARE(s, QStringLiteral("abcde"));
}

QTEST_GUILESS_MAIN(TestComPort)
#include "test_comport.moc"
