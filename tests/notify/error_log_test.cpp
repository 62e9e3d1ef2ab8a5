#include "notify/error_log.h"

#include "config/date_time_text.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/errorlog.log"); }
    const QDate today{2024, 3, 7};
    QString datedCopy(const QString& suffix = {}) const
    {
        return dir.path() + QStringLiteral("/07032024") + suffix + QStringLiteral(".log");
    }
    // A log of exactly `size` bytes made of CRLF lines.
    static QByteArray logOfSize(qsizetype size)
    {
        QByteArray bytes;
        while (bytes.size() < size)
            bytes += "07.03.24 10:00:00: Hardware failure..Restart..\r\n";
        bytes.truncate(size - 2);
        bytes += "\r\n";
        return bytes;
    }
};

struct RotationCase {
    qsizetype size;
    bool rotated;
};

class ErrorLogRotationTest : public ErrorLogTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(ErrorLogRotationTest, OnlyALogAboveFiftyThousandBytesIsMovedAside)
{
    const RotationCase c = GetParam();
    const QByteArray original = logOfSize(c.size);
    ASSERT_EQ(original.size(), c.size);
    writeBytes(path(), original);
    ErrorLog log(path());
    const ErrorLog::Opened opened = log.openAtStartup(today);
    EXPECT_TRUE(opened.error.isEmpty()) << opened.error.toStdString();
    EXPECT_EQ(opened.rotated, c.rotated);
    if (c.rotated) {
        EXPECT_EQ(opened.datedCopy, datedCopy());
        EXPECT_EQ(readBytes(datedCopy()), original);
        EXPECT_TRUE(QFileInfo::exists(path()));
        EXPECT_EQ(QFileInfo(path()).size(), 0);
        EXPECT_TRUE(log.lines().isEmpty());
    } else {
        EXPECT_FALSE(QFileInfo::exists(datedCopy()));
        EXPECT_EQ(readBytes(path()), original);
        EXPECT_EQ(log.lines().size(), original.count('\n'));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ErrorLogRotationTest,
                         ::testing::Values(RotationCase{49999, false}, RotationCase{50000, false},
                                           RotationCase{50001, true}));

TEST_F(ErrorLogTest, ASecondRotationOnTheSameDayKeepsTheFirstCopy)
{
    const QByteArray first = logOfSize(50001);
    writeBytes(path(), first);
    ErrorLog(path()).openAtStartup(today);
    const QByteArray second = logOfSize(60000);
    writeBytes(path(), second);
    const ErrorLog::Opened opened = ErrorLog(path()).openAtStartup(today);
    EXPECT_EQ(opened.datedCopy, datedCopy(QStringLiteral("_2")));
    EXPECT_EQ(readBytes(datedCopy()), first);
    EXPECT_EQ(readBytes(datedCopy(QStringLiteral("_2"))), second);
}

TEST_F(ErrorLogTest, AppendAddsOneLineAndKeepsWhatWasThere)
{
    writeBytes(path(), "old line 1\r\nold line 2\r\n");
    ErrorLog log(path());
    log.openAtStartup(today);
    ASSERT_EQ(log.lines(), (QStringList{"old line 1", "old line 2"}));
    const QDateTime when(today, QTime(10, 1, 2));
    ASSERT_TRUE(log.appendEntry(when, QStringLiteral(": Mail error..(Couldn't connect to server)")));
    ASSERT_TRUE(log.append(QStringLiteral("a line\nwith a break")));
    EXPECT_EQ(readBytes(path()), "old line 1\r\nold line 2\r\n" + DateTimeToStr(when).toUtf8()
                                     + ": Mail error..(Couldn't connect to server)\r\na line with a break\r\n");
    EXPECT_EQ(log.lines().size(), 4);
}

TEST_F(ErrorLogTest, MissingLogStartsEmptyAndIsCreatedByTheFirstEntry)
{
    ErrorLog log(path());
    const ErrorLog::Opened opened = log.openAtStartup(today);
    EXPECT_FALSE(opened.rotated);
    EXPECT_TRUE(opened.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path()));
    ASSERT_TRUE(log.append(QStringLiteral("x: first")));
    EXPECT_EQ(readBytes(path()), "x: first\r\n");
}

TEST_F(ErrorLogTest, AnUnwritableLogSaysWhy)
{
    ErrorLog log(dir.path() + QStringLiteral("/missing-folder/errorlog.log"));
    QString error;
    EXPECT_FALSE(log.append(QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing-folder"))) << error.toStdString();
}

TEST(ErrorLogTexts, AsTheUserSeesThem)
{
    EXPECT_EQ(log_entries::mailError(QStringLiteral("Login denied")), QStringLiteral(": Mail error..(Login denied)"));
    EXPECT_EQ(log_entries::logMissingMessage(), QStringLiteral("Error log doesn''t exists!"));
    EXPECT_EQ(ErrorLog::datedCopyName(QDate(2025, 12, 1)), QStringLiteral("01122025.log"));
}

} // namespace
