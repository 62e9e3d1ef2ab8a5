#include "config/settings_store.h"

#include "config/data_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace ha {

SettingsStore::SettingsStore(QString path, QString dataRoot) : path_(std::move(path)), dataRoot_(std::move(dataRoot)) {}

template <typename Write>
IniStatus SettingsStore::update(Write write)
{
    // A new file is made private before anything is written into it.
    if (!QFileInfo::exists(path_)) {
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return IniStatus::failure(QStringLiteral("Cannot create %1: %2").arg(path_, f.errorString()));
        f.close();
    }
    if (!DataFolders::restrictToOwner(path_))
        return IniStatus::failure(QStringLiteral("Cannot restrict %1 to its owner").arg(path_));
    IniFile ini(path_);
    if (IniStatus st = ini.load(); !st)
        return st;
    if (IniStatus st = write(ini); !st)
        return st;
    if (IniStatus st = ini.save(); !st)
        return st;
    DataFolders::restrictToOwner(path_);
    return IniStatus::success();
}

SettingsStore::Loaded SettingsStore::load()
{
    Loaded result;
    IniFile ini(path_);
    result.fileExisted = QFileInfo::exists(path_);
    if (IniStatus st = ini.load(); !st)
        result.error = st.error;
    static_cast<SettingsReadResult&>(result) = readSettings(ini, dataRoot_);
    if (result.fileExisted)
        DataFolders::restrictToOwner(path_);

    Settings& s = result.settings;
    if (result.error.isEmpty() && (s.webPass.isEmpty() || s.webGuestPass.isEmpty())) {
        if (s.webPass.isEmpty())
            s.webPass = randomPassword();
        if (s.webGuestPass.isEmpty())
            s.webGuestPass = randomPassword();
        const IniStatus st = update([&](IniFile& f) {
            if (IniStatus a = writeWebPassword(f, false, s.webPass); !a)
                return a;
            return writeWebPassword(f, true, s.webGuestPass);
        });
        if (st)
            result.generatedWebPasswords = true;
        else
            result.error = st.error;
    }
    return result;
}

IniStatus SettingsStore::saveAtClose(const Settings& s)
{
    return update([&](IniFile& ini) { return writeCloseKeys(ini, s); });
}

IniStatus SettingsStore::saveMail(const MailSettings& mail)
{
    return update([&](IniFile& ini) { return writeMailKeys(ini, mail); });
}

IniStatus SettingsStore::saveServer(DatabaseBackend backend, const DatabaseServerSettings& server)
{
    return update([&](IniFile& ini) { return writeServerKeys(ini, backend, server); });
}

IniStatus SettingsStore::saveWebPassword(bool guest, const QString& password)
{
    return update([&](IniFile& ini) { return writeWebPassword(ini, guest, password); });
}

IniStatus SettingsStore::saveDelaytime(int ms)
{
    return update([&](IniFile& ini) { return writeDelaytime(ini, ms); });
}

IniStatus SettingsStore::saveOneWireAdapter(const QString& devicePath, int baud)
{
    return update([&](IniFile& ini) { return writeOneWireAdapter(ini, devicePath, baud); });
}

IniStatus SettingsStore::saveSensorColors(const QList<QPair<QString, QString>>& colors)
{
    return update([&](IniFile& ini) { return writeSensorColors(ini, colors); });
}

QString SettingsStore::randomPassword(int length)
{
    // No look-alike characters (0/O, 1/l/I), so it can be read off the screen.
    static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int kSize = sizeof(kAlphabet) - 1;
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kSize)]));
    return out;
}

} // namespace ha
