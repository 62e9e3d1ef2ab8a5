#include "config/ini_file.h"

#include "support/file_bytes.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using ha::IniEncoding;
using ha::IniFile;

using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

struct ReadCase {
    const char* label;
    QByteArray file;
    const char* section;
    const char* key;
    QString expected; // "<default>" when the default must come back
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label;
}

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsValueAsWindowsWould)
{
    const ReadCase& c = GetParam();
    IniFile ini;
    ini.parse(c.file);
    EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("<default>")), c.expected) << c.label;
}

const QString kDegree = QString::fromUtf8("21.5\xC2\xB0" "C");

INSTANTIATE_TEST_SUITE_P(
    Semantics, IniReadTest,
    ::testing::Values(
        ReadCase{"section name ignores case", "[Program]\r\nPath=a.prg\r\n", "PROGRAM", "Path", "a.prg"},
        ReadCase{"key name ignores case", "[Program]\r\nPath=a.prg\r\n", "Program", "pATH", "a.prg"},
        ReadCase{"commas stay in the value", "[5]\r\n40=Turn ON Relay5 (Lamp), Reset timer\r\n", "5", "40",
                 "Turn ON Relay5 (Lamp), Reset timer"},
        ReadCase{"trailing blank dropped", "[5]\r\n40=Weekly timer: Monday, \r\n", "5", "40", "Weekly timer: Monday,"},
        ReadCase{"leading blanks and tabs dropped", "[5]\r\n40= \t x\r\n", "5", "40", "x"},
        ReadCase{"blanks inside kept", "[5]\r\n40=  a  b  \r\n", "5", "40", "a  b"},
        ReadCase{"double quotes dropped", "[Mail]\r\nSendTo=\"a@b.c, d@e.f\"\r\n", "Mail", "SendTo", "a@b.c, d@e.f"},
        ReadCase{"single quotes dropped", "[a]\r\nk='x'\r\n", "a", "k", "x"},
        ReadCase{"blanks inside quotes kept", "[a]\r\nk=  \" x \"  \r\n", "a", "k", " x "},
        ReadCase{"only one pair of quotes dropped", "[a]\r\nk=\"\"x\"\"\r\n", "a", "k", "\"x\""},
        ReadCase{"unmatched quotes kept", "[a]\r\nk=\"x'\r\n", "a", "k", "\"x'"},
        ReadCase{"a lone quote kept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
        ReadCase{"quoted empty value", "[a]\r\nk=\"\"\r\n", "a", "k", ""},
        ReadCase{"no-break space is text", "[a]\r\nk=x\xC2\xA0\r\n", "a", "k", QString::fromUtf8("x\xC2\xA0")},
        ReadCase{"blanks around the key ignored", "[5]\r\n  39  =name\r\n", "5", "39", "name"},
        ReadCase{"second equals sign belongs to the value", "[a]\r\nk=x=y\r\n", "a", "k", "x=y"},
        ReadCase{"empty value is not the default", "[5]\r\n26=\r\n", "5", "26", ""},
        ReadCase{"missing key gives the default", "[5]\r\n0=0\r\n", "5", "1", "<default>"},
        ReadCase{"missing section gives the default", "[5]\r\n0=0\r\n", "6", "0", "<default>"},
        ReadCase{"LF line ends", "[a]\nk=v\nj=w\n", "a", "j", "w"},
        ReadCase{"CR line ends", "[a]\rk=v\rj=w\r[b]\rk=x\r", "b", "k", "x"},
        ReadCase{"CR line ends, value before the next key", "[a]\rk=v\rj=w\r", "a", "k", "v"},
        ReadCase{"mixed line ends", "[a]\r\nk=v\nj=w\rl=z\n\r\r\n[b]\rm=1", "a", "l", "z"},
        ReadCase{"no break after the last line", "[a]\r\nk=v", "a", "k", "v"},
        ReadCase{"UTF-8 degree sign", "[a]\r\nt=21.5\xC2\xB0" "C\r\n", "a", "t", kDegree},
        ReadCase{"Windows-1252 degree sign", "[a]\r\nt=21.5\xB0" "C\r\n", "a", "t", kDegree},
        ReadCase{"Windows-1252 euro sign", "[a]\r\nt=\x80\r\n", "a", "t", QString(QChar(0x20AC))},
        ReadCase{"UTF-8 byte order mark skipped", "\xEF\xBB\xBF[a]\r\nk=v\r\n", "a", "k", "v"},
        ReadCase{"first of two equal keys wins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
        ReadCase{"first of two equal sections is read", "[a]\r\nk=1\r\n[b]\r\n[A]\r\nk=3\r\nj=2\r\n", "a", "k", "1"},
        ReadCase{"keys of a repeated section are not read", "[a]\r\nk=1\r\n[b]\r\n[A]\r\nj=2\r\n", "a", "j",
                 "<default>"},
        ReadCase{"line without equals sign ignored", "[a]\r\nnot a key\r\nk=1\r\n", "a", "k", "1"},
        ReadCase{"line without equals sign is no key", "[a]\r\nnot a key\r\n", "a", "not a key", "<default>"},
        ReadCase{"comment is no key", "[a]\r\n;k=1\r\n", "a", ";k", "<default>"},
        ReadCase{"text after the closing bracket ignored", "[a] old\r\nk=1\r\n", "a", "k", "1"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IniFile, ReportsTheEncodingItDecoded)
{
    IniFile utf8;
    utf8.parse("[a]\r\nt=\xC2\xB0\r\n");
    EXPECT_EQ(utf8.parseReport().encoding, IniEncoding::Utf8);
    IniFile ansi;
    ansi.parse("[a]\r\nt=\xB0\r\n");
    EXPECT_EQ(ansi.parseReport().encoding, IniEncoding::Windows1252);
}

TEST(IniFile, ReadIntegerAndBoolFollowWindowsReaders)
{
    IniFile ini;
    ini.parse("[d]\r\nn=42\r\nneg=-7\r\nhex=0x1F\r\nbad=4x\r\nempty=\r\none=1\r\nzero=0\r\ntwo=2\r\nword=yes\r\n");
    EXPECT_EQ(ini.readInteger("d", "n", 0), 42);
    EXPECT_EQ(ini.readInteger("d", "neg", 0), -7);
    EXPECT_EQ(ini.readInteger("d", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("d", "bad", 3), 3);
    EXPECT_EQ(ini.readInteger("d", "empty", 3), 3);
    EXPECT_EQ(ini.readInteger("d", "missing", 8), 8);
    EXPECT_TRUE(ini.readBool("d", "one", false));
    EXPECT_FALSE(ini.readBool("d", "zero", true));
    EXPECT_TRUE(ini.readBool("d", "two", false));
    EXPECT_TRUE(ini.readBool("d", "word", true));
    EXPECT_FALSE(ini.readBool("d", "word", false));
    EXPECT_FALSE(ini.readBool("d", "missing", false));
}

TEST(IniFile, KeepsOrderAndWritesCrlf)
{
    IniFile ini;
    ini.parse("[Zeta]\nb=2\na=1\n[Alpha]\nk=v\n");
    ASSERT_TRUE(ini.writeString("alpha", "NEW", QString::fromUtf8("20\xC2\xB0" "C, ok")));
    ASSERT_TRUE(ini.writeString("ZETA", "B", "two"));
    ASSERT_TRUE(ini.writeInteger("Middle", "n", -3));
    ASSERT_TRUE(ini.writeBool("Middle", "flag", true));

    EXPECT_EQ(ini.readSections(), QStringList({"Zeta", "Alpha", "Middle"}));
    EXPECT_EQ(ini.readSection("zeta"), QStringList({"b", "a"}));
    EXPECT_EQ(ini.toBytes(),
              QByteArray("[Zeta]\r\nb=two\r\na=1\r\n\r\n"
                         "[Alpha]\r\nk=v\r\nNEW=20\xB0" "C, ok\r\n\r\n"
                         "[Middle]\r\nn=-3\r\nflag=1\r\n\r\n"));
}

TEST(IniFile, UnchangedLinesAreWrittenAsTheyWere)
{
    IniFile ini;
    ini.parse("[a]\n  k  =  \"quoted\"  \nj=1\n");
    EXPECT_EQ(ini.readString("a", "k"), "quoted");
    ASSERT_TRUE(ini.writeString("a", "J", "2"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\r\n  k  =  \"quoted\"  \r\nj=2\r\n\r\n"));
}

// Values that reading would change go into quotes, which every Windows
// reader drops again: blanks at the ends of a password or description survive.
TEST(IniFile, ValuesReadBackExactlyAsWritten)
{
    const QString values[] = {" secret ", "Turn ON Relay2 (Boiler pump), ", "\"quoted\"", "'a' = 'b'", "\"\"",
                              "\"", "plain", "", "\t"};
    IniFile ini;
    for (const QString& v : values) {
        ASSERT_TRUE(ini.writeString("a", "k", v));
        EXPECT_EQ(ini.readString("a", "k"), v);
        IniFile again;
        again.parse(ini.toBytes());
        EXPECT_EQ(again.readString("a", "k"), v) << v.toStdString();
    }
    ASSERT_TRUE(ini.writeString("a", "k", " secret "));
    EXPECT_TRUE(ini.toBytes().contains("k=\" secret \"\r\n"));
    ASSERT_TRUE(ini.writeString("a", "k", "plain"));
    EXPECT_TRUE(ini.toBytes().contains("k=plain\r\n"));
}

TEST(IniFile, KeepsCommentsAndUnreadableLinesThroughASave)
{
    IniFile ini;
    ini.parse("; made by hand\n[a]\n; note\nk=v\njunk line\n");
    EXPECT_EQ(ini.toBytes(), QByteArray("; made by hand\r\n\r\n[a]\r\n; note\r\nk=v\r\njunk line\r\n\r\n"));
    EXPECT_EQ(ini.readSection("a"), QStringList({"k"}));
}

TEST(IniFile, ParseReportFlagsTextThatIsNotIni)
{
    IniFile binary;
    binary.parse(QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    EXPECT_TRUE(binary.parseReport().containsNul);

    IniFile prose;
    prose.parse("[a]\r\nk=v\r\nthis is no key\r\n");
    EXPECT_EQ(prose.parseReport().malformedLines, 1);
    EXPECT_EQ(prose.parseReport().firstProblemLine, 3);

    IniFile outside;
    outside.parse("k=v\r\n[a]\r\n");
    EXPECT_EQ(outside.parseReport().keyLinesOutsideSections, 1);
    EXPECT_EQ(outside.parseReport().firstProblemLine, 1);

    IniFile cut;
    cut.parse("[a]\r\nk=v");
    EXPECT_FALSE(cut.parseReport().endsWithLineBreak);
    EXPECT_EQ(cut.parseReport().lineCount, 2);
}

struct RefusedCase {
    const char* label;
    QString section;
    QString key;
    QString value;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.label;
}

class IniRefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(IniRefusedWriteTest, RefusesAndChangesNothing)
{
    const RefusedCase& c = GetParam();
    IniFile ini;
    ini.parse("[a]\r\nk=v\r\n");
    const QByteArray before = ini.toBytes();
    const ha::IniStatus st = ini.writeString(c.section, c.key, c.value);
    EXPECT_FALSE(st.ok) << c.label;
    EXPECT_FALSE(st.error.isEmpty()) << c.label;
    EXPECT_EQ(ini.toBytes(), before) << c.label;

    const ha::IniStatus whole = ini.writeSection(c.section, {{c.key, c.value}});
    EXPECT_FALSE(whole.ok) << c.label;
    EXPECT_EQ(ini.toBytes(), before) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Names, IniRefusedWriteTest,
    ::testing::Values(RefusedCase{"open bracket in section", "a[b", "k", "v"},
                      RefusedCase{"close bracket in section", "a]b", "k", "v"},
                      RefusedCase{"control character in section", "a\tb", "k", "v"},
                      RefusedCase{"line break in section", "a\nb", "k", "v"},
                      RefusedCase{"empty section", "", "k", "v"},
                      RefusedCase{"section with outer blank", " a", "k", "v"},
                      RefusedCase{"equals sign in key", "a", "k=x", "v"},
                      RefusedCase{"semicolon in key", "a", ";k", "v"},
                      RefusedCase{"control character in key", "a", "k\x01", "v"},
                      RefusedCase{"empty key", "a", "", "v"},
                      RefusedCase{"key that reads as a section", "a", "[b", "v"},
                      RefusedCase{"key with outer blank", "a", "k ", "v"},
                      RefusedCase{"line break in value", "a", "k", "one\r\ntwo"},
                      RefusedCase{"NUL in value", "a", "k", QString(QChar(0))}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IniFile, EraseDeleteAndExistence)
{
    IniFile ini;
    ini.parse("[1]\r\n0=0\r\n1=1\r\n[2]\r\n0=0\r\n");
    EXPECT_TRUE(ini.sectionExists("1"));
    EXPECT_TRUE(ini.valueExists("1", "1"));
    ini.deleteKey("1", "1");
    EXPECT_FALSE(ini.valueExists("1", "1"));
    EXPECT_TRUE(ini.valueExists("1", "0"));
    ini.eraseSection("1");
    EXPECT_FALSE(ini.sectionExists("1"));
    EXPECT_EQ(ini.readSections(), QStringList({"2"}));
    EXPECT_EQ(ini.readSectionValues("2"), ha::IniKeyValues({{"0", "0"}}));
    ini.deleteKey("missing", "0"); // nothing to do, no harm
    ini.eraseSection("missing");
    EXPECT_EQ(ini.readSections(), QStringList({"2"}));
}

TEST(IniFile, WriteSectionReplacesKeysInPlace)
{
    IniFile ini;
    ini.parse("[1]\r\nold=x\r\n[2]\r\nk=v\r\n");
    ASSERT_TRUE(ini.writeSection("1", {{"0", "a"}, {"1", "b, c"}}));
    ASSERT_TRUE(ini.writeSection("3", {{"0", "z"}}));
    EXPECT_EQ(ini.toBytes(), QByteArray("[1]\r\n0=a\r\n1=b, c\r\n\r\n[2]\r\nk=v\r\n\r\n[3]\r\n0=z\r\n\r\n"));
}

TEST(IniFile, SaveAndLoadRoundTripOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("devices.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("A9000001", "FTDIDeviceID", "A9000001"));
    ASSERT_TRUE(ini.writeInteger("A9000001", "FTDIInterfaceType", 0));
    ASSERT_TRUE(ini.writeBool("A9000001", "IsRelayBoard", true));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(path), QByteArray("[A9000001]\r\nFTDIDeviceID=A9000001\r\nFTDIInterfaceType=0\r\n"
                                          "IsRelayBoard=1\r\n\r\n"));

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.readInteger("a9000001", "ftdiinterfacetype", 3), 0);
    EXPECT_TRUE(again.readBool("A9000001", "IsRelayBoard", false));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"devices.ini"})); // no temporary left
}

TEST(IniFile, MissingFileReadsEmptyButADirectoryIsAnError)
{
    QTemporaryDir dir;
    IniFile missing(dir.filePath("none.ini"));
    const ha::IniStatus st = missing.load();
    EXPECT_TRUE(st.ok) << st.error.toStdString();
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.readString("a", "b", "d"), "d");

    IniFile folder(dir.path());
    const ha::IniStatus bad = folder.load();
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
}

TEST(IniFile, WriteThroughSavesAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.writeStringThrough("Program", "Path", "C:\\Data\\a,b.prg"));
    IniFile other(path);
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.readString("program", "path"), "C:\\Data\\a,b.prg");
}

