#include "storage/host_list.h"

#include <QFile>
#include <QSaveFile>

namespace ha {

bool HostList::load(QString* error)
{
    hosts_.clear();
    QFile f(file_);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(file_, f.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        add(line);
    }
    return true;
}

bool HostList::save(QString* error) const
{
    QSaveFile f(file_);
    bool ok = f.open(QIODevice::WriteOnly);
    for (const QString& host : hosts_)
        ok = ok && f.write(host.toUtf8() + "\r\n") >= 0;
    ok = ok && f.commit();
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(file_, f.errorString());
    return ok;
}

bool HostList::add(const QString& host)
{
    if (host.trimmed().isEmpty() || hosts_.contains(host))
        return false;
    hosts_ << host;
    return true;
}

} // namespace ha
