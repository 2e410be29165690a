// The list of serial ports: sorting, the configured-port rule, and the replaceable source.
#include "device/portlist.h"
#include "core/globals.h"
#include "pty.h"

#include <QtTest>
#include <QFile>
#include <QTemporaryDir>

class TestPortList : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test function. It restores the default source and clears the
    // global PortName, so no test sees another's setup.
    void cleanup()
    {
        kvr::SetPortListSource(nullptr);
        kvr::PortName.clear();
    }
    void rule_data();
    void rule();
    void replacedSourceIsTakenAsItIs();
    void configuredPseudoTerminalIsListedWhileItExists();
};

void TestPortList::rule_data()
{
    QTest::addColumn<QStringList>("enumerated");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // Plain text order, so "/dev/ttyUSB10" comes before "/dev/ttyUSB2" because '1' sorts before
    // '2'.
    QTest::newRow("sorted as text, 10 before 2")
        << QStringList{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyS0"} << QString() << none
        << QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB10", "/dev/ttyUSB2"};
    // Order ignores case: A, b, C.
    QTest::newRow("case does not decide the order")
        << QStringList{"/dev/ttyb", "/dev/ttyA", "/dev/ttyC"} << QString() << none
        << QStringList{"/dev/ttyA", "/dev/ttyb", "/dev/ttyC"};
    QTest::newRow("duplicates and empty entries dropped")
        << QStringList{"/dev/ttyS1", "", "/dev/ttyS1", "/dev/ttyS0"} << QString() << none
        << QStringList{"/dev/ttyS0", "/dev/ttyS1"};
    // The configured name is added only when the exists predicate accepts it, and is then sorted
    // in with the rest.
    QTest::newRow("configured pty added in order")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"} << "/dev/pts/7" << QStringList{"/dev/pts/7"}
        << QStringList{"/dev/pts/7", "/dev/ttyS0", "/dev/ttyUSB0"};
    QTest::newRow("configured link to a pty added")
        << QStringList{"/dev/ttyS0"} << "/dev/ttyUSB9" << QStringList{"/dev/ttyUSB9"}
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB9"};
    QTest::newRow("configured port already listed appears once")
        << QStringList{"/dev/ttyUSB0"} << "/dev/ttyUSB0" << QStringList{"/dev/ttyUSB0"}
        << QStringList{"/dev/ttyUSB0"};
    QTest::newRow("configured port missing is not listed")
        << QStringList{"/dev/ttyUSB0"} << "/dev/pts/7" << none << QStringList{"/dev/ttyUSB0"};
    // A name not starting with /dev or a path is left out even though the exists predicate accepts
    // "COM1".
    QTest::newRow("relative name from an old settings file is not listed")
        << QStringList{} << "COM1" << QStringList{"COM1"} << QStringList{};
    QTest::newRow("nothing at all") << QStringList{} << QString() << none << QStringList{};
}

// The lambda replaces the file-system check with membership in the row's "existing" list, so the
// rule runs without real devices.
void TestPortList::rule()
{
    QFETCH(QStringList, enumerated);
    QFETCH(QString, portName);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    const auto exists = [&](const QString& p) { return existing.contains(p); };
    QCOMPARE(kvr::SerialPortList(enumerated, portName, exists), expected);
}

// The replacement's list comes back exactly as given: unsorted (9, 10, 3) and without the
// configured /dev/null added.
void TestPortList::replacedSourceIsTakenAsItIs()
{
    const QStringList ports{"/dev/pts/9", "/dev/pts/10", "/dev/pts/3"};
    kvr::SetPortListSource([&] { return ports; });
    kvr::PortName = QStringLiteral("/dev/null"); // exists, yet the source decides
    QCOMPARE(kvr::ListSerialPorts(), ports);
    kvr::SetPortListSource(nullptr);
    // Once the source is reset, the lambda's entries no longer appear.
    QVERIFY(!kvr::ListSerialPorts().contains(QStringLiteral("/dev/pts/10")));
}

void TestPortList::configuredPseudoTerminalIsListedWhileItExists()
{
    {
        TestPty pty;
        QVERIFY(pty.ok());
        const QString path = pty.slavePath();
        // A fresh pty is not enumerated on its own. It appears only after PortName names it.
        QVERIFY(!kvr::ListSerialPorts().contains(path));
        kvr::PortName = path;
        const QStringList list = kvr::ListSerialPorts();
        // Listed exactly once, and in the same case-insensitive order used for the rule.
        QCOMPARE(list.count(path), 1);
        QStringList sorted = list;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(list, sorted);
    }
    // A configured device file that is gone is not listed. (A closed pty's number can be taken
    // at once by another process running in parallel, so a file of our own stands in for it.)
    QTemporaryDir dir;
    // An ordinary file in a temporary directory serves as the configured device, so removing it
    // cannot race with other processes reusing a pty number.
    const QString gone = dir.filePath(QStringLiteral("ttyKVR"));
    QFile f(gone);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    kvr::PortName = gone;
    QCOMPARE(kvr::ListSerialPorts().count(gone), 1);
    QVERIFY(QFile::remove(gone));
    // Once the file is removed, the configured name is no longer listed.
    QVERIFY(!kvr::ListSerialPorts().contains(gone));
}

QTEST_GUILESS_MAIN(TestPortList)
#include "test_portlist.moc"
