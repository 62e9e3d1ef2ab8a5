#include "platform/usb_serial_latency.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ha {

QString LatencyTimerSetting::note() const
{
    if (!present || now <= 1)
        return {};
    return QStringLiteral("The USB-serial chip's latency timer is %1 ms (%2): every exchange with the adapter may wait "
                          "that long. %3 The udev rules of the package let the group dialout set it.")
        .arg(now)
        .arg(file, problem.isEmpty() ? QString() : QStringLiteral("It could not be set to 1 ms: %1.").arg(problem));
}

LatencyTimerSetting lowerLatencyTimer(const QString& devicePath, int wantedMs, const QString& sysRoot)
{
    LatencyTimerSetting result;
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? devicePath : canonical).fileName();
    result.file = sysRoot + QStringLiteral("/bus/usb-serial/devices/") + name + QStringLiteral("/latency_timer");
    QFile file(result.file);
    if (name.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return result;
    bool ok = false;
    result.before = result.now = file.readAll().trimmed().toInt(&ok);
    file.close();
    if (!ok)
        return result;
    result.present = true;
    if (result.before <= wantedMs)
        return result;
    // A plain write: sysfs takes the value whole or refuses it.
    const QByteArray value = QByteArray::number(wantedMs) + '\n';
    const int fd = ::open(QFile::encodeName(result.file).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, value.constData(), static_cast<size_t>(value.size())) != value.size()) {
        result.problem = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    ::close(fd);
    if (file.open(QIODevice::ReadOnly))
        result.now = file.readAll().trimmed().toInt();
    return result;
}

} // namespace ha
