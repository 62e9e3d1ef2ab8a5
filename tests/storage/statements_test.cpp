// The statement table against the golden copies: every text byte for byte,
// and which text each back-end sends for a period of 0 to 90 days.
#include "storage_test_support.h"

namespace ha {
namespace {

using testing::goldenStatements;

// Gives the prefix of the golden block names; every back-end other than MySQL and MSSQL, Local
// included, maps to "sqlite".
QString key(DatabaseBackend b)
{
    return b == DatabaseBackend::MySQL ? QStringLiteral("mysql")
        : b == DatabaseBackend::MSSQL  ? QStringLiteral("mssql")
                                       : QStringLiteral("sqlite");
}

struct Fixed {
    Statement statement;
    const char* golden; // the golden block's name; "" when the back-end has none
    DatabaseBackend backend;
};
// Lets gtest name a failing case by its back-end key and the statement's integer value.
void PrintTo(const Fixed& c, std::ostream* os) { *os << key(c.backend).toStdString() << ' ' << int(c.statement); }

class FixedStatements : public ::testing::TestWithParam<Fixed> {};

TEST_P(FixedStatements, AreSentAsWritten)
{
    const auto& c = GetParam();
    const auto golden = goldenStatements();
    ASSERT_FALSE(golden.isEmpty()) << "golden/statements.txt missing";
    // An empty golden name gives an empty list, so the statement must then have no lines and an
    // empty text.
    const QStringList expected
        = *c.golden ? golden.value(key(c.backend) + QLatin1Char(' ') + QLatin1String(c.golden)) : QStringList();
    // Without this check, a block missing from the golden file would read as empty and would match
    // a back-end that wrongly returns nothing.
    if (*c.golden) {
        ASSERT_FALSE(expected.isEmpty()) << c.golden;
    }
    EXPECT_EQ(statementLines(c.backend, c.statement), expected);
    // The text form is the same lines joined by single newlines, with no trailing newline.
    EXPECT_EQ(statementText(c.backend, c.statement), expected.join(QLatin1Char('\n')));
}

constexpr auto My = DatabaseBackend::MySQL;
constexpr auto Ms = DatabaseBackend::MSSQL;
constexpr auto Lo = DatabaseBackend::Local;

// Each statement is checked on all three back-ends; Local has no CreateDatabase text, and MySQL
// and MSSQL have no CreateIndex text.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedStatements,
    ::testing::Values(Fixed{Statement::Insert, "Insert", My}, Fixed{Statement::Insert, "Insert", Ms},
                      Fixed{Statement::Insert, "Insert", Lo}, Fixed{Statement::MinMaxAvg, "MinMaxAvg", My},
                      Fixed{Statement::MinMaxAvg, "MinMaxAvg", Ms}, Fixed{Statement::MinMaxAvg, "MinMaxAvg", Lo},
                      Fixed{Statement::MinMaxDate, "MinMaxDate", My}, Fixed{Statement::MinMaxDate, "MinMaxDate", Ms},
                      Fixed{Statement::MinMaxDate, "MinMaxDate", Lo},
                      Fixed{Statement::DeleteSensor, "DeleteSensor", My},
                      Fixed{Statement::DeleteSensor, "DeleteSensor", Ms},
                      Fixed{Statement::DeleteSensor, "DeleteSensor", Lo},
                      Fixed{Statement::DeleteMinMaxValue, "DeleteMinMaxValue", My},
                      Fixed{Statement::DeleteMinMaxValue, "DeleteMinMaxValue", Ms},
                      Fixed{Statement::DeleteMinMaxValue, "DeleteMinMaxValue", Lo},
                      Fixed{Statement::ChartSensors, "ChartSensors", My},
                      Fixed{Statement::ChartSensors, "ChartSensors", Ms},
                      Fixed{Statement::ChartSensors, "ChartSensors", Lo},
                      Fixed{Statement::CreateDatabase, "CreateDatabase", My},
                      Fixed{Statement::CreateDatabase, "CreateDatabase", Ms},
                      Fixed{Statement::CreateDatabase, "", Lo}, Fixed{Statement::CreateIndex, "", My},
                      Fixed{Statement::CreateIndex, "", Ms}, Fixed{Statement::CreateIndex, "CreateIndex", Lo}));

// Back-end x whole days of the period -> the filter's and the chart's golden text.
struct Period {
    DatabaseBackend backend;
    int days;
    const char* filter;
    const char* chart;
};
void PrintTo(const Period& c, std::ostream* os) { *os << key(c.backend).toStdString() << ' ' << c.days << " days"; }

class PeriodStatements : public ::testing::TestWithParam<Period> {};

TEST_P(PeriodStatements, ThinByTheLengthOfThePeriod)
{
    const auto& c = GetParam();
    const auto golden = goldenStatements();
    const double min = 45000.25; // a quarter past six in the morning
    // max lies exactly c.days after min, so the helper must give back c.days; if it does not, the
    // assertion below stops the case before the wrong statement is compared.
    const double max = min + c.days;
    const int days = wholeDaysBetween(min, max);
    ASSERT_EQ(days, c.days);
    const QString k = key(c.backend) + QLatin1Char(' ');
    EXPECT_EQ(statementText(c.backend, filterStatementFor(days)), golden.value(k + QLatin1String(c.filter)).join('\n'));
    EXPECT_EQ(statementText(c.backend, chartStatementFor(days)), golden.value(k + QLatin1String(c.chart)).join('\n'));
}

// The cases sit at 0, 29, 30, 31, 89 and 90 days. Local's filter goes from minutes to hours at 30
// and to days at 90, and its chart goes from minutes to hours at 31 and to days at 90. MySQL's
// filter goes to hours at 30 and stays there, with one chart text for every length. MSSQL has one
// filter text and one chart text for every length.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodStatements,
    ::testing::Values(Period{Lo, 0, "FilterMinutes", "ChartMinutes"}, Period{Lo, 29, "FilterMinutes", "ChartMinutes"},
                      Period{Lo, 30, "FilterHours", "ChartMinutes"}, Period{Lo, 31, "FilterHours", "ChartHours"},
                      Period{Lo, 89, "FilterHours", "ChartHours"}, Period{Lo, 90, "FilterDays", "ChartDays"},
                      Period{My, 0, "FilterMinutes", "Chart"}, Period{My, 29, "FilterMinutes", "Chart"},
                      Period{My, 30, "FilterHours", "Chart"}, Period{My, 31, "FilterHours", "Chart"},
                      Period{My, 89, "FilterHours", "Chart"}, Period{My, 90, "FilterHours", "Chart"},
                      Period{Ms, 0, "Filter", "Chart"}, Period{Ms, 29, "Filter", "Chart"},
                      Period{Ms, 30, "Filter", "Chart"}, Period{Ms, 31, "Filter", "Chart"},
                      Period{Ms, 89, "Filter", "Chart"}, Period{Ms, 90, "Filter", "Chart"}));

