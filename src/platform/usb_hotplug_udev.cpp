#include "platform/usb_hotplug_udev.h"

#include "platform/d2xx_sim.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <libudev.h>
#include <sys/socket.h>

namespace ha {

namespace {

bool parseHex16(const QString& text, quint16* value)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFFFF)
        return false;
    *value = static_cast<quint16>(v);
    return true;
}

QMap<QString, QString> propertiesOf(udev_device* device)
{
    QMap<QString, QString> props;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e; e = udev_list_entry_get_next(e)) {
        const char* value = udev_list_entry_get_value(e);
        props.insert(QString::fromUtf8(udev_list_entry_get_name(e)), value ? QString::fromUtf8(value) : QString());
    }
    // The serial as the chip reports it (gone from sysfs once removed).
    if (const char* serial = udev_device_get_sysattr_value(device, "serial"))
        props.insert(QString::fromLatin1(kSysfsSerialKey), QString::fromUtf8(serial));
    return props;
}

} // namespace

std::optional<UsbHotplugEvent> parseUdevUsbEvent(const QMap<QString, QString>& p, UsbSerialMemory& memory)
{
    const QString action = p.value(QStringLiteral("ACTION"));
    const bool add = action == QLatin1String("add");
    const bool remove = action == QLatin1String("remove");
    if (!add && !remove)
        return std::nullopt;
    if (p.value(QStringLiteral("SUBSYSTEM")) != QLatin1String("usb")
        || p.value(QStringLiteral("DEVTYPE")) != QLatin1String("usb_device"))
        return std::nullopt;
    UsbHotplugEvent e;
    e.inserted = add;
    e.devicePath = p.value(QStringLiteral("DEVPATH"));

    bool ids = parseHex16(p.value(QStringLiteral("ID_VENDOR_ID")), &e.vendorId)
        && parseHex16(p.value(QStringLiteral("ID_MODEL_ID")), &e.productId);
    if (!ids) {
        // The kernel's own PRODUCT=vid/pid/bcd, without leading zeros.
        const QStringList parts = p.value(QStringLiteral("PRODUCT")).split(u'/');
        ids = parts.size() >= 2 && parseHex16(parts[0], &e.vendorId) && parseHex16(parts[1], &e.productId);
    }
    if (!ids)
        return std::nullopt;

    e.serial = p.value(QString::fromLatin1(kSysfsSerialKey));
    if (add) {
        if (!e.devicePath.isEmpty() && !e.serial.isEmpty())
            memory.remember(e.devicePath, e.serial);
    } else {
        const QString remembered = memory.take(e.devicePath);
        if (e.serial.isEmpty())
            e.serial = remembered;
    }
    return e;
}

// ---------------------------------------------------------------- udev

UdevUsbMonitor::UdevUsbMonitor(QObject* parent) : UsbHotplugSource(parent) {}

UdevUsbMonitor::~UdevUsbMonitor()
{
    stop();
}

void UdevUsbMonitor::stop()
{
    notifier_.reset();
    if (monitor_)
        udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    if (udev_)
        udev_unref(udev_);
    udev_ = nullptr;
}

bool UdevUsbMonitor::start(QString* error)
{
    auto fail = [&](const QString& why) {
        stop();
        if (error)
            *error = why;
        return false;
    };
    if (monitor_)
        return true;
    udev_ = udev_new();
    if (!udev_)
        return fail(QStringLiteral("udev is not available"));
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_)
        return fail(QStringLiteral("cannot open the udev monitor"));
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(monitor_) < 0)
        return fail(QStringLiteral("cannot listen to USB devices through udev"));
    // Best effort: the default buffer still works, it only drops bursts
    // sooner. Never shrink what libudev already set (the kernel reports twice
    // the size asked for).
    if (receiveBufferBytes() / 2 < kUdevReceiveBufferBytes)
        udev_monitor_set_receive_buffer_size(monitor_, kUdevReceiveBufferBytes);

    // Devices already attached: their removal must still name the serial.
    if (udev_enumerate* en = udev_enumerate_new(udev_)) {
        udev_enumerate_add_match_subsystem(en, "usb");
        udev_enumerate_add_match_property(en, "DEVTYPE", "usb_device");
        udev_enumerate_scan_devices(en);
        for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e; e = udev_list_entry_get_next(e)) {
            udev_device* dev = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(e));
            if (!dev)
                continue;
            QMap<QString, QString> props = propertiesOf(dev);
            props.insert(QStringLiteral("ACTION"), QStringLiteral("add"));
            parseUdevUsbEvent(props, memory_);
            udev_device_unref(dev);
        }
        udev_enumerate_unref(en);
    }

    notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UdevUsbMonitor::readEvent);
    return true;
}

int UdevUsbMonitor::receiveBufferBytes() const
{
    if (!monitor_)
        return 0;
    int size = 0;
    socklen_t length = sizeof size;
    if (getsockopt(udev_monitor_get_fd(monitor_), SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

void UdevUsbMonitor::readEvent()
{
    // The socket is non-blocking: read every event queued.
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        QMap<QString, QString> props = propertiesOf(dev);
        if (const char* action = udev_device_get_action(dev))
            props.insert(QStringLiteral("ACTION"), QString::fromUtf8(action));
        udev_device_unref(dev);
        if (auto e = parseUdevUsbEvent(props, memory_))
            emit deviceChanged(e->vendorId, e->productId, e->serial, e->inserted);
    }
}

// ---------------------------------------------------------------- simulated

SimulatedUsbHotplug::SimulatedUsbHotplug(d2xx::SimulatedD2xx& sim, QObject* parent)
    : UsbHotplugSource(parent), sim_(sim)
{
    QPointer<SimulatedUsbHotplug> self(this);
    sim_.setHotplugListener([self](const std::string& serial, bool inserted) {
        if (!self)
            return;
        const QString s = QString::fromStdString(serial);
        QMetaObject::invokeMethod(
            self.data(),
            [self, s, inserted] {
                if (self)
                    emit self->deviceChanged(0x0403, 0x6001, s, inserted);
            },
            Qt::QueuedConnection);
    });
}

SimulatedUsbHotplug::~SimulatedUsbHotplug()
{
    sim_.setHotplugListener({});
}

} // namespace ha
