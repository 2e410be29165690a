#include "devicewatcher.h"

#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QtDebug>
#include <libudev.h>

namespace kvr {

std::optional<DeviceChange> TranslateUdevEvent(const QString& subsystem, const QString& action,
                                               const QString& devtype, const QString& devnode)
{
    if (devnode.isEmpty()) return std::nullopt;
    if (subsystem == QLatin1String("tty")) {
        if (action == QLatin1String("add"))
            return DeviceChange{DeviceWatcher::Arrival, DeviceWatcher::Port, devnode};
        if (action == QLatin1String("remove"))
            return DeviceChange{DeviceWatcher::RemoveComplete, DeviceWatcher::Port, devnode};
        return std::nullopt;
    }
    if (subsystem == QLatin1String("block") && devtype == QLatin1String("partition")
        && action == QLatin1String("add"))
        return DeviceChange{DeviceWatcher::Arrival, DeviceWatcher::Volume, devnode};
    return std::nullopt;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : QObject(parent) {}

DeviceWatcher::~DeviceWatcher()
{
    delete m_notifier;
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

bool DeviceWatcher::start()
{
    if (m_notifier) return true;
    // Without a running udev daemon the library hands out a monitor that never receives
    // anything (containers, chroots); say so instead of pretending to watch.
    if (QFileInfo::exists(QStringLiteral("/run/udev/control"))) m_udev = udev_new();
    // The "udev" source, not "kernel": its events come after the rules ran, so the device node
    // exists with its final permissions when the port is opened.
    if (m_udev) m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    bool ok = m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) >= 0
        && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "partition") >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0;
    const int fd = ok ? udev_monitor_get_fd(m_monitor) : -1;
    if (fd < 0) {
        qWarning("DeviceWatcher: the udev monitor is not available; plugged and unplugged "
                 "devices will not be noticed");
        if (m_monitor) udev_monitor_unref(m_monitor);
        if (m_udev) udev_unref(m_udev);
        m_monitor = nullptr;
        m_udev = nullptr;
        return false;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceWatcher::onActivated);
    return true;
}

void DeviceWatcher::onActivated()
{
    // The monitor socket is non-blocking: take every queued event, then return to the loop.
    // A handler may wait for the device (and so run this slot nested) or even delete us.
    QPointer<DeviceWatcher> self(this);
    while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
        auto text = [](const char* s) { return s ? QString::fromLocal8Bit(s) : QString(); };
        const auto change =
            TranslateUdevEvent(text(udev_device_get_subsystem(dev)), text(udev_device_get_action(dev)),
                               text(udev_device_get_devtype(dev)), text(udev_device_get_devnode(dev)));
        udev_device_unref(dev);
        if (change) emit deviceChange(change->event, change->devType, change->name);
        if (!self) return;
    }
}

} // namespace kvr
