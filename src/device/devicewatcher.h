#pragma once
// Hot-plug notifications: udev add/remove events of serial ports and the arrival of volumes,
// delivered on the main thread with the event codes and device types the link code expects.
#include <QObject>
#include <QString>
#include <optional>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace kvr {

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    // The codes of the system's device-change broadcast; the watcher itself never sends
    // NodesChanged, which carries no device type.
    enum Event { NodesChanged = 7, Arrival = 0x8000, RemoveComplete = 0x8004 };
    enum DevType { Volume = 2, Port = 3 };

    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;

    // Starts listening. Returns false, and logs a warning, when no udev daemon runs or its
    // monitor cannot be set up; the program then runs without hot-plug handling. Calling it
    // again is harmless.
    bool start();

signals:
    void deviceChange(int event, int devType, const QString& name);

private slots:
    void onActivated();

private:
    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

struct DeviceChange {
    int event;    // DeviceWatcher::Event
    int devType;  // DeviceWatcher::DevType
    QString name; // device node, e.g. "/dev/ttyUSB0"
    bool operator==(const DeviceChange&) const = default;
};

// What one udev event means to the program: a tty added or removed is a port arrival or
// removal named by its device node; an added block partition (a USB stick, a card) is a volume
// arrival. Everything else, and any event without a device node, means nothing.
std::optional<DeviceChange> TranslateUdevEvent(const QString& subsystem, const QString& action,
                                               const QString& devtype, const QString& devnode);

} // namespace kvr
