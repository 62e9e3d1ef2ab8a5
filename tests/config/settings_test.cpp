#include "config/build_config.h"
#include "config/data_folders.h"
#include "config/date_time_text.h"
#include "config/settings_keys.h"
#include "config/settings_model.h"
#include "config/settings_store.h"
#include "config/skins.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

constexpr auto kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// Owner, group and others; the "user" bits repeat the owner's for our own files.
constexpr auto kPermissionBits = QFile::Permissions::fromInt(0x7077);

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DataFolders folders{dir.path()};
    SettingsStore store{folders.settingsIni(), dir.path()};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(folders.ensureFolders(&error)) << error.toStdString();
    }
    void writeIni(const QByteArray& text) { writeBytes(folders.settingsIni(), text); }
    QString iniText() const { return QString::fromUtf8(readBytes(folders.settingsIni())); }
};

TEST_F(SettingsFileTest, FreshProfileHasTheDocumentedDefaults)
{
    const SettingsStore::Loaded loaded = store.load();
    EXPECT_FALSE(loaded.fileExisted);
    EXPECT_TRUE(loaded.problems.isEmpty());
    const Settings& s = loaded.settings;
    EXPECT_EQ(s.mode, AppMode::Both);
    EXPECT_EQ(s.tempUnit, TempUnitSetting::Celsius);
    EXPECT_EQ(s.decimalCount(), 1);
    EXPECT_STREQ(skinAt(s.skin).shown, "Office2007");
    EXPECT_EQ(s.webPort, QStringLiteral("8080"));
    EXPECT_TRUE(s.webAuthentication);
    EXPECT_TRUE(s.first);
    EXPECT_EQ(s.clickMode, ClickModeSetting::OnOffOnClick);
    EXPECT_EQ(s.webRoot, dir.path() + QStringLiteral("/web/"));
    EXPECT_DOUBLE_EQ(s.changeThreshold(), 0.1);
    EXPECT_FALSE(s.formWidth.has_value());
}

// The settings table: every key with its default as stored and when it is
// read and written.
struct KeyRow {
    const char* section;
    const char* key;
    const char* stored; // the default as it would be written
    unsigned when;
};

constexpr unsigned R = ReadAtStart, W = WrittenAtClose, S = WrittenBySave;

