#pragma once

// The data folder and what lives in it:
//   Data    settings.ini, devices.ini, the layout file, program files (0700:
//           settings.ini holds passwords, and is itself 0600)
//   Log     errorlog.log and its dated copies
//   DB      the local measurement database, its SQL trace and host list
//   Images  the pictures of the workspace tabs
//   web     the web root, with tpl (templates) and tmp (drawn pictures)

#include <QString>

namespace ha {

class DataFolders {
public:
    // Default root: $XDG_DATA_HOME/home-automation (~/.local/share/home-automation).
    static QString defaultRoot();

    explicit DataFolders(QString root = defaultRoot());

    const QString& root() const { return root_; }
    QString data() const { return root_ + QStringLiteral("/Data"); }
    QString log() const { return root_ + QStringLiteral("/Log"); }
    QString db() const { return root_ + QStringLiteral("/DB"); }
    QString images() const { return root_ + QStringLiteral("/Images"); }
    QString web() const { return root_ + QStringLiteral("/web"); }
    QString webTemplates() const { return web() + QStringLiteral("/tpl"); }
    QString webTmp() const { return web() + QStringLiteral("/tmp"); }

    QString settingsIni() const { return data() + QStringLiteral("/settings.ini"); }
    QString devicesIni() const { return data() + QStringLiteral("/devices.ini"); }
    QString layoutFile() const { return data() + QStringLiteral("/clayoututf8.kmp"); }
    QString errorLog() const { return log() + QStringLiteral("/errorlog.log"); }
    QString localDatabase() const { return db() + QStringLiteral("/cvhomeautomation.s3db"); }
    QString sqlTrace() const { return db() + QStringLiteral("/log.txt"); }
    QString hostList() const { return db() + QStringLiteral("/hosts.txt"); }

    // The first step of the start: the Log folder with its parents.
    bool createLogFolder(QString* error) const;
    // Data (0700, also when it exists with wider rights), Images and DB when
    // missing. The web folders are installed, and web/tmp is made by the server.
    bool createStartFolders(QString* error) const;
    // web/tmp, at the web server's start.
    bool createWebTmp(QString* error) const;
    // Both steps of the start, for callers that need no order between them.
    bool ensureFolders(QString* error) const { return createLogFolder(error) && createStartFolders(error); }

    // Makes an existing settings.ini readable by its owner only.
    static bool restrictToOwner(const QString& file);

private:
    QString root_;
};

} // namespace ha
