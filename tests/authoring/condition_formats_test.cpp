#include "authoring/condition_formats.h"

#include <gtest/gtest.h>

using namespace ha;

namespace {

TEST(ConditionFormats, PulseDurationLabels)
{
    EXPECT_EQ(pulseDurationLabel(5, 1000), "(00:00:05)");
    EXPECT_EQ(pulseDurationLabel(3725, 1000), "(01:02:05)");
    EXPECT_EQ(pulseDurationLabel(86399, 1000), "(23:59:59)");
    EXPECT_EQ(pulseDurationLabel(5, 100), "(500 msec.)");
    EXPECT_EQ(pulseDurationLabel(86399, 100), "(8639900 msec.)");
}

TEST(ConditionFormats, DelayShowsMinutesWithinTheHour)
{
    EXPECT_EQ(delayMinutesSeconds(1), "00:01");
    EXPECT_EQ(delayMinutesSeconds(125), "02:05");
    EXPECT_EQ(delayMinutesSeconds(3599), "59:59");
    EXPECT_EQ(delayMinutesSeconds(3600), "00:00");
}

TEST(ConditionFormats, DegreesAndShortestDecimals)
{
    EXPECT_EQ(degreesText(20, 5), "20.5");
    EXPECT_EQ(degreesText(-5, 0), "-5.0");
    EXPECT_EQ(shortestDecimal(20.3 - 1.1), "19.2");
    EXPECT_EQ(shortestDecimal(20.0 - 1.0), "19");
    EXPECT_EQ(shortestDecimal(0.3 - 0.2), "0.1");
    EXPECT_EQ(shortestDecimal(1.0 - 1.0), "0");
    EXPECT_EQ(shortestDecimal(-0.5 - 1.0), "-1.5");
    EXPECT_EQ(shortestDecimal(0.00001), "1E-5");
    EXPECT_EQ(readDecimal("20,5"), 20.5);
    EXPECT_EQ(readDecimal("-3"), -3.0);
    EXPECT_FALSE(readDecimal("-100er"));
    EXPECT_FALSE(readDecimal(""));
}

TEST(ConditionFormats, TimeTexts)
{
    for (const char* good : {"00:00:00", "23:59:59", "06:30:00"})
        EXPECT_TRUE(isValidTimeText(good)) << good;
    for (const char* bad : {"", "  :  :  ", "24:00:00", "12:60:00", "12:00:60", "6:30:00", "06:30", "06:30:00 "})
        EXPECT_FALSE(isValidTimeText(bad)) << bad;
}

TEST(ConditionFormats, AverageOfCheckedReadableRows)
{
    const QString c = QString::fromUtf8("\xC2\xB0" "C");
    const CheckedAverage a = averageOfChecked({{"a", "A", "20.0" + c, true},
                                               {"b", "B", "22.0" + c, true},
                                               {"c", "C", "-100er", true},
                                               {"d", "D", "30.0" + c, false}});
    EXPECT_EQ(a.count, 2);
    EXPECT_DOUBLE_EQ(a.average, 21.0);
    const CheckedAverage none = averageOfChecked({{"c", "C", "x", true}, {"d", "D", "", true}});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.average, 0.0);
}

} // namespace