const KeyRow kTable[] = {
    {"Meni", "Intervalsec", "5", R | W},
    {"Form2", "Auto", "0", R | W},
    {"Form2", "Minimizeonstartup", "0", R | W},
    {"Application", "Skin", "5", R | W},
    {"Application", "TempUnit", "0", R | W},
    {"Application", "Mode", "2", R | W},
    {"Application", "First", "1", R | W},
    {"Application", "sensor_status", "1", R | W},
    {"Application", "therm_type", "1", R | W},
    {"Application", "ClickMode", "0", R | W},
    {"Application", "Col1", "140", R | W},
    {"Application", "Col2", "100", R | W},
    {"Application", "Col3", "70", R | W},
    {"Application", "Col4", "50", R | W},
    {"Application", "Defaultskin", "0", R | W},
    {"Program", "Path", "", R | W},
    {"Database", "default", "2", R | W},
    {"Database", "startup", "0", R | W},
    {"Database", "mssqlwindows", "0", R | W},
    {"Database", "mssqltcp", "0", R | W},
    {"Database", "ChangesDeg", "0", R | W},
    {"Database", "ChangesDec", "1", R | W},
    {"Database", "ChangesDec2", "0", R | W},
    {"MySQL", "Host", "localhost", S},
    {"MySQL", "Port", "3306", S},
    {"MySQL", "User", "", S},
    {"MySQL", "Password", "", S},
    {"MySQL", "UseWindows", "0", S},
    {"MSSQL", "Host", "localhost", S},
    {"MSSQL", "Port", "1433", S},
    {"MSSQL", "User", "", S},
    {"MSSQL", "Password", "", S},
    {"MSSQL", "UseWindows", "0", S},
    {"Mail", "Activate", "0", R | W | S},
    {"Mail", "mailPort", "25", R | S},
    {"Mail", "SMTP", "smtp.", R | S},
    {"Mail", "SendTo", "", R | S},
    {"Mail", "Username", "", R | S},
    {"Mail", "Password", "", R | S},
    {"Mail", "From", "", R | S},
    {"Mail", "Auth", "0", R | S},
    {"Statistic", "Legeng", "1", R | W},
    {"Statistic", "Decimals", "0", R | W},
    {"Statistic", "StartDate", "1", R | W},
    {"Statistic", "Eachmeasurement", "0", R | W},
    {"Statistic", "sepenwidth", "1", R | W},
    {"Statistic", "draw_chart", "0", R | W},
    {"Statistic", "delete_unchecked", "0", R | W},
    {"Form", "LwSensorsHeight", "285", R | W},
    {"Form", "PnelSensorswidth", "315", R | W},
    {"Form", "Width", "", R | W},
    {"Form", "Height", "", R | W},
    {"Form", "Left", "", R | W},
    {"Form", "Top", "", R | W},
    {"Form", "State", "0", R | W},
    {"Web", "port", "8080", R | W},
    {"Web", "project", "Relay and sensor control", R | W},
    {"Web", "root", "<root>/web/", R | W},
    {"Web", "auto", "0", R | W},
    {"Web", "authentication", "1", R | W},
    {"Web", "pass", "", R | S},
    {"Web", "guestpass", "", R | S},
    {"Sensor", "Delaytime", "750", R | S},
    {"Sensor", "Adapter", "", R | S},       // this program's own: the serial 1-Wire adapter
    {"Sensor", "AdapterBaud", "9600", R | S},
    {"Update", "ProductPage", HA_UPDATE_PRODUCT_PAGE, R},
    {"Update", "Download", HA_UPDATE_DOWNLOAD, R},
    {"Update", "WhatsNew", HA_UPDATE_WHATS_NEW, R},
};

TEST(SettingKeys, TableMatchesTheDocumentedKeys)
{
    const Settings defaults = Settings::defaults(QStringLiteral("<root>"));
    const auto keys = settingKeys();
    ASSERT_EQ(keys.size(), std::size(kTable));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(kTable[i].key);
        EXPECT_STREQ(keys[i].section, kTable[i].section);
        EXPECT_STREQ(keys[i].key, kTable[i].key);
        EXPECT_EQ(keys[i].when, kTable[i].when);
        EXPECT_EQ(keys[i].storedText(defaults), QString::fromUtf8(kTable[i].stored));
    }
}

TEST(SettingKeys, CloseWritesExactlyTheWKeysInItsOrder)
{
    QSet<QString> closeKeys;
    for (const auto& [section, key] : closeKeyOrder())
        closeKeys.insert(section + u'/' + key);
    QSet<QString> wKeys;
    for (const SettingKey& k : settingKeys())
        if (k.when & WrittenAtClose)
            wKeys.insert(k.name());
    EXPECT_EQ(closeKeys, wKeys);
    const auto order = closeKeyOrder();
    EXPECT_EQ(order.first(), (QPair<QString, QString>{"Meni", "Intervalsec"}));
    EXPECT_EQ(order.last(), (QPair<QString, QString>{"Application", "Defaultskin"}));
}

struct BadValue {
    const char* section;
    const char* key;
    const char* written;
    const char* expected; // as stored after reading
    bool logged;
};

