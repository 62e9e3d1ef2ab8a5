// Saving writes only what this object changed into the file as it is now, so
// what another program (or another object) wrote meanwhile survives; and files
// of every shape Windows reads are read and kept.

#include "config/ini_file.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using ha::IniFile;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

class IniMergeTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    IniFile loaded(const QString& path) const
    {
        IniFile ini(path);
        EXPECT_TRUE(ini.load().ok);
        return ini;
    }

    QTemporaryDir dir_;
};

TEST_F(IniMergeTest, ChangesMadeByOthersMeanwhileSurvive)
{
    const QString path = file("settings.ini");
    writeBytes(path, "[Application]\r\nMode=2\r\nSkin=5\r\n");
    IniFile mine = loaded(path);

    IniFile other = loaded(path); // a "Save" button writes at once
    ASSERT_TRUE(other.writeStringThrough("Mail", "SMTP", "smtp.example.org"));
    ASSERT_TRUE(other.writeStringThrough("Application", "Skin", "9"));

    ASSERT_TRUE(mine.writeString("Application", "Mode", "0")); // written at close
    ASSERT_TRUE(mine.save());

    IniFile disk = loaded(path);
    EXPECT_EQ(disk.readString("Mail", "SMTP"), "smtp.example.org");
    EXPECT_EQ(disk.readString("Application", "Skin"), "9");
    EXPECT_EQ(disk.readString("Application", "Mode"), "0");
    // After saving, the object holds what the file holds.
    EXPECT_EQ(mine.readString("Mail", "SMTP"), "smtp.example.org");
    EXPECT_EQ(mine.readString("Application", "Skin"), "9");
    EXPECT_FALSE(mine.hasUnsavedChanges());
}

TEST_F(IniMergeTest, SectionWritesReplaceTheSectionAsItIsOnDisk)
{
    const QString path = file("a.prg");
    writeBytes(path, "[1]\r\n0=a\r\n[2]\r\n0=b\r\n[3]\r\n0=c\r\n");
    IniFile mine = loaded(path);
    writeBytes(path, "[1]\r\n0=a\r\n1=outside\r\n[2]\r\n0=b\r\n[3]\r\n0=c\r\n[4]\r\n0=d\r\n");

    ASSERT_TRUE(mine.writeSection("2", {{"0", "B"}}));
    mine.eraseSection("1"); // erases what the file holds now, keys added outside included
    ASSERT_TRUE(mine.save());
    EXPECT_EQ(readBytes(path), QByteArray("[2]\r\n0=B\r\n\r\n[3]\r\n0=c\r\n\r\n[4]\r\n0=d\r\n\r\n"));
}

TEST_F(IniMergeTest, SaveWithoutChangesLeavesTheFileAlone)
{
    const QString path = file("devices.ini");
    const QByteArray handWritten = "; boards\n[A]\nk = 1 \n";
    writeBytes(path, handWritten);
    IniFile ini = loaded(path);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(path), handWritten);
}

TEST_F(IniMergeTest, AFileDeletedMeanwhileGetsJustTheChanges)
{
    const QString path = file("restarter.ini");
    writeBytes(path, "[Old]\r\nk=1\r\n");
    IniFile ini = loaded(path);
    QFile::remove(path);
    ASSERT_TRUE(ini.writeStringThrough("Restart", "Count", "1"));
    EXPECT_EQ(readBytes(path), QByteArray("[Restart]\r\nCount=1\r\n\r\n"));
}

TEST_F(IniMergeTest, WholeFileWriteReplacesWhatTheFileHolds)
{
    const QString path = file("new.prg");
    writeBytes(path, "[5]\r\n0=0\r\n");
    IniFile empty(path);
    ASSERT_TRUE(empty.saveWholeFile());
    EXPECT_EQ(readBytes(path), QByteArray());
}

TEST_F(IniMergeTest, FailedThroughWriteKeepsNothingPending)
{
    const QString path = file("a.ini");
    writeBytes(path, "[a]\r\nk=1\r\n");
    IniFile ini = loaded(path);
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file was: no write can succeed
    EXPECT_FALSE(ini.writeStringThrough("a", "k", "2").ok);
    EXPECT_EQ(ini.readString("a", "k"), "1");
    EXPECT_FALSE(ini.hasUnsavedChanges());
}

