// What only the system calls show: the folder is synced after the new file is
// in place, and a file that exists but cannot be read is never written over.

#include "config/ini_file.h"
#include "config/settings_store.h"

#include "support/file_bytes.h"
#include "support/syscall_faults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using ha::IniFile;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

TEST(IniFileSync, FolderIsSyncedAfterTheNewFileIsInPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("devices.ini");
    writeBytes(path, "[A9000001]\r\nFirstRelay=1\r\n");

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeString("A9000001", "LastRelay", "8"));
    ha::testing::FolderSyncRecorder recorder(path);
    ASSERT_TRUE(ini.save());

    const QByteArray written = readBytes(path);
    ASSERT_TRUE(written.contains("LastRelay=8"));
    bool syncedAfterRename = false;
    for (const auto& sync : recorder.syncs())
        if (QDir(sync.folder) == QDir(dir.path()) && sync.watchedBytes == written)
            syncedAfterRename = true;
    EXPECT_TRUE(syncedAfterRename) << "folder syncs seen: " << recorder.syncs().size();
}

TEST(IniFileSync, WholeFileWritesSyncTheFolderToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.prg");
    IniFile ini(path);
    ha::testing::FolderSyncRecorder recorder(path);
    ASSERT_TRUE(ini.saveWholeFile());
    ASSERT_FALSE(recorder.syncs().isEmpty());
    EXPECT_EQ(QDir(recorder.syncs().back().folder), QDir(dir.path()));
}

// settings.ini that cannot be read at close: writing one key must not replace
// everything else it holds.
TEST(IniFileUnreadable, AFileThatFailedToLoadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray settings = "[Application]\r\nMode=1\r\nSkin=7\r\n\r\n[Program]\r\nPath=/old.prg\r\n";
    writeBytes(path, settings);

    IniFile ini(path);
    {
        ha::testing::FailReadsOf unreadable(path);
        const ha::IniStatus load = ini.load();
        EXPECT_FALSE(load.ok);
        EXPECT_TRUE(load.error.contains("Permission denied")) << load.error.toStdString();

        const ha::IniStatus through = ini.writeStringThrough("Program", "Path", "/new.prg");
        EXPECT_FALSE(through.ok);
        EXPECT_TRUE(through.error.contains("settings.ini")) << through.error.toStdString();
    }
    EXPECT_EQ(readBytes(path), settings);
    // Readable again: the change goes into what the file holds.
    ASSERT_TRUE(ini.writeStringThrough("Program", "Path", "/new.prg"));
    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.readString("Program", "Path"), "/new.prg");
    EXPECT_EQ(again.readInteger("Application", "Skin", 0), 7);
}

TEST(IniFileUnreadable, WholeFileWriteIsRefusedAfterAFailedLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    const QByteArray program = "[1]\r\n0=0\r\n";
    writeBytes(path, program);
    IniFile ini(path);
    {
        ha::testing::FailReadsOf unreadable(path);
        ASSERT_FALSE(ini.load().ok);
    }
    const ha::IniStatus st = ini.saveWholeFile();
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(readBytes(path), program);

    ini.setPath(dir.filePath("b.prg")); // another file: nothing of it was lost
    EXPECT_TRUE(ini.saveWholeFile().ok);
}

// settings.ini unreadable at start-up: the run holds defaults, and the close
// must not write them over the user's settings once the file reads again.
TEST(SettingsUnreadable, ASettingsFileThatFailedToLoadIsNotWrittenAtClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray settings = "[Application]\r\nMode=1\r\nSkin=7\r\n\r\n[Program]\r\nPath=/old.prg\r\n"
                                "\r\n[Web]\r\npass=a\r\nguestpass=b\r\n";
    writeBytes(path, settings);
    ha::SettingsStore store(path, dir.path());
    ha::Settings loaded;
    {
        ha::testing::FailReadsOf unreadable(path);
        const ha::SettingsStore::Loaded result = store.load();
        EXPECT_TRUE(result.error.contains("Permission denied")) << result.error.toStdString();
        loaded = result.settings;
        // Unreadable at close as well.
        EXPECT_FALSE(store.saveAtClose(loaded).ok);
    }
    EXPECT_EQ(readBytes(path), settings);
    // Readable again at close: still the defaults of this run, not written.
    loaded.programPath = dir.filePath("new.prg");
    const ha::IniStatus st = store.saveAtClose(loaded);
    EXPECT_FALSE(st.ok);
    EXPECT_TRUE(st.error.contains("not written")) << st.error.toStdString();
    EXPECT_EQ(readBytes(path), settings);

    // The next run reads the file and writes it at close as usual.
    ha::Settings next = store.load().settings;
    EXPECT_EQ(next.skin, 7);
    next.skin = 3;
    ASSERT_TRUE(store.saveAtClose(next));
    ha::IniFile back(path);
    ASSERT_TRUE(back.load());
    EXPECT_EQ(back.readInteger("Application", "Skin", 0), 3);
    EXPECT_EQ(back.readString("Program", "Path"), "/old.prg");
}

} // namespace