class SettingsBadValueTest : public SettingsFileTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(SettingsBadValueTest, FallsBackToTheDefaultAndLogsOnce)
{
    const BadValue& c = GetParam();
    writeIni(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.written + "\r\n");
    const SettingsStore::Loaded loaded = store.load();
    const SettingKey* k = findSettingKey(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->storedText(loaded.settings), QString::fromLatin1(c.expected));
    if (c.logged) {
        ASSERT_EQ(loaded.problems.size(), 1);
        EXPECT_TRUE(loaded.problems[0].startsWith(QStringLiteral(": Settings error(") + k->name()))
            << loaded.problems[0].toStdString();
    } else {
        EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsBadValueTest,
    ::testing::Values(BadValue{"Meni", "Intervalsec", "abc", "5", true}, BadValue{"Meni", "Intervalsec", "", "5", true},
                      BadValue{"Meni", "Intervalsec", "0", "5", true}, BadValue{"Meni", "Intervalsec", "1", "1", false},
                      BadValue{"Meni", "Intervalsec", "86400", "86400", false},
                      BadValue{"Meni", "Intervalsec", "86401", "5", true},
                      BadValue{"Form2", "Auto", "2", "1", false}, BadValue{"Form2", "Auto", "-1", "1", false},
                      BadValue{"Form2", "Auto", "0", "0", false}, BadValue{"Form2", "Auto", "yes", "0", true},
                      BadValue{"Application", "Skin", "13", "13", false},
                      BadValue{"Application", "Skin", "14", "5", true}, BadValue{"Application", "Skin", "-1", "5", true},
                      BadValue{"Application", "Mode", "3", "2", true},
                      BadValue{"Application", "TempUnit", "2", "0", true},
                      BadValue{"Application", "ClickMode", "1", "1", false},
                      BadValue{"Application", "ClickMode", "7", "0", true},
                      BadValue{"Application", "Col2", "0", "100", true},
                      BadValue{"Application", "Col2", "250", "250", false},
                      BadValue{"Statistic", "Decimals", "3", "0", true},
                      BadValue{"Statistic", "StartDate", "4", "1", true},
                      BadValue{"Statistic", "sepenwidth", "0", "1", true},
                      BadValue{"Statistic", "sepenwidth", "10", "10", false},
                      BadValue{"Statistic", "sepenwidth", "11", "1", true},
                      BadValue{"Sensor", "Delaytime", "599", "750", true},
                      BadValue{"Sensor", "Delaytime", "600", "600", false},
                      BadValue{"Sensor", "Delaytime", "5000", "5000", false},
                      BadValue{"Sensor", "Delaytime", "5001", "750", true},
                      BadValue{"Database", "ChangesDeg", "6", "0", true},
                      BadValue{"Form", "State", "2", "2", false}, BadValue{"Form", "State", "9", "0", true},
                      BadValue{"Form", "Left", "-40", "-40", false}, BadValue{"Form", "Width", "", "", false},
                      BadValue{"Form", "Width", "wide", "", true},
                      BadValue{"Mail", "mailPort", "not a port", "not a port", false}));

TEST_F(SettingsFileTest, CloseWritesTheWKeysAndKeepsTheSavedOnes)
{
    writeIni("[Mail]\r\nPassword=kept\r\nmailPort=587\r\n[Web]\r\npass=adminpass\r\nguestpass=guestpass\r\n");
    Settings s = store.load().settings;
    s.intervalSec = 30;
    s.autoStart = true;
    s.skin = 7;
    s.mode = AppMode::SensorsOnly;
    s.first = false;
    s.colWidths = {150, 90, 80, 60};
    s.clickMode = ClickModeSetting::DragRelays;
    s.programPath = QStringLiteral("/tmp/a program.prg");
    s.database = DatabaseBackend::MySQL;
    s.decimals = 2;
    s.formWidth = 1000;
    s.formLeft = -20;
    s.formState = WindowStateSetting::Maximized;
    s.webProject = QStringLiteral("Kuća");
    s.mail.activate = true;
    s.mail.password = QStringLiteral("changed but not saved"); // written by "Save" only
    s.delaytimeMs = 900;                                      // likewise
    ASSERT_TRUE(store.saveAtClose(s));

    Settings back = store.load().settings;
    EXPECT_EQ(back.mail.password, QStringLiteral("kept"));
    EXPECT_EQ(back.delaytimeMs, 750);
    back.mail.password = s.mail.password;
    back.delaytimeMs = s.delaytimeMs;
    EXPECT_TRUE(back == s);
    EXPECT_FALSE(back.formHeight.has_value()); // an unset bound is not written
    EXPECT_TRUE(iniText().contains(QStringLiteral("First=0\r\n")));
}

TEST_F(SettingsFileTest, MailSaveWritesItsKeysInOrder)
{
    MailSettings mail;
    mail.port = QStringLiteral("587");
    mail.smtp = QStringLiteral("smtp.example.org");
    mail.sendTo = QStringLiteral("a@example.org, b@example.org");
    mail.username = QStringLiteral("me");
    mail.password = QStringLiteral("p=ss;word");
    mail.from = QStringLiteral("Home <home@example.org>");
    mail.auth = true;
    mail.activate = true;
    ASSERT_TRUE(store.saveMail(mail));
    const QString text = iniText();
    const QStringList order{"mailPort=587", "SMTP=smtp.example.org", "SendTo=a@example.org, b@example.org",
                            "Username=me", "Password=p=ss;word", "From=Home <home@example.org>", "Auth=1",
                            "Activate=1"};
    qsizetype at = text.indexOf(QStringLiteral("[Mail]"));
    ASSERT_GE(at, 0);
    for (const QString& line : order) {
        const qsizetype next = text.indexOf(line + QStringLiteral("\r\n"), at);
        EXPECT_GT(next, at) << line.toStdString();
        at = next;
    }
    EXPECT_TRUE(store.load().settings.mail == mail);
}

TEST_F(SettingsFileTest, ServerPasswordAndDelaySavesReadBack)
{
    DatabaseServerSettings server{QStringLiteral("db.local"), 3307, QStringLiteral("ha"), QStringLiteral("pw"), false};
    ASSERT_TRUE(store.saveServer(DatabaseBackend::MySQL, server));
    EXPECT_FALSE(store.saveServer(DatabaseBackend::Local, server));
    ASSERT_TRUE(store.saveWebPassword(true, QStringLiteral("guest-secret")));
    ASSERT_TRUE(store.saveDelaytime(1200));
    ASSERT_TRUE(store.saveOneWireAdapter(QStringLiteral("/dev/serial/by-id/usb-FTDI_X-if00-port0"), 115200));
    ASSERT_TRUE(store.saveSensorColors({{"0", "clRed"}, {"1", "$0000FF00"}}));
    const Settings s = store.load().settings;
    EXPECT_EQ(s.oneWireAdapter, QStringLiteral("/dev/serial/by-id/usb-FTDI_X-if00-port0"));
    EXPECT_EQ(s.oneWireBaud, 115200);
    EXPECT_TRUE(s.mysql == server);
    EXPECT_EQ(s.webGuestPass, QStringLiteral("guest-secret"));
    EXPECT_EQ(s.delaytimeMs, 1200);
    EXPECT_EQ(s.sensorColors.size(), 2);
}

TEST_F(SettingsFileTest, SensorColoursKeepFileOrder)
{
    writeIni("[Sensor_colors]\r\n1=clBlue\r\n0=clRed\r\n10=clLime\r\n2=clGreen\r\n");
    const Settings s = store.load().settings;
    ASSERT_EQ(s.sensorColors.size(), 4);
    EXPECT_EQ(s.sensorColors[0], (QPair<QString, QString>{"1", "clBlue"}));
    EXPECT_EQ(s.sensorColors[2], (QPair<QString, QString>{"10", "clLime"}));
}

TEST_F(SettingsFileTest, FirstRunGetsPrivateRandomWebPasswords)
{
    const SettingsStore::Loaded first = store.load();
    EXPECT_TRUE(first.generatedWebPasswords);
    EXPECT_GE(first.settings.webPass.size(), 12);
    EXPECT_NE(first.settings.webPass, first.settings.webGuestPass);
    EXPECT_NE(first.settings.webPass, QStringLiteral("qorvtelbu"));
    EXPECT_EQ(QFileInfo(folders.settingsIni()).permissions() & kPermissionBits, kOwnerOnlyFile);
    // Kept from then on.
    const SettingsStore::Loaded second = store.load();
    EXPECT_FALSE(second.generatedWebPasswords);
    EXPECT_EQ(second.settings.webPass, first.settings.webPass);
    // The first run still opens the settings window.
    EXPECT_TRUE(second.settings.first);
}

TEST_F(SettingsFileTest, SettingsFileAndDataFolderArePrivate)
{
    // A file and folder left readable by an older install are closed.
    QFile::setPermissions(folders.data(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    writeIni("[Mail]\r\nPassword=secret\r\n");
    QFile::setPermissions(folders.settingsIni(), kOwnerOnlyFile | QFile::ReadGroup | QFile::ReadOther);
    QString error;
    ASSERT_TRUE(folders.createStartFolders(&error));
    EXPECT_EQ(QFileInfo(folders.data()).permissions() & kPermissionBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    store.load();
    EXPECT_EQ(QFileInfo(folders.settingsIni()).permissions() & kPermissionBits, kOwnerOnlyFile);
    ASSERT_TRUE(store.saveAtClose(Settings::defaults(dir.path())));
    EXPECT_EQ(QFileInfo(folders.settingsIni()).permissions() & kPermissionBits, kOwnerOnlyFile);
}

TEST(DataFoldersLayout, StartCreatesLogDataImagesDbButNotTheWebFolders)
{
    QTemporaryDir dir;
    DataFolders folders(dir.path() + QStringLiteral("/a/b"));
    QString error;
    ASSERT_TRUE(folders.createLogFolder(&error));
    ASSERT_TRUE(folders.createStartFolders(&error));
    for (const QString& d : {folders.log(), folders.data(), folders.images(), folders.db()})
        EXPECT_TRUE(QFileInfo(d).isDir()) << d.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.web()));
    ASSERT_TRUE(folders.createWebTmp(&error));
    EXPECT_TRUE(QFileInfo(folders.webTmp()).isDir());
}

TEST(DataFoldersLayout, AFolderThatCannotBeMadeIsReported)
{
    QTemporaryDir dir;
    writeBytes(dir.path() + QStringLiteral("/file"), "x");
    DataFolders folders(dir.path() + QStringLiteral("/file"));
    QString error;
    EXPECT_FALSE(folders.createLogFolder(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("/file/Log")));
}

TEST(SettingsModelSnapshot, ReadersNeverSeeAHalfChangedCopy)
{
    SettingsModel model(Settings::defaults(QStringLiteral("/r")));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::shared_ptr<const Settings> s = model.snapshot();
            if (s->webPort != QString::number(s->intervalSec + 8075))
                ++torn;
            ++reads;
        }
    });
    for (int i = 5; i < 3000; ++i)
        model.update([i](Settings& s) {
            s.intervalSec = i;
            s.webPort = QString::number(i + 8075);
        });
    while (reads.load() < 100)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(model.snapshot()->intervalSec, 2999);
}

