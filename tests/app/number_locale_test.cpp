// Number texts under the user's locale. ctest runs this program twice: as is,
// and under LC_ALL=de_DE.UTF-8, whose decimal separator is ",". The program's
// numbers keep "." in both runs; only dates follow the user's locale.

#include "config/date_time_text.h"
#include "config/number_locale.h"
#include "engine/condition_numbers.h"
#include "expr/expression_parser.h"
#include "onewire/sensor_reading_handler.h"
#include "onewire/temperature.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace ha;

namespace {

// The locale this run must be under, when the test command asks for one.
QByteArray expectedLocale()
{
    return qgetenv("HA_EXPECT_LOCALE");
}

class NumberLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application object has set the C library's locale from the
        // environment; the run then switches numbers back to ".".
        localeBefore_ = std::setlocale(LC_NUMERIC, nullptr);
        timeLocale_ = std::setlocale(LC_TIME, nullptr);
        applyNumberLocale();
    }
    static inline std::string localeBefore_;
    static inline std::string timeLocale_;
};

TEST_F(NumberLocaleTest, TheRequestedLocaleIsReallyInForce)
{
    const QByteArray expected = expectedLocale();
    if (expected.isEmpty())
        return; // the plain run: whatever the machine has
    // A missing locale makes setlocale fall back to "C": that must fail here,
    // or the German run would prove nothing.
    EXPECT_EQ(timeLocale_, expected.toStdString()) << "install the locale (scripts/test.sh does)";
    EXPECT_EQ(localeBefore_, expected.toStdString());
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}

TEST_F(NumberLocaleTest, CLibraryWritesAndReadsAPoint)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", 21.55);
    EXPECT_STREQ(buffer, "21.55");
    EXPECT_DOUBLE_EQ(std::strtod("21.5", nullptr), 21.5);
    EXPECT_DOUBLE_EQ(std::atof("-0.25"), -0.25);
    std::ostringstream out;
    out << 1.5;
    EXPECT_EQ(out.str(), "1.5");
}

TEST_F(NumberLocaleTest, QtDefaultLocaleAndSpinBoxesUseAPoint)
{
    EXPECT_EQ(QLocale().toString(21.5, 'f', 1), QStringLiteral("21.5"));
    EXPECT_EQ(QLocale().toString(12345), QStringLiteral("12345"));
    bool ok = false;
    EXPECT_DOUBLE_EQ(QLocale().toDouble(QStringLiteral("21.5"), &ok), 21.5);
    EXPECT_TRUE(ok);
    QDoubleSpinBox spin;
    spin.setDecimals(1);
    spin.setValue(22.5);
    EXPECT_EQ(spin.text(), QStringLiteral("22.5"));
}

TEST_F(NumberLocaleTest, SensorTextsAndThresholdUseAPoint)
{
    EXPECT_EQ(temperatureText(21.55, 1, dgCelsius), QStringLiteral("21.6°C"));
    EXPECT_EQ(temperatureText(-3.125, 3, dgFahrenheit), QStringLiteral("-3.125°F"));
    EXPECT_DOUBLE_EQ(readingNumber(QStringLiteral("21.5°C")).value(), 21.5);
    const auto threshold = ChangeThreshold::fromParts(0, 1, 5);
    ASSERT_TRUE(threshold);
    EXPECT_EQ(threshold->typedText(), QStringLiteral("0.15"));
    EXPECT_DOUBLE_EQ(threshold->value(), 0.15);
}

TEST_F(NumberLocaleTest, ConditionCellsAndExpressionsUseAPoint)
{
    EXPECT_DOUBLE_EQ(parseTemperatureCell(QStringLiteral("24.5")), 24.5);
    EXPECT_DOUBLE_EQ(parseTemperatureCell(QStringLiteral("24,5")), 24.5); // cells written by a comma locale
    expr::TExpressionParser parser;
    EXPECT_EQ(parser.Evaluate("21.5 >= 22.0"), 0.0);
    EXPECT_EQ(parser.Evaluate("22.5 >= 22.0"), 1.0);
    EXPECT_DOUBLE_EQ(parser.Evaluate("1.5 + 2.25"), 3.75);
}

TEST_F(NumberLocaleTest, DatesFollowTheUsersLocale)
{
    const QDateTime when(QDate(2024, 3, 7), QTime(18, 4, 5));
    const QString text = DateTimeToStr(when);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" 18:04:05"))) << text.toStdString();
    if (expectedLocale().startsWith("de_DE")) {
        EXPECT_EQ(text, QStringLiteral("07.03.24 18:04:05"));
    }
}

} // namespace
