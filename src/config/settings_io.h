#pragma once

// Reading Settings from an INI file and writing the groups of keys that the
// close and the "Save" buttons write, each in its own order.

#include "config/ini_file.h"
#include "config/settings.h"

#include <QStringList>

namespace ha {

struct SettingsReadResult {
    Settings settings;
    // One error-log entry text (after the date and time) per key that held a
    // value that is no whole number or lies outside its range; the default was
    // used for it. Passwords never appear here.
    QStringList problems;
};

// Reads every key of the table, in the table's order. A missing key gives its
// default silently.
SettingsReadResult readSettings(const IniFile& ini, const QString& dataRoot);

// The "W" keys, in the order of the close: Meni, the window placement, Form2,
// Skin, Program/Path, TempUnit, Mode, First, the Database keys, Mail/Activate,
// the change threshold, Statistic, the Form sizes, Web, the other Application
// keys. An unset window bound is not written.
IniStatus writeCloseKeys(IniFile& ini, const Settings& s);
// The mail "Save": mailPort, SMTP, SendTo, Username, Password, From, Auth, Activate.
IniStatus writeMailKeys(IniFile& ini, const MailSettings& mail);
// The database "Save settings" for a server back-end: Host, Port, User, Password, UseWindows.
IniStatus writeServerKeys(IniFile& ini, DatabaseBackend backend, const DatabaseServerSettings& server);
// The password dialog's "Apply": Web/pass (administrator) or Web/guestpass.
IniStatus writeWebPassword(IniFile& ini, bool guest, const QString& password);
// The 1-Wire "Save": Sensor/Delaytime.
IniStatus writeDelaytime(IniFile& ini, int ms);
// The 1-Wire adapter's "Save": Sensor/Adapter and Sensor/AdapterBaud.
IniStatus writeOneWireAdapter(IniFile& ini, const QString& devicePath, int baud);
// The colour dialog's "Save": section Sensor_colors replaced by these keys.
IniStatus writeSensorColors(IniFile& ini, const QList<QPair<QString, QString>>& colors);

// The keys of the close, in their order (section, key).
QList<QPair<QString, QString>> closeKeyOrder();

} // namespace ha
