#pragma once

// USB arrivals and removals: a libudev monitor read through a socket
// notifier on the main thread, and the same events from the simulated boards.
// Both emit deviceChanged(vendor, product, serial, inserted).

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace ha::d2xx {
class SimulatedD2xx;
}

namespace ha {

struct UsbHotplugEvent {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serial;
    bool inserted = false;
    QString devicePath; // DEVPATH, the key serials are remembered by
};

// Serial numbers by device path: a removal event may not carry the serial.
class UsbSerialMemory {
public:
    void remember(const QString& devicePath, const QString& serial) { serials_.insert(devicePath, serial); }
    QString take(const QString& devicePath) { return serials_.take(devicePath); }
    QString find(const QString& devicePath) const { return serials_.value(devicePath); }
    int size() const { return static_cast<int>(serials_.size()); }

private:
    QHash<QString, QString> serials_;
};

// The key under which the device's raw sysfs "serial" attribute joins the
// event's properties. The boards are matched by it: udev's ID_SERIAL_SHORT
// rewrites unusual characters, and libftdi lists the serial as the chip has it.
inline constexpr const char* kSysfsSerialKey = "ATTR{serial}";

// Turns the properties of one udev event (ACTION, SUBSYSTEM, DEVTYPE,
// DEVPATH, ID_VENDOR_ID, ID_MODEL_ID, PRODUCT, and the sysfs serial under
// kSysfsSerialKey) into an event. Only whole USB devices count, not their
// interfaces. Arrivals are remembered in `memory`, removals (whose sysfs
// entry is gone) take their serial from it. nullopt for anything else.
std::optional<UsbHotplugEvent> parseUdevUsbEvent(const QMap<QString, QString>& properties, UsbSerialMemory& memory);

// Receive buffer asked for the udev monitor's socket (what udevadm asks
// for), so that a burst of events (a hub full of boards, a USB reset) is not
// dropped while the main thread is busy. Some libudev builds ask for it
// themselves, older ones leave the kernel's small default. Without the right
// to force it the kernel caps it at rmem_max.
inline constexpr int kUdevReceiveBufferBytes = 128 * 1024 * 1024;

class UsbHotplugSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void deviceChanged(quint16 vendorId, quint16 productId, const QString& serial, bool inserted);
};

class UdevUsbMonitor final : public UsbHotplugSource {
    Q_OBJECT
public:
    explicit UdevUsbMonitor(QObject* parent = nullptr);
    ~UdevUsbMonitor() override;

    // Starts listening; remembers the serials of the devices already there.
    // False with the reason when udev cannot be reached.
    bool start(QString* error = nullptr);
    bool isRunning() const { return monitor_ != nullptr; }
    const UsbSerialMemory& memory() const { return memory_; }
    // The monitor socket's receive buffer as the kernel reports it; 0 when not running.
    int receiveBufferBytes() const;

private:
    void readEvent();
    void stop();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    UsbSerialMemory memory_;
};

// Plugging and unplugging simulated boards, as FT232R chips (0403:6001). The
// events are delivered through the receiver's event loop, as udev's are, even
// when plug()/unplug() are called from another thread.
class SimulatedUsbHotplug final : public UsbHotplugSource {
    Q_OBJECT
public:
    explicit SimulatedUsbHotplug(d2xx::SimulatedD2xx& sim, QObject* parent = nullptr);
    ~SimulatedUsbHotplug() override;

private:
    d2xx::SimulatedD2xx& sim_;
};

} // namespace ha
