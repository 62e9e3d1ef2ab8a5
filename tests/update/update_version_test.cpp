// The update check's text rules: the META tag, the version compare, the
// size and progress texts.

#include "update/running_version.h"
#include "update/version_tag.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ha;

struct TagCase {
    const char* page;
    const char* version;
};

void PrintTo(const TagCase& c, std::ostream* os)
{
    *os << '"' << c.page << '"';
}

class MetaTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(MetaTag, ReadsTheVersion)
{
    EXPECT_EQ(ParseVesionMetaTag(QString::fromUtf8(GetParam().page)), QString::fromUtf8(GetParam().version));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MetaTag,
    ::testing::Values(
        TagCase{"<html>\n<META NAME=\"Version\" CONTENT=\"2.0.0.0\">\n</html>", "2.0.0.0"},
        // CONTENT= in any letter case
        TagCase{"<META NAME=\"Version\" content=\"1.2.3.4\">", "1.2.3.4"},
        TagCase{"<META NAME=\"Version\" CoNtEnT=\"1.2.3.5\">", "1.2.3.5"},
        // the name marker only as written, and the name exactly "Version"
        TagCase{"<meta name=\"Version\" content=\"1.2.3.4\">", ""},
        TagCase{"<META NAME=\"version\" CONTENT=\"1.2.3.4\">", ""},
        TagCase{"<META NAME=\"Author\" CONTENT=\"Someone\">", ""},
        // the last matching line wins
        TagCase{"<META NAME=\"Version\" CONTENT=\"1.0.0.0\">\r\n<META NAME=\"Version\" CONTENT=\"3.1.0.7\">\r\n",
                "3.1.0.7"},
        // a line without CONTENT= is skipped, not read as garbage
        TagCase{"<META NAME=\"Version\" CONTENT=\"1.5.0.0\">\n<META NAME=\"Version\" VALUE=\"9.9.9.9\">", "1.5.0.0"},
        TagCase{"<META NAME=\"Version\">", ""},
        // other line breaks
        TagCase{"<p>\r<META NAME=\"Version\" CONTENT=\"4.0.0.1\">\r</p>", "4.0.0.1"},
        // the closing quote is looked for 255 characters ahead at most
        TagCase{"<META NAME=\"Version\" CONTENT=\"1.0.0.0\">", "1.0.0.0"}));

TEST(MetaTag, ValuesEndWithinTwoHundredFiftyFiveCharacters)
{
    const QString value254(254, u'7');
    const QString value255(255, u'7');
    EXPECT_EQ(ParseVesionMetaTag(QStringLiteral("<META NAME=\"Version\" CONTENT=\"%1\">").arg(value254)), value254);
    EXPECT_EQ(ParseVesionMetaTag(QStringLiteral("<META NAME=\"Version\" CONTENT=\"%1\">").arg(value255)), QString());
    // A name without its closing quote in reach names nothing.
    EXPECT_EQ(ParseVesionMetaTag(QStringLiteral("<META NAME=\"Version%1\" CONTENT=\"1.0.0.0\">")
                                     .arg(QString(260, u' '))),
              QString());
}

struct CompareCase {
    const char* web;
    const char* current;
    int result;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.web << " vs " << c.current;
}

class VersionCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VersionCompare, ComparesFourNumbers)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(compareVersions(QString::fromUtf8(c.web), QString::fromUtf8(c.current)), c.result)
        << c.web << " vs " << c.current;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCompare,
    ::testing::Values(CompareCase{"2.0.0.0", "1.9.9.9", 1}, CompareCase{"1.10.0.0", "1.9.0.0", 1},
                      CompareCase{"1.9.0.0", "1.10.0.0", -1}, CompareCase{"1.2.3.4", "1.2.3.4", 0},
                      CompareCase{"1.2.3.5", "1.2.3.4", 1}, CompareCase{"1.2.3.3", "1.2.3.4", -1},
                      // missing parts count 0
                      CompareCase{"1.2", "1.2.0.0", 0}, CompareCase{"1.2", "1.2.0.1", -1},
                      CompareCase{"", "1.0.0.0", -1}, CompareCase{"", "0.0.0.0", 0},
                      // letters are dropped before the compare
                      CompareCase{"v2.0.0.0", "1.0.0.0", 1}, CompareCase{"1.0.0.0 beta", "1.0.0.0", 0},
                      CompareCase{"1.2a.0.0", "1.2.0.0", 0},
                      // a fifth part is not looked at
                      CompareCase{"1.2.3.4.9", "1.2.3.4", 0},
                      // an unreadable part counts 0
                      CompareCase{"1.99999999999.0.0", "1.0.0.0", 0}));

struct SizeCase {
    std::int64_t bytes;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.bytes;
}

class SizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, UsesTheLargestFittingUnit)
{
    EXPECT_EQ(sizeText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeText,
                         ::testing::Values(SizeCase{1, "1 bytes"}, SizeCase{1024, "1024 bytes"},
                                           SizeCase{1025, "1 KB"}, SizeCase{1536, "1.5 KB"},
                                           SizeCase{1048576, "1024 KB"}, SizeCase{1572864, "1.5 MB"},
                                           SizeCase{1073741824, "1024 MB"}, SizeCase{1288490189, "1.2 GB"},
                                           SizeCase{1234567, "1.18 MB"}, SizeCase{5LL * 1073741824 + 1, "5 GB"}));

TEST(Progress, GaugeAndTextIn64Bits)
{
    EXPECT_EQ(progressPercent(0, 1000), 0);
    EXPECT_EQ(progressPercent(999, 1000), 99);
    EXPECT_EQ(progressPercent(1000, 1000), 100);
    EXPECT_EQ(progressPercent(2000, 1000), 100); // a longer body than announced
    EXPECT_EQ(progressPercent(10, 0), 0);
    // 3 GB: bytes × 100 passes 32 bits long before the end.
    const std::int64_t size = 3LL * 1073741824;
    EXPECT_EQ(progressPercent(size / 2, size), 50);
    EXPECT_EQ(progressText(1536, 1572864), QStringLiteral("Download: 1536 bytes of 1.5 MB"));
    EXPECT_EQ(progressText(size, size), QStringLiteral("Download: 3221225472 bytes of 3 GB"));
}

TEST(RunningVersion, HasFourNumbers)
{
    const QStringList parts = runningVersion().split(u'.');
    ASSERT_EQ(parts.size(), 4);
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        EXPECT_TRUE(ok) << p.toStdString();
    }
}
