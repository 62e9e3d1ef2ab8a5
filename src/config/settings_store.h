#pragma once

// settings.ini on disk: read at start-up, written at close and by the "Save"
// buttons. Every write reads the file again, changes its keys and saves it at
// once; the file is kept readable by its owner only, since it holds passwords
// as plain text (the format other installs read).

#include "config/settings_io.h"

namespace ha {

class SettingsStore {
public:
    SettingsStore(QString path, QString dataRoot);

    const QString& path() const { return path_; }

    // Reads the file (a missing file gives the defaults). A profile without
    // web passwords gets two random ones, written at once, so no login is
    // known to anyone but the user; `generatedWebPasswords` says so.
    struct Loaded : SettingsReadResult {
        bool fileExisted = false;
        bool generatedWebPasswords = false;
        QString error; // the file exists but cannot be read, or the passwords could not be stored
    };
    Loaded load();

    IniStatus saveAtClose(const Settings& s);
    IniStatus saveMail(const MailSettings& mail);
    IniStatus saveServer(DatabaseBackend backend, const DatabaseServerSettings& server);
    IniStatus saveWebPassword(bool guest, const QString& password);
    IniStatus saveDelaytime(int ms);
    IniStatus saveOneWireAdapter(const QString& devicePath, int baud);
    IniStatus saveSensorColors(const QList<QPair<QString, QString>>& colors);

    // A fresh random password of `length` letters and digits.
    static QString randomPassword(int length = 12);

private:
    template <typename Write>
    IniStatus update(Write write);

    QString path_;
    QString dataRoot_;
};

} // namespace ha
