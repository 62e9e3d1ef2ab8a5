// The statistics window's data: colours as settings.ini stores them, numbers
// by decimals, unit conversion, the period, the export lines, the series plan
// and points.

#include "config/date_time_text.h"
#include "storage/day_number.h"
#include "storage/measurement_queries.h"
#include "statistics/chart_series.h"
#include "statistics/color_text.h"
#include "statistics/statistics_period.h"
#include "statistics/statistics_report.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ctime>

using namespace ha;
using namespace ha::statistics;

namespace {

// An empty optional means the text must be rejected.
struct ColorCase {
    const char* text;
    std::optional<Rgb> color;
};

// Names are read without regard to case, and surrounding spaces are dropped. "$", "0x" and decimal
// values are read as BGR: "$00FF8040" has red 0x40 in the low byte, green 0x80 and blue 0xFF. A
// high byte of 0xFF reads as a system colour. "-16777201" is 0xFF00000F minus 2^32, so it gives
// the same result. A high byte of 0x01, a name without "cl" and a non-hex digit are all rejected.
TEST(ColorText, ReadsNamesAndBgrValues)
{
    const ColorCase cases[] = {
        {"clRed", rgb(255, 0, 0)},
        {"clred", rgb(255, 0, 0)}, // the default the colour keys are read with
        {"clBlue", rgb(0, 0, 255)},
        {"clNavy", rgb(0, 0, 128)},
        {"clMoneyGreen", rgb(0xC0, 0xDC, 0xC0)},
        {"clSkyBlue", rgb(0xA6, 0xCA, 0xF0)},
        {"clLtGray", rgb(0xC0, 0xC0, 0xC0)},
        {"$000000FF", rgb(255, 0, 0)},    // blue in the high byte
        {"$00FF8040", rgb(0x40, 0x80, 0xFF)},
        {"$00ff8040", rgb(0x40, 0x80, 0xFF)},
        {"0x00FF0000", rgb(0, 0, 255)},
        {"255", rgb(255, 0, 0)},
        {" clGreen ", rgb(0, 128, 0)},
        {"clBtnFace", rgb(0xF0, 0xF0, 0xF0)}, // a system colour reads as its usual look
        {"$FF00000F", rgb(0xF0, 0xF0, 0xF0)},
        {"-16777201", rgb(0xF0, 0xF0, 0xF0)}, // the same, as a signed number
        {"clNone", std::nullopt},
        {"clDefault", std::nullopt},
        {"", std::nullopt},
        {"red", std::nullopt},
        {"$01000000", std::nullopt},
        {"$12345G", std::nullopt},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color);
    }
}

// A colour with a name is written as that name. Any other is written as "$00" followed by blue,
// green and red in two uppercase hex digits each: rgb(0x12, 0x34, 0x56) gives "$00563412". Every
// written form reads back to the same colour.
TEST(ColorText, WritesNamesWhereThereAreSomeElseBgrHex)
{
    const std::pair<Rgb, const char*> cases[] = {
        {rgb(255, 0, 0), "clRed"},         {rgb(0, 0, 255), "clBlue"},      {rgb(0, 0, 0), "clBlack"},
        {rgb(255, 255, 255), "clWhite"},   {rgb(0xC0, 0xC0, 0xC0), "clSilver"}, {rgb(0xA0, 0xA0, 0xA4), "clMedGray"},
        {rgb(0x12, 0x34, 0x56), "$00563412"}, {rgb(0x40, 0x80, 0xFF), "$00FF8040"}, {rgb(1, 0, 0), "$00000001"},
    };
    for (const auto& [color, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ColorToString(color), QString::fromLatin1(text));
        EXPECT_EQ(StringToColor(ColorToString(color)), color); // and back
    }
}

// A channel of 128 or more becomes 0, and one below 128 becomes 255. So rgb(128, 127, 200) gives
// rgb(0, 255, 0).
TEST(ColorText, ContrastFlipsEachChannelAtHalf)
{
    EXPECT_EQ(contrastColor(rgb(255, 0, 0)), rgb(0, 255, 255));
    EXPECT_EQ(contrastColor(rgb(128, 127, 200)), rgb(0, 255, 0));
    EXPECT_EQ(contrastColor(rgb(0, 0, 0)), rgb(255, 255, 255));
    EXPECT_EQ(contrastColor(rgb(255, 255, 255)), rgb(0, 0, 0));
}

