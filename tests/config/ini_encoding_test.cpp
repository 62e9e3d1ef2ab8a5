// Files written in turn by an 8-bit Windows program and by this one: each line
// reads in its own encoding, and saving writes Windows-1252 whenever every
// character fits, so nothing is encoded twice and the 8-bit program reads the
// result.

#include "config/ini_file.h"
#include "config/ini_text_codec.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using ha::IniEncoding;
using ha::IniFile;
using ha::IniWriteEncoding;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

const QString kDegreeC = QString::fromUtf8("21.5\xC2\xB0" "C");
const QString kUmlaut = QString::fromUtf8("K\xC3\xBC" "che");   // Küche
const QString kSerbian = QString::fromUtf8("Kupatilo \xC4\x8D" "i\xC5\xA1\xC4\x87" "enje"); // č, š, ć

TEST(IniEncoding, EachLineReadsInItsOwnEncoding)
{
    IniFile ini;
    // A UTF-8 line from this program, then a line the 8-bit program added.
    ini.parse("[5]\r\n39=K\xC3\xBC" "che\r\n40=21.5\xB0" "C\r\n");
    EXPECT_EQ(ini.readString("5", "39"), kUmlaut);
    EXPECT_EQ(ini.readString("5", "40"), kDegreeC);
    EXPECT_EQ(ini.parseReport().windows1252Lines, 1);
    EXPECT_EQ(ini.parseReport().encoding, IniEncoding::Windows1252);
}

TEST(IniEncoding, WritesWindows1252WhenEveryCharacterFits)
{
    IniFile ini;
    ini.parse("[5]\r\n39=K\xC3\xBC" "che\r\n");
    ASSERT_TRUE(ini.writeString("5", "40", kDegreeC));
    EXPECT_EQ(ini.toBytes(), QByteArray("[5]\r\n39=K\xFC" "che\r\n40=21.5\xB0" "C\r\n\r\n"));
}

TEST(IniEncoding, WritesUtf8OnlyWhenACharacterDoesNotFit)
{
    IniFile ini;
    ini.parse("[5]\r\n40=21.5\xB0" "C\r\n");
    ASSERT_TRUE(ini.writeString("5", "39", kSerbian));
    const QByteArray bytes = ini.toBytes();
    EXPECT_EQ(bytes, ("[5]\r\n40=" + kDegreeC + "\r\n39=" + kSerbian + "\r\n\r\n").toUtf8());

    IniFile again;
    again.parse(bytes);
    EXPECT_EQ(again.readString("5", "39"), kSerbian);
    EXPECT_EQ(again.readString("5", "40"), kDegreeC);
}

// The fault this guards against: one 8-bit byte made the whole file read as
// Windows-1252, and every save encoded the UTF-8 lines once more.
TEST(IniEncoding, SavingAgainAndAgainChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    writeBytes(path, "[5]\r\n39=K\xC3\xBC" "che\r\n40=21.5\xB0" "C\r\n[6]\r\n39=" + kSerbian.toUtf8() + "\r\n");
    QByteArray previous;
    for (int round = 0; round < 4; ++round) {
        IniFile ini(path);
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.readString("5", "39"), kUmlaut) << "round " << round;
        EXPECT_EQ(ini.readString("5", "40"), kDegreeC) << "round " << round;
        EXPECT_EQ(ini.readString("6", "39"), kSerbian) << "round " << round;
        ASSERT_TRUE(ini.writeStringThrough("7", "0", "0"));
        const QByteArray now = readBytes(path);
        if (round >= 1) {
            EXPECT_EQ(now, previous) << "round " << round;
        }
        previous = now;
    }
}

TEST(IniEncoding, AnEightBitFileStaysEightBit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray eightBit = "[Web]\r\nproject=Haus M\xFC" "ller \x80 \x96 Garten\r\n\r\n[Form]\r\nState=0\r\n\r\n";
    writeBytes(path, eightBit);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("Web", "project"), QString::fromUtf8("Haus M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x93 Garten"));
    ASSERT_TRUE(ini.writeStringThrough("Form", "State", "2"));
    QByteArray expected = eightBit;
    expected.replace("State=0", "State=2");
    EXPECT_EQ(readBytes(path), expected);
}

TEST(IniEncoding, EveryWindows1252ByteRoundTrips)
{
    QByteArray value;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != '\r' && b != '\n' && b != 0x7F)
            value += char(b);
    // Lead with a byte that is never valid UTF-8, so the line reads as Windows-1252.
    const QByteArray file = "[a]\r\nk=\xFF" + value + "\r\n\r\n";
    IniFile ini;
    ini.parse(file);
    EXPECT_EQ(ini.parseReport().windows1252Lines, 1);
    EXPECT_EQ(ini.toBytes(), file);
}

// "Ã©" in Windows-1252 is the UTF-8 form of "é": written so, it would read
// back as something else.
TEST(IniEncoding, TextWhoseEightBitFormLooksLikeUtf8IsWrittenInUtf8)
{
    const QString looksLikeUtf8 = QString::fromUtf8("Caf\xC3\x83\xC2\xA9");
    IniFile ini;
    ASSERT_TRUE(ini.writeString("a", "k", looksLikeUtf8));
    IniFile again;
    again.parse(ini.toBytes());
    EXPECT_EQ(again.readString("a", "k"), looksLikeUtf8);
    EXPECT_EQ(again.parseReport().windows1252Lines, 0);
}

TEST(IniEncoding, Utf8ByChoiceForFilesThatAreUtf8ByDesign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clayoututf8.kmp");
    IniFile ini(path);
    ini.setWriteEncoding(IniWriteEncoding::Utf8);
    ASSERT_TRUE(ini.writeStringThrough("Tab1", "Caption", kDegreeC));
    EXPECT_EQ(readBytes(path), ("[Tab1]\r\nCaption=" + kDegreeC + "\r\n\r\n").toUtf8());

    // A byte order mark the file had stays.
    writeBytes(path, "\xEF\xBB\xBF[Tab1]\r\nCaption=x\r\n");
    IniFile marked(path);
    marked.setWriteEncoding(IniWriteEncoding::Utf8);
    ASSERT_TRUE(marked.load());
    ASSERT_TRUE(marked.writeStringThrough("Tab1", "Caption", kUmlaut));
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF" + ("[Tab1]\r\nCaption=" + kUmlaut + "\r\n\r\n").toUtf8());
}

struct Utf8Case {
    const char* label;
    QByteArray bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.label;
}

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, DecidesAsTheStandardDoes)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(ha::ini_codec::isValidUtf8(c.bytes.constData(), c.bytes.size()), c.valid) << c.label;
    bool windows1252 = false;
    const QString text = ha::ini_codec::decodeLine(c.bytes.constData(), c.bytes.size(), &windows1252);
    EXPECT_EQ(windows1252, !c.valid) << c.label;
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Utf8ValidityTest,
    ::testing::Values(Utf8Case{"ASCII", "k=v", true}, Utf8Case{"two bytes", "\xC2\xB0", true},
                      Utf8Case{"three bytes", "\xE2\x82\xAC", true}, Utf8Case{"four bytes", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"highest code point", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"lone Windows-1252 byte", "21.5\xB0" "C", false},
                      Utf8Case{"overlong slash", "\xC0\xAF", false}, Utf8Case{"overlong three bytes", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false}, Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false},
                      Utf8Case{"F5 lead", "\xF5\x80\x80\x80", false}, Utf8Case{"cut at the end", "ab\xE2\x82", false},
                      Utf8Case{"missing continuation", "\xE2\x41\x41", false},
                      Utf8Case{"stray continuation", "\x80", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
