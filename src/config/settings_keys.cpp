#include "config/settings_keys.h"

#include <type_traits>

namespace ha {

namespace {

constexpr unsigned RW = ReadAtStart | WrittenAtClose;
constexpr unsigned RS = ReadAtStart | WrittenBySave;
constexpr unsigned RWS = ReadAtStart | WrittenAtClose | WrittenBySave;
constexpr unsigned S = WrittenBySave;
constexpr unsigned R = ReadAtStart;
constexpr int kNoMin = 1, kNoMax = 0; // min > max: no range

// Accessors of one Settings member, for the table below.
#define HA_INT(member)                                                                                        \
    [](const Settings& s) { return static_cast<int>(s.member); },                                              \
        [](Settings& s, int v) { s.member = static_cast<std::remove_cvref_t<decltype(s.member)>>(v); }, nullptr, \
        nullptr, nullptr, nullptr
#define HA_TEXT(member)                                                                                    \
    nullptr, nullptr, [](const Settings& s) { return s.member; }, [](Settings& s, const QString& v) { s.member = v; }, \
        nullptr, nullptr
#define HA_OPTIONAL(member)                                                                                \
    nullptr, nullptr, nullptr, nullptr, [](const Settings& s) { return s.member; },                        \
        [](Settings& s, std::optional<int> v) { s.member = v; }

using T = SettingType;

const SettingKey kKeys[] = {
    {"Meni", "Intervalsec", T::Integer, RW, 1, 86400, HA_INT(intervalSec)},
    {"Form2", "Auto", T::Boolean, RW, kNoMin, kNoMax, HA_INT(autoStart)},
    {"Form2", "Minimizeonstartup", T::Boolean, RW, kNoMin, kNoMax, HA_INT(minimizeOnStartup)},
    {"Application", "Skin", T::Integer, RW, 0, 13, HA_INT(skin)},
    {"Application", "TempUnit", T::Integer, RW, 0, 1, HA_INT(tempUnit)},
    {"Application", "Mode", T::Integer, RW, 0, 2, HA_INT(mode)},
    {"Application", "First", T::Boolean, RW, kNoMin, kNoMax, HA_INT(first)},
    {"Application", "sensor_status", T::Boolean, RW, kNoMin, kNoMax, HA_INT(showUndefinedStatus)},
    {"Application", "therm_type", T::Boolean, RW, kNoMin, kNoMax, HA_INT(showThermostatType)},
    {"Application", "ClickMode", T::Integer, RW, 0, 1, HA_INT(clickMode)},
    {"Application", "Col1", T::Integer, RW, 20, 2000, HA_INT(colWidths[0])},
    {"Application", "Col2", T::Integer, RW, 20, 2000, HA_INT(colWidths[1])},
    {"Application", "Col3", T::Integer, RW, 20, 2000, HA_INT(colWidths[2])},
    {"Application", "Col4", T::Integer, RW, 20, 2000, HA_INT(colWidths[3])},
    {"Application", "Defaultskin", T::Boolean, RW, kNoMin, kNoMax, HA_INT(defaultSkin)},
    {"Program", "Path", T::Text, RW, kNoMin, kNoMax, HA_TEXT(programPath)},
    {"Database", "default", T::Integer, RW, 0, 2, HA_INT(database)},
    {"Database", "startup", T::Boolean, RW, kNoMin, kNoMax, HA_INT(databaseOnStartup)},
    {"Database", "mssqlwindows", T::Boolean, RW, kNoMin, kNoMax, HA_INT(mssqlWindows)},
    {"Database", "mssqltcp", T::Boolean, RW, kNoMin, kNoMax, HA_INT(mssqlTcp)},
    {"Database", "ChangesDeg", T::Integer, RW, 0, 5, HA_INT(changesDeg)},
    {"Database", "ChangesDec", T::Integer, RW, 0, 9, HA_INT(changesDec)},
    {"Database", "ChangesDec2", T::Integer, RW, 0, 9, HA_INT(changesDec2)},
    {"MySQL", "Host", T::Text, S, kNoMin, kNoMax, HA_TEXT(mysql.host)},
    {"MySQL", "Port", T::Integer, S, 0, 65535, HA_INT(mysql.port)},
    {"MySQL", "User", T::Text, S, kNoMin, kNoMax, HA_TEXT(mysql.user)},
    {"MySQL", "Password", T::Text, S, kNoMin, kNoMax, HA_TEXT(mysql.password)},
    {"MySQL", "UseWindows", T::Boolean, S, kNoMin, kNoMax, HA_INT(mysql.useWindows)},
    {"MSSQL", "Host", T::Text, S, kNoMin, kNoMax, HA_TEXT(mssql.host)},
    {"MSSQL", "Port", T::Integer, S, 0, 65535, HA_INT(mssql.port)},
    {"MSSQL", "User", T::Text, S, kNoMin, kNoMax, HA_TEXT(mssql.user)},
    {"MSSQL", "Password", T::Text, S, kNoMin, kNoMax, HA_TEXT(mssql.password)},
    {"MSSQL", "UseWindows", T::Boolean, S, kNoMin, kNoMax, HA_INT(mssql.useWindows)},
    {"Mail", "Activate", T::Boolean, RWS, kNoMin, kNoMax, HA_INT(mail.activate)},
    {"Mail", "mailPort", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.port)},
    {"Mail", "SMTP", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.smtp)},
    {"Mail", "SendTo", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.sendTo)},
    {"Mail", "Username", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.username)},
    {"Mail", "Password", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.password)},
    {"Mail", "From", T::Text, RS, kNoMin, kNoMax, HA_TEXT(mail.from)},
    {"Mail", "Auth", T::Boolean, RS, kNoMin, kNoMax, HA_INT(mail.auth)},
    {"Statistic", "Legeng", T::Boolean, RW, kNoMin, kNoMax, HA_INT(legendBottom)},
    {"Statistic", "Decimals", T::Integer, RW, 0, 2, HA_INT(decimals)},
    {"Statistic", "StartDate", T::Integer, RW, 0, 3, HA_INT(startDate)},
    {"Statistic", "Eachmeasurement", T::Boolean, RW, kNoMin, kNoMax, HA_INT(eachMeasurement)},
    {"Statistic", "sepenwidth", T::Integer, RW, 1, 10, HA_INT(penWidth)},
    {"Statistic", "draw_chart", T::Boolean, RW, kNoMin, kNoMax, HA_INT(drawChart)},
    {"Statistic", "delete_unchecked", T::Boolean, RW, kNoMin, kNoMax, HA_INT(deleteUnchecked)},
    {"Form", "LwSensorsHeight", T::Integer, RW, 20, 20000, HA_INT(lwSensorsHeight)},
    {"Form", "PnelSensorswidth", T::Integer, RW, 20, 20000, HA_INT(panelSensorsWidth)},
    {"Form", "Width", T::OptionalInteger, RW, 100, 100000, HA_OPTIONAL(formWidth)},
    {"Form", "Height", T::OptionalInteger, RW, 100, 100000, HA_OPTIONAL(formHeight)},
    {"Form", "Left", T::OptionalInteger, RW, -100000, 100000, HA_OPTIONAL(formLeft)},
    {"Form", "Top", T::OptionalInteger, RW, -100000, 100000, HA_OPTIONAL(formTop)},
    {"Form", "State", T::Integer, RW, 0, 2, HA_INT(formState)},
    {"Web", "port", T::Text, RW, kNoMin, kNoMax, HA_TEXT(webPort)},
    {"Web", "project", T::Text, RW, kNoMin, kNoMax, HA_TEXT(webProject)},
    {"Web", "root", T::Text, RW, kNoMin, kNoMax, HA_TEXT(webRoot)},
    {"Web", "auto", T::Boolean, RW, kNoMin, kNoMax, HA_INT(webAuto)},
    {"Web", "authentication", T::Boolean, RW, kNoMin, kNoMax, HA_INT(webAuthentication)},
    {"Web", "pass", T::Text, RS, kNoMin, kNoMax, HA_TEXT(webPass)},
    {"Web", "guestpass", T::Text, RS, kNoMin, kNoMax, HA_TEXT(webGuestPass)},
    {"Sensor", "Delaytime", T::Integer, RS, 600, 5000, HA_INT(delaytimeMs)},
    {"Sensor", "Adapter", T::Text, RS, kNoMin, kNoMax, HA_TEXT(oneWireAdapter)},
    {"Sensor", "AdapterBaud", T::Integer, RS, 9600, 115200, HA_INT(oneWireBaud)},
    {"Update", "ProductPage", T::Text, R, kNoMin, kNoMax, HA_TEXT(updateProductPage)},
    {"Update", "Download", T::Text, R, kNoMin, kNoMax, HA_TEXT(updateDownload)},
    {"Update", "WhatsNew", T::Text, R, kNoMin, kNoMax, HA_TEXT(updateWhatsNew)},
};

#undef HA_INT
#undef HA_TEXT
#undef HA_OPTIONAL

} // namespace

bool SettingKey::isSecret() const
{
    const QLatin1StringView k(key);
    return k.compare(QLatin1StringView("Password"), Qt::CaseInsensitive) == 0 || k == QLatin1StringView("pass")
        || k == QLatin1StringView("guestpass");
}

QString SettingKey::storedText(const Settings& s) const
{
    switch (type) {
    case SettingType::Integer: return QString::number(getInt(s));
    case SettingType::Boolean: return getInt(s) ? QStringLiteral("1") : QStringLiteral("0");
    case SettingType::Text: return getText(s);
    case SettingType::OptionalInteger: {
        const std::optional<int> v = getOptional(s);
        return v ? QString::number(*v) : QString();
    }
    }
    return {};
}

std::span<const SettingKey> settingKeys()
{
    return kKeys;
}

const SettingKey* findSettingKey(const QString& section, const QString& key)
{
    for (const SettingKey& k : kKeys) {
        if (section.compare(QLatin1StringView(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1StringView(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

} // namespace ha