// 45029.999 minus 45000.0 is 29.999, which drops to 29; swapping the bounds still gives 30.
TEST(WholeDays, DropTheFractionAndIgnoreTheOrder)
{
    EXPECT_EQ(wholeDaysBetween(45000.0, 45029.999), 29);
    EXPECT_EQ(wholeDaysBetween(45030.0, 45000.0), 30);
    // A bound built from a time rounded to the millisecond still counts its day.
    EXPECT_EQ(wholeDaysBetween(45000.1, 45000.1 + 30 - 1e-10), 30);
}

TEST(DayNumbers, CountFromTheEndOf1899InLocalTime)
{
    EXPECT_DOUBLE_EQ(toDayNumber(QDateTime(QDate(1970, 1, 1), QTime(0, 0))), kUnixEpochDayNumber);
    // The fraction is the share of the day gone, so 18:00 gives 0.75.
    EXPECT_DOUBLE_EQ(toDayNumber(QDateTime(QDate(2026, 3, 14), QTime(18, 0))), 46095.75);
    const QDateTime t(QDate(2026, 7, 1), QTime(13, 14, 15, 678));
    // The round trip keeps the milliseconds.
    EXPECT_EQ(fromDayNumber(toDayNumber(t)), t);
    // A value a hair below 46096 comes back as the next midnight, not as 23:59:59.999.
    EXPECT_EQ(fromDayNumber(46095.99999999999), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
}

TEST(Protocols, NameTheBackEnds)
{
    EXPECT_EQ(protocolName(My), QStringLiteral("mysql"));
    // The protocol name for MSSQL is "ado", unlike its golden key "mssql".
    EXPECT_EQ(protocolName(Ms), QStringLiteral("ado"));
    EXPECT_EQ(protocolName(Lo), QStringLiteral("sqlite-3"));
}

} // namespace
} // namespace ha
