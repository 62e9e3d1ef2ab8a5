#pragma once

#include <QString>

namespace ha {

// Where the program keeps its files: <root>/Data (settings, devices,
// layout, programs), Log, DB, Images and web.
class AppPaths {
public:
    // Default root: $XDG_DATA_HOME/home-automation (~/.local/share/home-automation).
    static QString defaultRoot();

    explicit AppPaths(QString root = defaultRoot());

    // Creates the sub-folders; false with a message when one cannot be made.
    bool ensureFolders(QString* error) const;

    const QString& root() const { return root_; }
    QString data() const { return root_ + QStringLiteral("/Data"); }
    QString log() const { return root_ + QStringLiteral("/Log"); }
    QString db() const { return root_ + QStringLiteral("/DB"); }
    QString images() const { return root_ + QStringLiteral("/Images"); }
    QString web() const { return root_ + QStringLiteral("/web"); }
    QString settingsIni() const { return data() + QStringLiteral("/settings.ini"); }
    QString devicesIni() const { return data() + QStringLiteral("/devices.ini"); }
    QString errorLog() const { return log() + QStringLiteral("/errorlog.log"); }

private:
    QString root_;
};

} // namespace ha