// Halves round away from zero, and a result that rounds to zero loses its sign: -0.04 with one
// decimal gives "0.0". readNumber takes only a dot as the decimal mark, and it rejects an empty
// string.
TEST(Numbers, FormatByDecimals)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {21.45, 1, "21.5"},  // halves away from zero, though 21.45 is a little less in binary
        {21.449, 2, "21.45"}, {-5.44, 1, "-5.4"}, {-5.45, 1, "-5.5"}, {-0.04, 1, "0.0"},
        {1, 3, "1.000"},     {0.0005, 3, "0.001"}, {100, 1, "100.0"}, {22.123456, 3, "22.123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDecimals(c.value, c.decimals), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(readNumber(QStringLiteral("21.5")), 21.5);
    EXPECT_EQ(readNumber(QStringLiteral("-0.125")), -0.125);
    EXPECT_EQ(readNumber(QStringLiteral("21,5")), std::nullopt);
    EXPECT_EQ(readNumber(QStringLiteral("")), std::nullopt);
}

// Celsius to Fahrenheit is c*9/5+32: 21.5 gives 70.7. Fahrenheit to Celsius is (f-32)*5/9: 100
// gives 37.777…, rounded to 37.78 with two decimals. A row unit other than C or F, here K or
// empty, gives no value at all.
TEST(Numbers, ConvertsBetweenUnitsAndRounds)
{
    struct Case {
        double value;
        const char* rowUnit;
        const char* unit;
        int decimals;
        std::optional<double> shown;
    };
    const Case cases[] = {
        {21.5, "C", "C", 1, 21.5},     {21.55, "C", "C", 1, 21.6},  {21.5, "C", "F", 1, 70.7},
        {-40, "C", "F", 2, -40.0},     {70.7, "F", "C", 1, 21.5},   {32, "F", "C", 3, 0.0},
        {100, "F", "C", 2, 37.78},     {21.5, "K", "C", 1, std::nullopt}, {21.5, "", "F", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + c.rowUnit + "->" + c.unit);
        const std::optional<double> got = convertTemperature(c.value, QString::fromLatin1(c.rowUnit),
                                                             QString::fromLatin1(c.unit), c.decimals);
        // Comparing presence first, with ASSERT, stops the test before either optional is
        // dereferenced when only one of them holds a value.
        ASSERT_EQ(got.has_value(), c.shown.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.shown);
        }
    }
}

// Today starts at midnight today. LastWeek goes back 7 days, from 10 March to 3 March. LastMonth
// goes back 30 days to 8 February, not to the same day of the month before. FirstInDatabase with 0
// gives day zero, 1899-12-30, and otherwise gives the stored moment exactly. The end is always now
// with its 640 ms dropped.
TEST(Period, ResetStartDatetimeFromAnInjectedNow)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 25, 31, 640));
    struct Case {
        StartDate start;
        double first;
        QDate fromDate;
        QTime fromTime;
    };
    const Case cases[] = {
        {StartDate::Today, 0, QDate(2026, 3, 10), QTime(0, 0)},
        {StartDate::LastWeek, 0, QDate(2026, 3, 3), QTime(0, 0)},
        {StartDate::LastMonth, 0, QDate(2026, 2, 8), QTime(0, 0)},
        {StartDate::FirstInDatabase, 0, QDate(1899, 12, 30), QTime(0, 0)}, // nothing read in a fresh run
        {StartDate::FirstInDatabase, toDayNumber(QDateTime(QDate(2025, 11, 2), QTime(6, 30, 15))),
         QDate(2025, 11, 2), QTime(6, 30, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.start));
        const Period p = ResetStartDatetime(c.start, now, c.first);
        EXPECT_EQ(p.fromDate, c.fromDate);
        EXPECT_EQ(p.fromTime, c.fromTime);
        EXPECT_EQ(p.toDate, QDate(2026, 3, 10));
        EXPECT_EQ(p.toTime, QTime(14, 25, 31)); // the field holds whole seconds
    }
    // Just after midnight a week back is still seven days back.
    EXPECT_EQ(ResetStartDatetime(StartDate::LastWeek, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1)), 0).fromDate,
              QDate(2025, 12, 25));
}

// from() and to() are day numbers, so 3 March 00:00 to 10 March 12:00 is 7.5. The title puts two
// spaces before the second time but one before the first.
TEST(Period, BoundsAndTitle)
{
    Period p{QDate(2026, 3, 3), QTime(0, 0), QDate(2026, 3, 10), QTime(12, 0)};
    EXPECT_DOUBLE_EQ(p.from(), toDayNumber(QDateTime(QDate(2026, 3, 3), QTime(0, 0))));
    EXPECT_DOUBLE_EQ(p.to() - p.from(), 7.5);
    EXPECT_EQ(p.title(), DateToStr(QDate(2026, 3, 3)) + QStringLiteral(" (00:00:00) - ") + DateToStr(QDate(2026, 3, 10))
                             + QStringLiteral("  (12:00:00)"));
}

SensorSummary summary(const char* id, double avg, double min, double max)
{
    return {QString::fromLatin1(id), avg, min, max};
}

