/*
 * Finds serial device nodes for a choice list and traces one node through sysfs to the USB device
 * behind it. The node's real name leads to class/tty/<name>/device. The walk then goes up from
 * there to the first folder that holds both idVendor and idProduct.
 */
#include "platform/serial_device_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ha {

namespace {

QString readAttribute(const QString& path)
{
    QFile file(path);
    // An unreadable attribute gives an empty string, which then fails the hex parse or leaves
    // serial empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

QStringList serialDeviceCandidates(const QString& devRoot)
{
    QStringList found;
    const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    // QDir::System is needed to list device nodes and links to them, which are not regular files.
    // A missing folder adds nothing. One adapter can appear twice, by its by-id link and by its
    // tty name.
    for (const QString& name : byId.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        found << byId.filePath(name);
    const QDir dev(devRoot);
    for (const QString& name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        found << dev.filePath(name);
    return found;
}

std::optional<UsbSerialIdentity> usbIdentityOfSerialDevice(const QString& devicePath, const QString& sysRoot)
{
    // Resolves a by-id link to the node; the result is empty when the path does not exist.
    const QString node = QFileInfo(devicePath).canonicalFilePath();
    if (node.isEmpty())
        return std::nullopt;
    const QString name = QFileInfo(node).fileName();
    // class/tty/<name>/device is the port; the USB device is a few parents up
    // (port, interface, device), the first folder with a vendor ID.
    QString folder = QFileInfo(sysRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
    // The walk goes at most six levels up, and also stops at the file system root or on reaching
    // sysRoot itself.
    for (int level = 0; level < 6 && !folder.isEmpty(); ++level) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor")) && QFileInfo::exists(folder + QStringLiteral("/idProduct"))) {
            bool vendorOk = false;
            bool productOk = false;
            UsbSerialIdentity identity;
            identity.vendorId = static_cast<quint16>(readAttribute(folder + QStringLiteral("/idVendor")).toUInt(&vendorOk, 16));
            identity.productId =
                static_cast<quint16>(readAttribute(folder + QStringLiteral("/idProduct")).toUInt(&productOk, 16));
            identity.serial = readAttribute(folder + QStringLiteral("/serial"));
            // A vendor or product ID that does not parse as hex means no identity, even though the
            // folder was found.
            if (!vendorOk || !productOk)
                return std::nullopt;
            return identity;
        }
        const QString parent = QFileInfo(folder).path();
        if (parent == folder || parent.size() <= sysRoot.size())
            break;
        folder = parent;
    }
    return std::nullopt;
}

} // namespace ha