TEST(SettingsModelSnapshot, ChangedOnlyWhenSomethingDiffers)
{
    SettingsModel model;
    int changes = 0;
    int previousInterval = 0;
    QObject::connect(&model, &SettingsModel::changed, [&](const Settings& previous) {
        ++changes;
        previousInterval = previous.intervalSec;
    });
    model.update([](Settings& s) { s.intervalSec = 5; });
    EXPECT_EQ(changes, 0);
    model.update([](Settings& s) { s.intervalSec = 9; });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(previousInterval, 5);
    EXPECT_EQ(model.current().intervalSec, 9);
}

TEST(Skins, FourteenNamedLooksWithOffice2007AsDefault)
{
    ASSERT_EQ(skinTable().size(), 14u);
    EXPECT_STREQ(skinTable()[0].shown, "AlterMetro");
    EXPECT_STREQ(skinTable()[13].skin, "WEB2 (internal)");
    EXPECT_STREQ(skinAt(5).skin, "Office2007 Blue (internal)");
    EXPECT_STREQ(skinAt(14).shown, "Office2007");
    EXPECT_STREQ(skinAt(-1).shown, "Office2007");
}

TEST(DateTimeText, ShortDateAndTwentyFourHourTime)
{
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 3));
    const QString text = DateTimeToStr(when);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" 09:05:03"))) << text.toStdString();
    EXPECT_EQ(text, DateToStr(when.date()) + QStringLiteral(" 09:05:03"));
    EXPECT_FALSE(DateToStr(when.date()).isEmpty());
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))) << text.toStdString();
}

} // namespace