// summaryRows formats with the given decimals, shows an empty name as kNotAvailable and starts
// every row checked. For example, 24.96 becomes "25.0" and 0.04 becomes "0.0". updateCheckedRows
// matches by sensor id: it rewrites checked rows, keeps unchecked rows, and ignores an id such as
// "77" that has no row.
TEST(Summary, RowsUpdatesAndRemoval)
{
    const std::vector<SensorSummary> s{summary("28A1", 21.46, 19.04, 24.96), summary("10FF", -3.1, -5.0, 0.04)};
    const auto nameOf = [](const QString& id) { return id == QLatin1StringView("28A1") ? QStringLiteral("Kitchen") : QString(); };
    std::vector<SummaryRow> rows = summaryRows(s, nameOf, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SummaryRow{QStringLiteral("28A1"), QStringLiteral("Kitchen"), QStringLiteral("21.5"),
                                   QStringLiteral("19.0"), QStringLiteral("25.0"), true}));
    EXPECT_EQ(rows[1], (SummaryRow{QStringLiteral("10FF"), kNotAvailable, QStringLiteral("-3.1"), QStringLiteral("-5.0"),
                                   QStringLiteral("0.0"), true}));
    EXPECT_EQ(summaryRows(s, nameOf, 3)[0].average, QStringLiteral("21.460"));

    // Selected only: checked rows take the new values, unchecked ones keep theirs.
    rows[1].checked = false;
    updateCheckedRows(rows, {summary("28A1", 20, 18, 22), summary("10FF", 1, 1, 1), summary("77", 1, 1, 1)}, 2);
    EXPECT_EQ(rows[0].average, QStringLiteral("20.00"));
    EXPECT_EQ(rows[0].maximum, QStringLiteral("22.00"));
    EXPECT_EQ(rows[1].average, QStringLiteral("-3.1"));
    ASSERT_EQ(rows.size(), 2u); // no row is added
    removeUncheckedRows(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sensor, QStringLiteral("28A1"));
}

// The file exports are the title, a line-break item, the header, another line-break item, then
// every row, checked or not. The mail lines use "|" and have only the first line-break item.
TEST(Export, LinesOfTheTextDelimitedAndMailExports)
{
    const Period p{QDate(2026, 3, 3), QTime(0, 0), QDate(2026, 3, 10), QTime(9, 5, 7)};
    const std::vector<SummaryRow> rows{
        {QStringLiteral("28A1"), QStringLiteral("Kitchen"), QStringLiteral("21.5"), QStringLiteral("19.0"),
         QStringLiteral("25.0"), true},
        {QStringLiteral("10FF"), kNotAvailable, QStringLiteral("-3.1"), QStringLiteral("-5.0"), QStringLiteral("0.0"),
         false}, // unchecked rows are exported too
    };
    const QString title = QStringLiteral("Temperature readings ") + DateToStr(p.fromDate) + QStringLiteral(" (00:00:00) - ")
                          + DateToStr(p.toDate) + QStringLiteral("  (09:05:07)");
    EXPECT_EQ(exportLines(p, rows, kTextSeparator),
              (QStringList{title, QStringLiteral("\r\n"), QStringLiteral("SENSOR_ID\tSensor \tAverage \tMinimum \tMaximum"),
                           QStringLiteral("\r\n"), QStringLiteral("28A1\tKitchen\t21.5\t19.0\t25.0"),
                           QStringLiteral("10FF\t[Not available]\t-3.1\t-5.0\t0.0")}));
    EXPECT_EQ(exportLines(p, rows, kCsvSeparator)[2], QStringLiteral("SENSOR_ID;Sensor ;Average ;Minimum ;Maximum"));
    EXPECT_EQ(exportLines(p, rows, kCsvSeparator)[5], QStringLiteral("10FF;[Not available];-3.1;-5.0;0.0"));
    EXPECT_EQ(mailReportLines(p, rows),
              (QStringList{title, QStringLiteral("\r\n"), QStringLiteral("SENSOR_ID|Sensor |Average |Minimum |Maximum"),
                           QStringLiteral("28A1|Kitchen|21.5|19.0|25.0"),
                           QStringLiteral("10FF|[Not available]|-3.1|-5.0|0.0")}));
    // The line-break items make two empty lines after the title.
    EXPECT_EQ(linesText({QStringLiteral("a"), QStringLiteral("\r\n"), QStringLiteral("b")}),
              QStringLiteral("a\r\n\r\n\r\nb\r\n"));
}