// A file with CR line ends (old Macintosh editors) read as one long line:
// "no conditions", and the next write threw every section away.
TEST_F(IniMergeTest, CrLineEndsAreReadAndKeptThroughAWrite)
{
    const QString path = file("cr.prg");
    writeBytes(path, "[1]\r0=1\r39=Lamp\r[2]\r0=2\r39=Fan\r");
    IniFile ini = loaded(path);
    EXPECT_EQ(ini.readSections(), QStringList({"1", "2"}));
    EXPECT_EQ(ini.readString("2", "39"), "Fan");
    ASSERT_TRUE(ini.writeStringThrough("3", "39", "Pump"));
    IniFile again = loaded(path);
    EXPECT_EQ(again.readSections(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(again.readString("1", "39"), "Lamp");
}

TEST_F(IniMergeTest, RepeatedSectionsAreKeptAsTheyAre)
{
    const QString path = file("devices.ini");
    writeBytes(path, "[A]\r\nk=1\r\n[B]\r\nx=1\r\n[a]\r\nk=2\r\nj=3\r\n");
    IniFile ini = loaded(path);
    EXPECT_EQ(ini.readSections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.readSectionValues("A"), ha::IniKeyValues({{"k", "1"}}));
    EXPECT_EQ(ini.parseReport().duplicateSections, 1);

    ASSERT_TRUE(ini.writeStringThrough("B", "x", "2"));
    ASSERT_TRUE(ini.writeStringThrough("A", "k", "5"));
    EXPECT_EQ(readBytes(path),
              QByteArray("[A]\r\nk=5\r\n\r\n[B]\r\nx=2\r\n\r\n[a]\r\nk=2\r\nj=3\r\n\r\n"));

    ASSERT_TRUE(ini.eraseSectionThrough("a")); // erasing a section erases every copy
    EXPECT_EQ(readBytes(path), QByteArray("[B]\r\nx=2\r\n\r\n"));
}

TEST_F(IniMergeTest, LinesWithoutEqualsSignAreIgnoredAndKept)
{
    const QString path = file("settings.ini");
    writeBytes(path, "stray text\r\n[Web]\r\nport=8080\r\nnotes about the port\r\n");
    IniFile ini = loaded(path);
    EXPECT_EQ(ini.readSection("Web"), QStringList({"port"}));
    EXPECT_EQ(ini.parseReport().malformedLines, 2);
    ASSERT_TRUE(ini.writeStringThrough("Web", "port", "8081"));
    EXPECT_EQ(readBytes(path), QByteArray("stray text\r\n\r\n[Web]\r\nport=8081\r\nnotes about the port\r\n\r\n"));
}

TEST_F(IniMergeTest, FortyThousandSectionsReadWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += "[S" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    bytes += "[s17]\r\nk=repeated\r\n";
    IniFile ini;
    ini.parse(bytes);
    const QStringList sections = ini.readSections();
    ASSERT_EQ(sections.size(), 40000);
    EXPECT_EQ(sections.back(), "S39999");
    EXPECT_EQ(ini.readInteger("s39999", "K", -1), 39999);
    EXPECT_EQ(ini.readString("S17", "k"), "17");
    ini.eraseSection("S5");
    EXPECT_FALSE(ini.sectionExists("s5"));
    EXPECT_EQ(ini.readInteger("S6", "k", -1), 6);
    EXPECT_EQ(ini.readInteger("S39999", "k", -1), 39999);
}

TEST_F(IniMergeTest, OversizedFileIsRefusedWithAClearMessage)
{
    const QString path = file("settings.ini");
    QByteArray huge = "[a]\r\nk=1\r\n";
    huge += QByteArray(IniFile::kMaxFileBytes, ';');
    writeBytes(path, huge);

    IniFile ini(path);
    const ha::IniStatus st = ini.load();
    EXPECT_FALSE(st.ok);
    EXPECT_TRUE(st.error.contains(path)) << st.error.toStdString();
    EXPECT_TRUE(st.error.contains("larger than 16 MB")) << st.error.toStdString();
    EXPECT_TRUE(ini.isEmpty());
    EXPECT_FALSE(ini.writeStringThrough("a", "k", "2").ok);
    EXPECT_EQ(QFileInfo(path).size(), huge.size());
}

} // namespace
