#include "config/settings_io.h"

#include "config/settings_keys.h"

namespace ha {

namespace {

// Reads one key into `s`; returns a problem text when its value was refused.
QString readKey(const IniFile& ini, const SettingKey& k, Settings& s)
{
    const QString section = QString::fromLatin1(k.section);
    const QString key = QString::fromLatin1(k.key);
    if (k.type == SettingType::Text) {
        if (ini.valueExists(section, key))
            k.setText(s, ini.readString(section, key));
        return {};
    }
    if (!ini.valueExists(section, key))
        return {};
    const QString text = ini.readString(section, key).trimmed();
    if (k.type == SettingType::OptionalInteger && text.isEmpty())
        return {};
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    const QString fallback = k.storedText(s);
    const auto refused = [&](const QString& why) {
        return QStringLiteral(": Settings error(%1 = \"%2\" %3; %4 is used)")
            .arg(k.name(), text.left(40), why, fallback.isEmpty() ? QStringLiteral("the window's own value") : fallback);
    };
    if (!ok)
        return refused(QStringLiteral("is not a whole number"));
    switch (k.type) {
    case SettingType::Boolean:
        k.setInt(s, value != 0 ? 1 : 0); // any whole number but 0 is on
        return {};
    case SettingType::Integer:
        if (!k.inRange(value))
            return refused(QStringLiteral("is outside %1 to %2").arg(k.min).arg(k.max));
        k.setInt(s, value);
        return {};
    case SettingType::OptionalInteger:
        if (!k.inRange(value))
            return refused(QStringLiteral("is outside %1 to %2").arg(k.min).arg(k.max));
        k.setOptional(s, value);
        return {};
    case SettingType::Text: break;
    }
    return {};
}

IniStatus writeKey(IniFile& ini, const SettingKey& k, const Settings& s)
{
    if (k.type == SettingType::OptionalInteger && !k.getOptional(s))
        return IniStatus::success();
    return ini.writeString(QString::fromLatin1(k.section), QString::fromLatin1(k.key), k.storedText(s));
}

IniStatus writeKeys(IniFile& ini, const QList<QPair<QString, QString>>& order, const Settings& s)
{
    for (const auto& [section, key] : order) {
        const SettingKey* k = findSettingKey(section, key);
        if (!k)
            return IniStatus::failure(QStringLiteral("Unknown setting %1/%2").arg(section, key));
        if (IniStatus st = writeKey(ini, *k, s); !st)
            return st;
    }
    return IniStatus::success();
}

QList<QPair<QString, QString>> keysOf(const char* section, std::initializer_list<const char*> keys)
{
    QList<QPair<QString, QString>> out;
    for (const char* k : keys)
        out.append({QString::fromLatin1(section), QString::fromLatin1(k)});
    return out;
}

} // namespace

SettingsReadResult readSettings(const IniFile& ini, const QString& dataRoot)
{
    SettingsReadResult r{Settings::defaults(dataRoot), {}};
    for (const SettingKey& k : settingKeys()) {
        const QString problem = readKey(ini, k, r.settings);
        if (!problem.isEmpty())
            r.problems << problem;
    }
    r.settings.sensorColors = ini.readSectionValues(QStringLiteral("Sensor_colors"));
    return r;
}

QList<QPair<QString, QString>> closeKeyOrder()
{
    QList<QPair<QString, QString>> order;
    order << keysOf("Meni", {"Intervalsec"});
    order << keysOf("Form", {"Width", "Height", "Left", "Top", "State"});
    order << keysOf("Form2", {"Auto", "Minimizeonstartup"});
    order << keysOf("Application", {"Skin"});
    order << keysOf("Program", {"Path"});
    order << keysOf("Application", {"TempUnit", "Mode", "First"});
    order << keysOf("Database", {"default", "startup", "mssqlwindows", "mssqltcp"});
    order << keysOf("Mail", {"Activate"});
    order << keysOf("Database", {"ChangesDeg", "ChangesDec", "ChangesDec2"});
    order << keysOf("Statistic",
                    {"Legeng", "Decimals", "StartDate", "Eachmeasurement", "sepenwidth", "draw_chart", "delete_unchecked"});
    order << keysOf("Form", {"LwSensorsHeight", "PnelSensorswidth"});
    order << keysOf("Web", {"port", "project", "root", "auto", "authentication"});
    order << keysOf("Application",
                    {"sensor_status", "therm_type", "ClickMode", "Col1", "Col2", "Col3", "Col4", "Defaultskin"});
    return order;
}

IniStatus writeCloseKeys(IniFile& ini, const Settings& s)
{
    return writeKeys(ini, closeKeyOrder(), s);
}

IniStatus writeMailKeys(IniFile& ini, const MailSettings& mail)
{
    Settings s;
    s.mail = mail;
    // An INI value is one line: recipients typed on lines are kept apart by commas.
    s.mail.sendTo.replace(QStringLiteral("\r\n"), QStringLiteral(",")).replace(u'\n', u',').replace(u'\r', u',');
    return writeKeys(ini,
                     keysOf("Mail", {"mailPort", "SMTP", "SendTo", "Username", "Password", "From", "Auth", "Activate"}),
                     s);
}

IniStatus writeServerKeys(IniFile& ini, DatabaseBackend backend, const DatabaseServerSettings& server)
{
    if (backend == DatabaseBackend::Local)
        return IniStatus::failure(QStringLiteral("The local database has no server settings."));
    Settings s;
    s.server(backend) = server;
    const QByteArray section = databaseBackendText(backend).toLatin1();
    return writeKeys(ini, keysOf(section.constData(), {"Host", "Port", "User", "Password", "UseWindows"}), s);
}

IniStatus writeWebPassword(IniFile& ini, bool guest, const QString& password)
{
    return ini.writeString(QStringLiteral("Web"), guest ? QStringLiteral("guestpass") : QStringLiteral("pass"), password);
}

IniStatus writeDelaytime(IniFile& ini, int ms)
{
    return ini.writeInteger(QStringLiteral("Sensor"), QStringLiteral("Delaytime"), ms);
}

IniStatus writeOneWireAdapter(IniFile& ini, const QString& devicePath, int baud)
{
    Settings s;
    s.oneWireAdapter = devicePath;
    s.oneWireBaud = baud;
    return writeKeys(ini, keysOf("Sensor", {"Adapter", "AdapterBaud"}), s);
}

IniStatus writeSensorColors(IniFile& ini, const QList<QPair<QString, QString>>& colors)
{
    return ini.writeSection(QStringLiteral("Sensor_colors"), colors);
}

} // namespace ha