// Only checked rows are planned, in row order. The k-th of them takes the k-th colour in list
// order, and one past the end of the list gets no colour. "$00FF0000" is BGR, so C gets blue. A
// row shown as kNotAvailable is named by its id, and unreadable colour text gives no colour.
TEST(Series, CheckedRowsTakeTheColoursInKeyOrder)
{
    const std::vector<SummaryRow> rows{
        {QStringLiteral("A"), QStringLiteral("Kitchen"), {}, {}, {}, true},
        {QStringLiteral("B"), QStringLiteral("Hall"), {}, {}, {}, false},
        {QStringLiteral("C"), kNotAvailable, {}, {}, {}, true},
        {QStringLiteral("D"), QStringLiteral("Attic"), {}, {}, {}, true},
    };
    // Keys in file order, whatever their names: the k-th checked row takes the k-th.
    const QList<QPair<QString, QString>> colors{{QStringLiteral("1"), QStringLiteral("clLime")},
                                                {QStringLiteral("0"), QStringLiteral("$00FF0000")}};
    const std::vector<SeriesPlan> plan = planSeries(rows, colors);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0], (SeriesPlan{QStringLiteral("A"), QStringLiteral("Kitchen"), rgb(0, 255, 0)}));
    EXPECT_EQ(plan[1], (SeriesPlan{QStringLiteral("C"), QStringLiteral("C"), rgb(0, 0, 255)})); // id for a missing name
    EXPECT_EQ(plan[2], (SeriesPlan{QStringLiteral("D"), QStringLiteral("Attic"), std::nullopt}));
    EXPECT_TRUE(planSeries(rows, {{QStringLiteral("0"), QStringLiteral("nonsense")}})[0].color == std::nullopt);
}

// There is one point list for each plan entry, and rows for ids outside the plan are skipped.
// Values in C or F are converted to the target unit with the given decimals, while other units are
// dropped. For example, B's 70.7 F becomes 21.5 C, and A's 71.6 F becomes 22.0. x is the local
// moment of the day number in milliseconds since the epoch.
TEST(Series, PointsConvertedToTheCurrentUnit)
{
    const double t0 = toDayNumber(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    const double minute = 1.0 / 1440;
    const std::vector<MeasurementRow> rows{
        {QStringLiteral("A"), 21.5, t0, QStringLiteral("C")},
        {QStringLiteral("B"), 70.7, t0, QStringLiteral("F")},
        {QStringLiteral("X"), 30.0, t0 + minute, QStringLiteral("C")}, // not drawn
        {QStringLiteral("A"), 71.6, t0 + 2 * minute, QStringLiteral("F")},
        {QStringLiteral("A"), 5.0, t0 + 3 * minute, QStringLiteral("K")}, // another unit adds nothing
        {QStringLiteral("B"), 22.0, t0 + 4 * minute, QStringLiteral("C")},
    };
    const std::vector<SeriesPlan> plan{{QStringLiteral("A"), {}, {}}, {QStringLiteral("B"), {}, {}}};
    const std::vector<QList<QPointF>> points = seriesPoints(rows, plan, QStringLiteral("C"), 1);
    ASSERT_EQ(points.size(), 2u);
    const auto ms = [](double day) { return double(fromDayNumber(day).toMSecsSinceEpoch()); };
    EXPECT_EQ(points[0], (QList<QPointF>{{ms(t0), 21.5}, {ms(t0 + 2 * minute), 22.0}}));
    EXPECT_EQ(points[1], (QList<QPointF>{{ms(t0), 21.5}, {ms(t0 + 4 * minute), 22.0}}));

    const std::vector<QList<QPointF>> inF = seriesPoints(rows, plan, QStringLiteral("F"), 2);
    EXPECT_EQ(inF[0], (QList<QPointF>{{ms(t0), 70.7}, {ms(t0 + 2 * minute), 71.6}}));
    EXPECT_EQ(leftAxisTitle(QStringLiteral("F")), QStringLiteral("Temperature°F"));
    EXPECT_EQ(bottomAxisTitle(), QStringLiteral("Date/Time"));
}

// DayNumberClock must agree with fromDayNumber at every hour of 2026, 17 s past the hour. Where
// the Berlin zone file exists, TZ is set to it, and tzset makes the C library read TZ again. That
// way both clock changes of that zone fall inside the year.
TEST(Series, ClockFollowsTheLocalZoneAcrossAYear)
{
    // A zone with clock changes, when the system has it.
    const QByteArray oldTz = qgetenv("TZ");
    if (QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"))) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    DayNumberClock clock;
    // Hour by hour over a year (both clock changes of zones that have them).
    const double start = toDayNumber(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // 365*24 is 8760 hourly checks.
    for (int h = 0; h < 365 * 24; h += 1) {
        const double day = start + h / 24.0 + 17.0 / 86400; // 17 s past the hour
        ASSERT_EQ(clock.msSinceEpoch(day), fromDayNumber(day).toMSecsSinceEpoch()) << h;
    }
    // TZ is put back as it was, unset if it had not been set before the test.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

} // namespace
