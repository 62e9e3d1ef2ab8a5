// The number rules of the web chart: day bounds, unit conversion, the small
// values sent as 0, whole values as integers, and the answer's form.
#include "web/chart_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace ha;
using namespace ha::web;

TEST(ChartBounds, DayNumberRoundsHalvesToEven)
{
    EXPECT_EQ(chartDay(0), 25569.0);
    EXPECT_EQ(chartDay(43200), 25569.0);  // half a day: to the even 0
    EXPECT_EQ(chartDay(129600), 25571.0); // one and a half: to the even 2
    EXPECT_EQ(chartDay(43201), 25570.0);
    EXPECT_EQ(chartDay(-43200), 25569.0);
    EXPECT_EQ(chartDay(1700000000), 25569.0 + 19676.0);
    EXPECT_DOUBLE_EQ(chartMinDate(0), 25569.0 + 1.0 / 86400.0);
    EXPECT_DOUBLE_EQ(chartMaxDate(86400), 25570.0 + 86399.0 / 86400.0);
}

TEST(ChartValues, UnitsDecimalsAndSmallValues)
{
    struct Case {
        double stored;
        const char* unit;
        TempUnitSetting shown;
        int decimals;
        double want;
    };
    const Case cases[] = {
        {21.5, "C", TempUnitSetting::Celsius, 1, 21.5},
        {0.05, "C", TempUnitSetting::Celsius, 1, 0.0},
        {-0.09, "C", TempUnitSetting::Celsius, 2, 0.0},
        {0.1, "C", TempUnitSetting::Celsius, 1, 0.1},
        {-0.1, "C", TempUnitSetting::Celsius, 1, -0.1},
        {21.5, "C", TempUnitSetting::Fahrenheit, 1, 70.7},
        {21.55, "C", TempUnitSetting::Fahrenheit, 3, 70.79},
        {70.0, "F", TempUnitSetting::Celsius, 1, 21.1},
        {70.0, "F", TempUnitSetting::Celsius, 3, 21.111},
        {32.05, "F", TempUnitSetting::Celsius, 2, 0.0},
        {70.0, "F", TempUnitSetting::Fahrenheit, 1, 70.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(chartValue(c.stored, QString::fromLatin1(c.unit), c.shown, c.decimals), c.want)
            << c.stored << c.unit;
}

TEST(ChartSeries, CompactObjectPerSensorInOrder)
{
    const std::vector<ChartRow> rows{
        {QStringLiteral("28A"), 21.0, 1700000000000, QStringLiteral("C")},
        {QStringLiteral("28B"), 0.05, 1700000001000, QStringLiteral("C")},
        {QStringLiteral("28A"), 21.5, 1700000060000, QStringLiteral("C")},
        {QStringLiteral("28X"), 5.0, 1700000060000, QStringLiteral("C")}, // not in the sensor list of the period
    };
    const auto label = [](const QString& id) {
        return id == QLatin1String("28A") ? QStringLiteral("Küche <1>") : QString();
    };
    const std::string json = chartSeriesJson({QStringLiteral("28A"), QStringLiteral("28B")}, rows,
                                             TempUnitSetting::Celsius, 1, label);
    EXPECT_EQ(json, R"({"28A":{"label":"K\u00fcche \u003c1\u003e","data":[[1700000000000,21],[1700000060000,21.5]]},)"
                    R"("28B":{"label":"28B","data":[[1700000001000,0]]}})");
    EXPECT_EQ(nlohmann::json::parse(json)["28A"]["label"].get<std::string>(), "Küche <1>");
}

// Points that stand for a bucket of readings carry the counts beside the
// data; a series of single readings keeps the plain form.
TEST(ChartSeries, BucketsSayHowManyReadingsEachPointStandsFor)
{
    const std::vector<ChartRow> rows{
        {QStringLiteral("28A"), 19.5, 1700000000000, QStringLiteral("C"), 60},
        {QStringLiteral("28B"), 20.0, 1700000001000, QStringLiteral("C"), 1},
        {QStringLiteral("28A"), 23.25, 1700003000000, QStringLiteral("C"), 60},
        {QStringLiteral("28A"), 21.0, 1700003600000, QStringLiteral("C"), 1},
    };
    const std::string json = chartSeriesJson({QStringLiteral("28A"), QStringLiteral("28B")}, rows,
                                             TempUnitSetting::Celsius, 2, {});
    EXPECT_EQ(json, R"({"28A":{"label":"28A","data":[[1700000000000,19.5],[1700003000000,23.25],[1700003600000,21]],)"
                    R"("readings":[60,60,1]},"28B":{"label":"28B","data":[[1700000001000,20]]}})");
}
