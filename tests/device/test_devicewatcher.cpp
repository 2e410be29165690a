// What udev events mean to the link code.
#include "device/devicewatcher.h"

#include <QtTest>

using kvr::DeviceChange;
using kvr::DeviceWatcher;

// Lets QTest data columns and QFETCH carry an optional DeviceChange, so a row can expect either a
// change or no change at all.
Q_DECLARE_METATYPE(std::optional<DeviceChange>)

class TestDeviceWatcher : public QObject {
    Q_OBJECT
private slots:
    void translate_data();
    void translate();
    void startTwiceIsHarmless();
};

// Only three rows expect a change: tty add, tty remove and block partition add. Every other
// action, device type, empty node or subsystem is expected to give nothing.
void TestDeviceWatcher::translate_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("devtype");
    QTest::addColumn<QString>("devnode");
    QTest::addColumn<std::optional<DeviceChange>>("expected");

    // An empty optional is what TranslateUdevEvent must return for events the link code ignores.
    const std::optional<DeviceChange> nothing;
    QTest::newRow("USB serial plugged in")
        << "tty"
        << "add"
        << ""
        << "/dev/ttyUSB0"
        << std::optional(DeviceChange{DeviceWatcher::Arrival, DeviceWatcher::Port, "/dev/ttyUSB0"});
    // A tty removal maps to RemoveComplete, not to a separate removal event.
    QTest::newRow("CDC serial unplugged")
        << "tty"
        << "remove"
        << ""
        << "/dev/ttyACM1"
        << std::optional(DeviceChange{DeviceWatcher::RemoveComplete, DeviceWatcher::Port, "/dev/ttyACM1"});
    QTest::newRow("stick partition appears")
        << "block"
        << "add"
        << "partition"
        << "/dev/sdb1" << std::optional(DeviceChange{DeviceWatcher::Arrival, DeviceWatcher::Volume, "/dev/sdb1"});
    // For tty, only add and remove count. "change" and "bind" on the same node must not look like
    // an arrival.
    QTest::newRow("tty changed") << "tty"
                                 << "change"
                                 << ""
                                 << "/dev/ttyUSB0" << nothing;
    QTest::newRow("tty bound to a driver") << "tty"
                                           << "bind"
                                           << ""
                                           << "/dev/ttyUSB0" << nothing;
    // For block devices only a partition is a Volume, so the whole disk /dev/sdb is ignored even
    // though its action is add.
    QTest::newRow("whole disk appears") << "block"
                                        << "add"
                                        << "disk"
                                        << "/dev/sdb" << nothing;
    // Removal of a partition is not reported, unlike removal of a tty.
    QTest::newRow("partition removed") << "block"
                                       << "remove"
                                       << "partition"
                                       << "/dev/sdb1" << nothing;
    // A tty add without a device node has no name to report, so it yields nothing.
    QTest::newRow("tty without device node") << "tty"
                                             << "add"
                                             << ""
                                             << "" << nothing;
    QTest::newRow("other subsystem") << "usb"
                                     << "add"
                                     << "usb_device"
                                     << "/dev/bus/usb/001/004" << nothing;
}

// The presence check comes first so that got is dereferenced only when both sides hold a value. A
// row expecting nothing therefore passes on has_value alone.
void TestDeviceWatcher::translate()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, action);
    QFETCH(QString, devtype);
    QFETCH(QString, devnode);
    QFETCH(std::optional<DeviceChange>, expected);
    const auto got = kvr::TranslateUdevEvent(subsystem, action, devtype, devnode);
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(got->event, expected->event);
        QCOMPARE(got->devType, expected->devType);
        QCOMPARE(got->name, expected->name);
    }
}

// Whether udev is reachable depends on the machine; either way start() answers the same twice
// and the watcher can be destroyed.
void TestDeviceWatcher::startTwiceIsHarmless()
{
    // The second start() must return the same result as the first, whatever it was. The watcher's
    // destructor then runs at the end of the scope, after two starts.
    DeviceWatcher w;
    const bool first = w.start();
    QCOMPARE(w.start(), first);
}

QTEST_GUILESS_MAIN(TestDeviceWatcher)
#include "test_devicewatcher.moc"