TEST(IniFile, FailedSaveLeavesTheOldFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    const QByteArray old = "[1]\r\n0=0\r\n\r\n";
    writeBytes(path, old);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeString("1", "40", QString(4000, u'x')));
    ha::IniStatus st;
    {
        ha::testing::FileSizeLimit limit(64);
        st = ini.save();
    }
    EXPECT_FALSE(st.ok);
    EXPECT_TRUE(st.error.contains(path)) << st.error.toStdString();
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.prg"}));
}

TEST(IniFile, FailedWriteThroughUndoesTheMemoryChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    writeBytes(path, "[1]\r\n39=old\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ha::IniStatus st;
    {
        ha::testing::FileSizeLimit limit(16);
        st = ini.writeStringThrough("1", "39", QString(100, u'n'));
    }
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(ini.readString("1", "39"), "old");
}

TEST(IniFile, ReadOnlyFolderKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeBytes(path, "[a]\r\nk=old\r\n");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool folderIsLocked = !QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
    if (!folderIsLocked) {
        QFile::remove(dir.filePath("probe"));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user may write into read-only folders";
    }
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeString("a", "k", "new"));
    const ha::IniStatus st = ini.save();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(readBytes(path), QByteArray("[a]\r\nk=old\r\n"));
}

TEST(IniFile, SaveWithoutAPathIsAnError)
{
    IniFile ini;
    ASSERT_TRUE(ini.writeString("a", "k", "v"));
    EXPECT_FALSE(ini.save().ok);
}

} // namespace

namespace {

TEST(IniFile, ACopyIsIndependentOfItsOriginal)
{
    IniFile original;
    original.parse("[a]\r\nk=1\r\n");
    IniFile copy = original;
    ASSERT_TRUE(copy.writeString("A", "K", "2"));
    copy.deleteKey("a", "k");
    copy.eraseSection("a");
    EXPECT_EQ(original.readString("a", "k"), "1");
    EXPECT_EQ(original.toBytes(), QByteArray("[a]\r\nk=1\r\n\r\n"));
}

} // namespace
