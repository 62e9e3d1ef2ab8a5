#pragma once

// The USB device behind a serial device node, read from sysfs: a serial
// 1-Wire adapter on a USB serial chip is an FTDI chip like the relay boards,
// and must be known as the sensor interface so that nobody opens it as a board.

#include <QString>
#include <QStringList>

#include <optional>

namespace ha {

struct UsbSerialIdentity {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serial;  // the USB serial number, empty when the chip has none
};

// Serial devices a 1-Wire adapter may be on, for a choice list: the stable
// names in /dev/serial/by-id first, then ttyUSB* and ttyACM*.
QStringList serialDeviceCandidates(const QString& devRoot = QStringLiteral("/dev"));

// `devicePath`: /dev/ttyUSB0 or a link to it (/dev/serial/by-id/...);
// `sysRoot`: the sysfs mount point. Nothing for a node without a USB device.
std::optional<UsbSerialIdentity> usbIdentityOfSerialDevice(const QString& devicePath,
                                                           const QString& sysRoot = QStringLiteral("/sys"));

} // namespace ha
