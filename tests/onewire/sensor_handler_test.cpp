/*
 * Tests SensorReadingHandler, which turns each SensorReading into a row of SensorListModel, into
 * panel texts, and into calls on a FakeHost that records stored values, captions, placed ids, JSON
 * and mails. The HandlerTest fixture feeds readings in directly. seed() gives a row its previous
 * value and then empties host.stored, so each check sees only the reading under test. A
 * parameterized suite walks the store decision through threshold, decimals, insert-every and the
 * failed and power-on flags. AcquisitionHandlerTest runs a real acquisition thread over the
 * simulated demo net on a virtual clock, and drives the handler by delivering the events posted to
 * it.
 */
#include "onewire/onewire.h"
#include "onewire/tmex_messages.h"
#include "fake_sensor_host.h"
#include "onewire_test_support.h"
#include "platform/onewire_sim.h"
#include "platform/onewire_sim_demo.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace ha {
namespace {

using namespace std::chrono_literals;

// The degree sign the handler puts between the value and the unit letter in row text, captions and
// panels.
const QString kDeg = QStringLiteral("\u00B0");

// Builds a sound thermometer reading with family 0x28 and its description. Pass, threadId, failed
// and powerOn keep their defaults unless a caller sets them.
SensorReading thermometerReading(const QString& id, double value, TDegrees degrees = dgCelsius)
{
    SensorReading r;
    r.romId = id;
    r.family = 0x28;
    r.description = QStringLiteral("(DS18B20) Digital Thermometer");
    r.isThermometer = true;
    r.temperature = value;
    r.degrees = degrees;
    return r;
}

using test::FakeHost;

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApp(); }

    FakeHost host;
    SensorListModel model;
    // handler is constructed from model and host, so both must be declared above it: members are
    // built in declaration order.
    SensorReadingHandler handler{model, host};

    // A row whose last value text is `previous`.
    void seed(const QString& id, double previous, TDegrees degrees = dgCelsius)
    {
        // A first reading for an id only adds a row and stores nothing (see
        // NewSensorAddsARowWithoutStoring). Its value becomes the reference the next reading is
        // compared with, as reference(kId) shows in the refused-store test.
        handler.handleReading(thermometerReading(id, previous, degrees));
        host.stored.clear();
    }
};

const QString kId = QStringLiteral("7C000005124AFF28");

TEST_F(HandlerTest, SmallChangeIsShownButNotStored)
{
    seed(kId, 21.5);
    // With the default one decimal, the raw 21.55 is displayed as 21.6, yet the store decision
    // still uses the raw value against 21.5.
    const auto outcome = handler.handleReading(thermometerReading(kId, 21.55));
    EXPECT_EQ(outcome.action, ReadingOutcome::Action::RowUpdated);
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("21.6") + kDeg + "C");
    EXPECT_TRUE(host.stored.empty()) << "the raw 21.55 lies inside 21.4 .. 21.6";
    EXPECT_EQ(outcome.changePanel, QStringLiteral("Sensor 1 - Previous: 21.5") + kDeg + "C Last: 21.6" + kDeg
                                       + "C -  temperature has not been changed \u00B10.1" + kDeg
                                       + "C since previous measurement");
    // The seeding reading and this one make two measurements for the row.
    EXPECT_EQ(outcome.measurementsPanel, QStringLiteral("Measurements: 2"));
    EXPECT_TRUE(outcome.lastPanel.startsWith(QStringLiteral("Last: ")));
}

// One row of the store table. previous is the seeded value. threshold holds whole, tenths and
// hundredths parts, as in ChangeThreshold{1, 2, 5} = 1.25 below. storedValue is the value expected
// after rounding to decimals.
struct StoreCase {
    const char* name;
    double previous;
    SensorReading reading;
    ChangeThreshold threshold;
    bool insertEvery;
    int decimals;
    std::optional<double> storedValue;  // none: nothing stored
};

// gtest calls PrintTo to describe a parameter in failure output, so a failing case is named by its
// label rather than by a byte dump.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class StoringDecisions : public HandlerTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoringDecisions, FollowTheThresholdAndFlags)
{
    const auto& c = GetParam();
    SensorListSettings settings;
    settings.threshold = c.threshold;
    settings.insertEveryMeasurement = c.insertEvery;
    settings.decimals = c.decimals;
    handler.setSettings(settings);
    // Seeding in the reading's own unit keeps both values comparable: a Fahrenheit case compares
    // 70 against a Fahrenheit value.
    seed(kId, c.previous, c.reading.degrees);
    SensorReading reading = c.reading;
    reading.romId = kId;
    const auto outcome = handler.handleReading(reading);
    if (!c.storedValue) {
        EXPECT_TRUE(host.stored.empty());
        EXPECT_FALSE(outcome.stored);
        return;
    }
    // A stored record carries the id, the unit letter of the reading and the host's fixed time,
    // and the change panel then ends with the insert notice.
    ASSERT_EQ(host.stored.size(), 1u);
    EXPECT_DOUBLE_EQ(host.stored[0].value, *c.storedValue);
    EXPECT_EQ(host.stored[0].id, kId);
    EXPECT_EQ(host.stored[0].unit, unitLetter(reading.degrees));
    EXPECT_EQ(host.stored[0].when, host.fixedNow);
    EXPECT_TRUE(outcome.changePanel.endsWith(QStringLiteral(" - Record inserted")));
}

// -100 °C is the value a failed read carries in the thread tests; converted here, it is -148 in
// Fahrenheit. The failed flag keeps it out of the database in either unit.
SensorReading failedReading(TDegrees degrees)
{
    auto r = thermometerReading(kId, celsiusToUnit(-100.0, degrees), degrees);
    r.failed = true;
    return r;
}

// 85 °C becomes 185 °F here, and it is the powerOn flag that bars it. A plain 85 °F reading is
// stored (Real85FahrenheitIsStored).
SensorReading powerOnReading(TDegrees degrees)
{
    auto r = thermometerReading(kId, celsiusToUnit(85.0, degrees), degrees);
    r.powerOn = true;
    return r;
}

// A device without a temperature: isThermometer is false, so it is never stored, even with a zero
// threshold and insert-every set.
SensorReading idChipReading()
{
    SensorReading r;
    r.romId = kId;
    r.family = 0x01;
    r.isThermometer = false;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoringDecisions,
    ::testing::Values(
        StoreCase{"RiseBeyondThreshold", 21.5, thermometerReading(kId, 21.75), {0, 1, 0}, false, 1, 21.8},
        StoreCase{"FallBeyondThreshold", 21.5, thermometerReading(kId, 21.25), {0, 1, 0}, false, 2, 21.25},
        StoreCase{"InsideThreshold", 21.5, thermometerReading(kId, 21.45), {0, 1, 0}, false, 1, std::nullopt},
        StoreCase{"ZeroThresholdStoresEverything", 21.5, thermometerReading(kId, 21.5), {0, 0, 0}, false, 1, 21.5},
        StoreCase{"WholeDegreeThreshold", 20.0, thermometerReading(kId, 21.5), {2, 0, 0}, false, 1, std::nullopt},
        StoreCase{"NegativeRoundsAwayFromZero", -20.0, thermometerReading(kId, -21.55), {0, 1, 0}, false, 1, -21.6},
        StoreCase{"NegativeThreeDecimals", -1.0, thermometerReading(kId, -0.0625), {0, 5, 0}, false, 3, -0.063},
        StoreCase{"FailedCelsius", 21.5, failedReading(dgCelsius), {0, 1, 0}, false, 1, std::nullopt},
        StoreCase{"FailedFahrenheit", 70.0, failedReading(dgFahrenheit), {0, 1, 0}, false, 1, std::nullopt},
        StoreCase{"PowerOnCelsius", 21.5, powerOnReading(dgCelsius), {0, 1, 0}, false, 1, std::nullopt},
        StoreCase{"PowerOnFahrenheit", 70.0, powerOnReading(dgFahrenheit), {0, 1, 0}, false, 1, std::nullopt},
        StoreCase{"Real85FahrenheitIsStored", 80.0, thermometerReading(kId, 85.0, dgFahrenheit), {0, 1, 0}, false, 1, 85.0},
        StoreCase{"InsertEveryStoresSmallChange", 21.5, thermometerReading(kId, 21.5), {1, 0, 0}, true, 1, 21.5},
        StoreCase{"InsertEveryNeverStoresFailure", 21.5, failedReading(dgCelsius), {0, 0, 0}, true, 1, std::nullopt},
        StoreCase{"NotAThermometer", 21.5, idChipReading(), {0, 0, 0}, false, 1, std::nullopt}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// Each reading 0.04 above the one before: the threshold is measured from the
// last value stored, so the drift is stored every time it adds up to 0.1.
TEST_F(HandlerTest, SlowDriftIsStoredOnceItReachesTheThreshold)
{
    // The default threshold is the 0.1 shown in the first test's panel; two decimals keep the 0.04
    // steps visible.
    SensorListSettings settings;
    settings.decimals = 2;
    handler.setSettings(settings);
    seed(kId, 20.0);
    // Trace: 20.04 and 20.08 stay within 0.1 of 20.0, and 20.12 is stored. 20.16 and 20.20 stay
    // within 0.1 of 20.12, and 20.24 is stored. 20.36 is stored the same way, and 20.40 is only
    // 0.04 past it.
    for (int i = 1; i <= 10; ++i)
        handler.handleReading(thermometerReading(kId, 20.0 + 0.04 * i));
    std::vector<double> values;
    for (const auto& s : host.stored)
        values.push_back(s.value);
    EXPECT_EQ(values, (std::vector<double>{20.12, 20.24, 20.36}));
    // reference() is the last value actually stored, which the next reading is measured from.
    EXPECT_EQ(handler.reference(kId), 20.36);
}

TEST_F(HandlerTest, ReadingTheDatabaseRefusedIsNotTheNewReference)
{
    seed(kId, 20.0);
    // While the host refuses, the store fails, the panel reports the missing connection, and the
    // reference is left at 20.0.
    host.accepting = false;
    auto outcome = handler.handleReading(thermometerReading(kId, 20.5));
    EXPECT_FALSE(outcome.stored);
    EXPECT_TRUE(outcome.changePanel.endsWith(QStringLiteral(" - NOT connected to database")));
    EXPECT_EQ(handler.reference(kId), 20.0);
    host.accepting = true;
    outcome = handler.handleReading(thermometerReading(kId, 20.55));
    EXPECT_TRUE(outcome.stored) << "20.55 is still 0.55 away from the last stored value";
    // The reference holds the rounded stored value, 20.6, not the raw 20.55.
    EXPECT_EQ(handler.reference(kId), 20.6);
}

TEST_F(HandlerTest, LateStatusCompletesTheFourthPanel)
{
    seed(kId, 20.0);
    QStringList panels;
    // Connected after seeding. Only storeFinished for a known row emits the signal, and the
    // reading itself emits none here, so exactly one panel arrives. Its status text takes the
    // place after " - " that the insert notice would hold.
    QObject::connect(&handler, &SensorReadingHandler::changePanelUpdated, [&](const QString& t) { panels << t; });
    handler.handleReading(thermometerReading(kId, 21.0));
    handler.storeFinished(kId, QStringLiteral("Inserted temperature measurement to: Local database at 10:30:00"));
    handler.storeFinished(QStringLiteral("unknown"), QStringLiteral("x"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0], QStringLiteral("Sensor 1 - Previous: 20.0") + kDeg + "C Last: 21.0" + kDeg
                             + "C - Inserted temperature measurement to: Local database at 10:30:00");
}

TEST_F(HandlerTest, NewSensorAddsARowWithoutStoring)
{
    auto reading = thermometerReading(kId, 21.5);
    // The new row counts 5 measurements, one more than the reading's pass number 4.
    reading.pass = 4;
    const auto outcome = handler.handleReading(reading);
    EXPECT_EQ(outcome.action, ReadingOutcome::Action::RowAdded);
    ASSERT_EQ(model.rowCount(), 1);
    const auto& row = model.row(0);
    EXPECT_EQ(row.id, kId);
    EXPECT_EQ(row.name, QStringLiteral("Sensor 1"));
    EXPECT_EQ(row.valueText, QStringLiteral("21.5") + kDeg + "C");
    EXPECT_EQ(row.measurements, 5);
    EXPECT_EQ(row.lastChange, host.fixedNow);
    EXPECT_EQ(row.description, QStringLiteral("(DS18B20) Digital Thermometer"));
    EXPECT_TRUE(host.stored.empty());
    // The host is asked to place each new id; no value is stored for a first reading and no change
    // panel is built.
    EXPECT_EQ(host.placed, QStringList{kId});
    EXPECT_TRUE(outcome.changePanel.isEmpty());

    // Default names number rows in order of arrival, so the second new id becomes "Sensor 2".
    handler.handleReading(thermometerReading(QStringLiteral("AA00000000000128"), 19.0));
    EXPECT_EQ(model.row(1).name, QStringLiteral("Sensor 2"));
}

TEST_F(HandlerTest, ReadingsAreIgnoredWhileConditionsAreOff)
{
    // With conditions off, the reading reaches neither the model nor the JSON sent to the host.
    handler.setIncludeConditions(false);
    const auto outcome = handler.handleReading(thermometerReading(kId, 21.5));
    EXPECT_EQ(outcome.action, ReadingOutcome::Action::Ignored);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(host.json.has_value());
}

TEST_F(HandlerTest, SensorJsonBytes)
{
    // The JSON holds one array per row in model order: id, name and value text, with the degree
    // sign written as &deg. The Fahrenheit reading -3.25 is shown rounded away from zero, as -3.3.
    handler.handleReading(thermometerReading(kId, 21.5));
    ASSERT_TRUE(host.json.has_value());
    EXPECT_EQ(host.json->toUtf8(), QByteArray(R"({"sensor":[["7C000005124AFF28","Sensor 1","21.5&degC"]]})"));

    handler.handleReading(thermometerReading(QStringLiteral("0100000000000028"), -3.25, dgFahrenheit));
    EXPECT_EQ(host.json->toUtf8(),
              QByteArray(R"({"sensor":[["7C000005124AFF28","Sensor 1","21.5&degC"],)"
                         R"(["0100000000000028","Sensor 2","-3.3&degF"]]})"));
}

TEST_F(HandlerTest, SensorJsonEscapesUnusualNames)
{
    // buildSensorJson escapes the quote and the backslash and replaces every degree sign, even
    // inside a name. No rows give an empty array.
    std::vector<SensorSnapshotEntry> rows{{kId, QStringLiteral("Hall \"north\"\\ 5\u00B0"), QStringLiteral("20.0\u00B0C")}};
    EXPECT_EQ(buildSensorJson(rows).toUtf8(),
              QByteArray(R"({"sensor":[["7C000005124AFF28","Hall \"north\"\\ 5&deg","20.0&degC"]]})"));
    EXPECT_EQ(buildSensorJson({}), QStringLiteral(R"({"sensor":[]})"));
}

TEST_F(HandlerTest, NoSensorJsonWhileRelaysAreInUse)
{
    // While relays are in use, no sensor JSON goes to the host at all.
    handler.setRelaysInUse(true);
    handler.handleReading(thermometerReading(kId, 21.5));
    EXPECT_FALSE(host.json.has_value());
}

TEST_F(HandlerTest, ComponentShowsValueOrErrorAndNamesTheRow)
{
    // A component mapped to the id gives the row its name and receives the value text as its
    // caption. A failed or power-on Celsius reading shows "ERROR" there instead.
    host.components[kId] = QStringLiteral("Kitchen");
    handler.handleReading(thermometerReading(kId, 21.5));
    EXPECT_EQ(host.captions[kId], QStringLiteral("21.5") + kDeg + "C");
    EXPECT_EQ(model.row(0).name, QStringLiteral("Kitchen"));

    handler.handleReading(failedReading(dgCelsius));
    EXPECT_EQ(host.captions[kId], QStringLiteral("ERROR"));
    handler.handleReading(powerOnReading(dgCelsius));
    EXPECT_EQ(host.captions[kId], QStringLiteral("ERROR"));
}

TEST_F(HandlerTest, FahrenheitComponentShowsTheFailedReadingAsReadButNeverStoresIt)
{
    host.components[kId] = QStringLiteral("Kitchen");
    seed(kId, 70.0, dgFahrenheit);
    handler.handleReading(failedReading(dgFahrenheit));
    // In Fahrenheit the failed and power-on values are shown as numbers, -148.0 and 185.0, rather
    // than "ERROR".
    EXPECT_EQ(host.captions[kId], QStringLiteral("-148.0") + kDeg + "F");
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("-148.0") + kDeg + "F");
    handler.handleReading(powerOnReading(dgFahrenheit));
    EXPECT_EQ(host.captions[kId], QStringLiteral("185.0") + kDeg + "F");
    EXPECT_TRUE(host.stored.empty()) << "the flags still keep both out of the database";
    // A sound reading of exactly 85 degrees Fahrenheit is no power-on value.
    handler.handleReading(thermometerReading(kId, 85.0, dgFahrenheit));
    // 85 °F is 15 degrees from the seeded 70, beyond the default threshold, so this is the first
    // and only record.
    EXPECT_EQ(host.captions[kId], QStringLiteral("85.0") + kDeg + "F");
    EXPECT_EQ(host.stored.size(), 1u);
}

TEST_F(HandlerTest, DeviceWithoutTemperatureGetsItsOwnRow)
{
    handler.handleReading(thermometerReading(kId, 21.5));
    SensorReading chip;
    chip.romId = QStringLiteral("5A0000DEADBEEF01");
    chip.family = 0x01;
    chip.description = QStringLiteral("(DS1990A), (DS1990R), DS2401, DS2411, 1-Wire net address (registration number) only");
    // The chip gets its own row with an empty value text. Its lookup reports notThermometer and is
    // not usable.
    handler.handleReading(chip);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.row(1).id, chip.romId);
    EXPECT_EQ(model.row(1).description, chip.description);
    EXPECT_TRUE(model.row(1).valueText.isEmpty());
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("21.5") + kDeg + "C") << "the thermometer's row is untouched";
    const auto lookup = model.lookup(chip.romId);
    ASSERT_TRUE(lookup.has_value());
    EXPECT_TRUE(lookup->notThermometer);
    EXPECT_FALSE(lookup->usable());
}

TEST_F(HandlerTest, MissingSensorsAreMarkedAfterACompletedPass)
{
    const QString other = QStringLiteral("AA00000000000128");
    host.components[other] = QStringLiteral("Garage");
    handler.handleReading(thermometerReading(kId, 21.5));
    handler.handleReading(thermometerReading(other, 18.0));

    // checkMissingSensors does nothing while EndReading is false or the pass count is 0. After
    // that, it marks each row whose id is absent from the list.
    EXPECT_TRUE(handler.checkMissingSensors(PassSnapshot{false, 3, {kId}}).isEmpty()) << "pass still running";
    EXPECT_TRUE(handler.checkMissingSensors(PassSnapshot{true, 0, {kId}}).isEmpty()) << "no completed pass yet";
    EXPECT_EQ(model.row(1).valueText, QStringLiteral("18.0") + kDeg + "C");

    // The "Garage" row is marked missing: value -100, text "-100er", MissingRole on the unit cell,
    // and caption "N/A". The listed row keeps its value.
    EXPECT_EQ(handler.checkMissingSensors(PassSnapshot{true, 1, {kId}}), QStringList{other});
    EXPECT_EQ(model.row(1).valueText, QStringLiteral("-100er"));
    EXPECT_TRUE(model.data(model.index(1, SensorListModel::UnitColumn), SensorListModel::MissingRole).toBool());
    EXPECT_EQ(host.captions[other], QStringLiteral("N/A"));
    const auto lookup = model.lookup(other);
    EXPECT_TRUE(lookup->missing);
    EXPECT_EQ(lookup->value, -100.0);
    EXPECT_FALSE(lookup->usable());
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("21.5") + kDeg + "C");
    // A row is returned only by the call that marks it. A new reading of it then clears missing
    // and restores its text.
    EXPECT_TRUE(handler.checkMissingSensors(PassSnapshot{true, 1, {kId}}).isEmpty()) << "reported once";

    handler.handleReading(thermometerReading(other, 18.5));
    EXPECT_EQ(model.row(1).valueText, QStringLiteral("18.5") + kDeg + "C");
    EXPECT_FALSE(model.lookup(other)->missing);
}

TEST_F(HandlerTest, LookupAndSnapshotRowsForTheEngine)
{
    handler.handleReading(thermometerReading(kId, 21.5));
    // A failed reading for a known id updates that row: lookup reports failed and not usable.
    handler.handleReading(failedReading(dgCelsius));  // same id: now failed
    handler.handleReading(thermometerReading(QStringLiteral("AA00000000000128"), 19.25));
    auto lookup = model.lookup(kId);
    ASSERT_TRUE(lookup.has_value());
    EXPECT_TRUE(lookup->failed);
    EXPECT_FALSE(lookup->usable());
    lookup = model.lookup(QStringLiteral("AA00000000000128"));
    EXPECT_TRUE(lookup->usable());
    // The row keeps the rounded value: 19.25 is displayed and looked up as 19.3.
    EXPECT_EQ(lookup->value, 19.3);
    EXPECT_FALSE(model.lookup(QStringLiteral("0000000000000000")).has_value());

    const auto rows = model.snapshotRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, QStringLiteral("AA00000000000128"));
    EXPECT_EQ(rows[1].name, QStringLiteral("Sensor 2"));
    EXPECT_EQ(rows[1].valueText, QStringLiteral("19.3") + kDeg + "C");
}

TEST_F(HandlerTest, ModelColumnsAndCells)
{
    EXPECT_EQ(SensorListModel::columnCaptions(),
              (QStringList{"ID", "Name", "Unit", "Measurements", "Last change", "Hardware"}));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Unit"));
    handler.handleReading(thermometerReading(kId, 21.5));
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.data(model.index(0, SensorListModel::IdColumn)).toString(), kId);
    EXPECT_EQ(model.data(model.index(0, SensorListModel::MeasurementsColumn)).toString(), QStringLiteral("1"));
    EXPECT_EQ(model.data(model.index(0, SensorListModel::HardwareColumn)).toString(),
              QStringLiteral("(DS18B20) Digital Thermometer"));
    // The background colour depends on both the column and the boolean argument.
    EXPECT_EQ(sensorCellStyle(SensorListModel::UnitColumn, false).background, 0xD8EDFCu);
    EXPECT_EQ(sensorCellStyle(SensorListModel::NameColumn, true).background, 0xFF0000u);
    model.setName(0, QStringLiteral("Cellar"));
    EXPECT_EQ(model.row(0).name, QStringLiteral("Cellar"));
}

TEST(ChangeThresholdTest, PartsAndTypedText)
{
    // value() is whole + tenths/10 + hundredths/100, so {1,2,5} gives 1 + 0.2 + 0.05 = 1.25.
    // typedText drops a zero hundredths digit. fromParts rejects a whole part above 5 or tenths
    // above 9, with an error naming the range, and accepts 5, 9, 9.
    EXPECT_DOUBLE_EQ((ChangeThreshold{0, 1, 0}.value()), 0.1);
    EXPECT_DOUBLE_EQ((ChangeThreshold{1, 2, 5}.value()), 1.25);
    EXPECT_EQ((ChangeThreshold{0, 1, 0}.typedText()), QStringLiteral("0.1"));
    EXPECT_EQ((ChangeThreshold{0, 1, 5}.typedText()), QStringLiteral("0.15"));
    QString error;
    EXPECT_FALSE(ChangeThreshold::fromParts(6, 0, 0, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("0 to 5")));
    EXPECT_FALSE(ChangeThreshold::fromParts(0, 10, 0, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("0 to 9")));
    EXPECT_TRUE(ChangeThreshold::fromParts(5, 9, 9).has_value());
}

// --- with the acquisition thread on the simulated net ---------------------

class AcquisitionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApp(); }

    // clock is declared before net because net's time source captures it. acquisition is built
    // last, from both.
    std::shared_ptr<VirtualSensorClock> clock = std::make_shared<VirtualSensorClock>();
    std::shared_ptr<OneWireSimNet> net = makeDemoOneWireNet([c = clock] { return c->nowMs(); });
    FakeHost host;
    SensorListModel model;
    SensorReadingHandler handler{model, host};
    SensorAcquisition acquisition{net, clock};

    // Tests that compare thread ids, or call checkMissingSensors() with no snapshot, call this
    // first.
    void SetUpHandler() { handler.setAcquisition(&acquisition); }

    // Same scheme as the thread tests' runUntil, but it delivers the events posted to the handler.
    // It takes at most 200 sleep-to-sleep steps, each waiting up to 2 s of real time for the
    // thread to sleep, and it gives up early if the thread stops sleeping.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200; ++step) {
            QCoreApplication::sendPostedEvents(&handler);
            if (done())
                return true;
            if (!clock->waitForSleeper(2s))
                break;
            QCoreApplication::sendPostedEvents(&handler);
            if (done())
                return true;
            clock->advanceToNextWakeup(2s);
        }
        return done();
    }
};

TEST_F(AcquisitionHandlerTest, DemoNetFillsTheListThroughPostedEvents)
{
    SetUpHandler();
    // Readings arrive as posted events, so one more delivery after the pass end flushes those
    // still queued.
    auto& thread = acquisition.StartSensorThread({}, &handler);
    ASSERT_TRUE(runUntil([&] { return thread.passSnapshot().EndReading; }));
    QCoreApplication::sendPostedEvents(&handler);
    ASSERT_EQ(model.rowCount(), 3);
    QStringList ids;
    for (const auto& row : model.rows()) {
        ids << row.id;
        EXPECT_TRUE(readingNumber(row.valueText).has_value()) << row.valueText.toStdString();
    }
    ids.sort();
    QStringList expected;
    // Expected ids are built from the demo ROM bytes with the same formatter. Both lists are
    // sorted because row order follows arrival.
    for (const auto& rom : {demoLivingRoomRom(), demoOutsideRom(), demoBoilerRom()}) {
        TmexRom entries{};
        for (int i = 0; i < 8; ++i)
            entries[i] = rom[i];
        expected << formatRomId(entries);
    }
    expected.sort();
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(model.row(model.findRow(expected.filter(QStringLiteral("CDEF0123456710")).value(0))).description,
              QStringLiteral("(DS1920,DS1820,DS18S20) Temperature sensor with alarm trips"));
}

TEST_F(AcquisitionHandlerTest, ReadingsOfAReplacedThreadAreIgnored)
{
    SetUpHandler();
    acquisition.StartSensorThread({}, &handler);
    auto stale = thermometerReading(kId, 30.0);
    // Adding 1000 gives an id that is not the current thread's, so the handler drops the reading
    // and adds no row.
    stale.threadId = acquisition.thread()->threadId() + 1000;
    QCoreApplication::postEvent(&handler, new SensorReadingEvent(stale));
    QCoreApplication::sendPostedEvents(&handler);
    EXPECT_EQ(model.findRow(kId), -1);

    auto current = stale;
    current.threadId = acquisition.thread()->threadId();
    QCoreApplication::postEvent(&handler, new SensorReadingEvent(current));
    QCoreApplication::sendPostedEvents(&handler);
    EXPECT_EQ(model.findRow(kId), 0);
}

TEST_F(AcquisitionHandlerTest, UnpluggedSensorTurnsMissingAtTheNextPassEnd)
{
    SetUpHandler();
    // A count of 1 means the first pass and its pause are over. The device is detached before the
    // second pass, which must then end with the count still 1.
    auto& thread = acquisition.StartSensorThread({dgCelsius, 1, 750}, &handler);
    ASSERT_TRUE(runUntil([&] { return thread.Brojmerenja() == 1; }));
    net->setAttached(demoOutsideRom(), false);
    ASSERT_TRUE(runUntil([&] { return thread.Brojmerenja() == 1 && thread.passSnapshot().EndReading; }));
    handler.checkMissingSensors();
    int missing = 0;
    for (const auto& row : model.rows())
        missing += row.missing ? 1 : 0;
    EXPECT_EQ(missing, 1);
    // The missing row is the detached device's, found by rebuilding its ROM.
    EXPECT_EQ(model.row(model.findRow(formatRomId(RomCode{0x28, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, demoOutsideRom()[7]})))
                  .valueText,
              QStringLiteral("-100er"));
}

TEST_F(AcquisitionHandlerTest, ErrorIsReportedOnceAndRestartRecovers)
{
    SetUpHandler();
    // A start-session result of 0 yields the port-busy message. check() returns true on every
    // repaint while the error lasts, but the mail, log entry and error-server text go out once,
    // and the sensor JSON is set to an empty string.
    net->setStartSessionResult(0);
    SensorErrorMonitor monitor(host);
    auto& thread = acquisition.StartSensorThread({}, &handler);
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
    for (int repaint = 0; repaint < 5; ++repaint)
        EXPECT_TRUE(monitor.check(acquisition.thread()));
    const QString message = QStringLiteral("Port not available, it is being used by another application");
    ASSERT_EQ(host.mails.size(), 1u);
    EXPECT_EQ(host.mails[0].first, host.fixedNow.toString(Qt::ISODate)
                                       + QStringLiteral(": CV_Home_Automation hardware failure notification!"));
    EXPECT_EQ(host.mails[0].second, message);
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_EQ(host.log[0], host.fixedNow.toString(Qt::ISODate) + QStringLiteral(": 1-wire connection error(") + message + ")");
    EXPECT_EQ(host.errorServer, message);
    EXPECT_EQ(host.json, QString());

    const auto lines = monitor.panelLines();
    // The error panel has nine lines; the restart prompt and the red error text sit at fixed
    // indexes.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3].text, QStringLiteral("CLICK HERE to restart.."));
    EXPECT_EQ(lines[6].text, QStringLiteral("-USB port adapter, port 1"));
    EXPECT_EQ(lines[8].text, QStringLiteral("-") + message);
    EXPECT_TRUE(lines[8].red);
    EXPECT_EQ(lines[4].x, 10);

    net->setStartSessionResult(std::nullopt);
    // After the start result is cleared, restart gives a fresh thread with its count at 0 and
    // clears the monitor's error flag.
    auto& restarted = monitor.restart(acquisition, {}, &handler);
    EXPECT_FALSE(monitor.sensorError());
    EXPECT_EQ(restarted.Brojmerenja(), 0);
    ASSERT_TRUE(runUntil([&] { return restarted.passSnapshot().EndReading; }));
    EXPECT_FALSE(monitor.check(acquisition.thread()));
    EXPECT_EQ(model.rowCount(), 3);

    // A new failure is a new occurrence and is reported again.
    acquisition.StopSensorThread();
    // Setup result 3 yields the "does not exist" message. As a new occurrence it is logged again,
    // so the log reaches two entries.
    net->setSetupResult(3);
    acquisition.StartSensorThread({}, &handler);
    ASSERT_TRUE(test::waitUntil([&] { return acquisition.thread()->status().suspended; }));
    EXPECT_TRUE(monitor.check(acquisition.thread()));
    EXPECT_EQ(host.log.size(), 2);
    EXPECT_EQ(host.errorServer, QStringLiteral("1-Wire network does not exist"));
}

TEST_F(AcquisitionHandlerTest, NoMailWhenNotificationIsInactive)
{
    // With mail inactive, the failure is still logged but not mailed.
    host.mailActive = false;
    net->setSetupResult(0);
    SensorErrorMonitor monitor(host);
    acquisition.StartSensorThread({}, &handler);
    ASSERT_TRUE(test::waitUntil([&] { return acquisition.thread()->status().suspended; }));
    EXPECT_TRUE(monitor.check(acquisition.thread()));
    EXPECT_TRUE(host.mails.empty());
    EXPECT_EQ(host.log.size(), 1);
}

TEST_F(AcquisitionHandlerTest, StatusWindowLabels)
{
    // Without a thread, the labels show the deactivated state and the fields have empty values.
    auto labels = buildOneWireStatus(nullptr, QString());
    EXPECT_EQ(labels.light, OneWireStatusLabels::Light::Face);
    EXPECT_EQ(labels.status, QStringLiteral("1 wire network deactivated"));
    EXPECT_EQ(labels.crc, QStringLiteral("CRC check: "));
    EXPECT_EQ(labels.resolution, QStringLiteral("Resolution: "));

    for (const auto& rom : {demoLivingRoomRom(), demoOutsideRom(), demoBoilerRom()})
        std::static_pointer_cast<SimThermometer>(net->find(rom))->setCorruptCrc(true);
    auto& thread = acquisition.StartSensorThread({}, &handler);
    ASSERT_TRUE(runUntil([&] { return thread.passSnapshot().EndReading; }));
    auto status = thread.status();
    labels = buildOneWireStatus(&thread, acquisition.adapterText());
    EXPECT_EQ(labels.light, OneWireStatusLabels::Light::Red) << "between passes the net is not active";
    EXPECT_EQ(labels.adapter, QStringLiteral("Adapter: USB port adapters, port 1"));
    EXPECT_EQ(labels.speed, QStringLiteral("Communication speed: Normal communication speed"));
    EXPECT_EQ(labels.time, QStringLiteral("Total read time: ") + status.ROMid + QStringLiteral(" - 750 msec."));
    EXPECT_EQ(labels.reading, QStringLiteral("Reading: ") + status.ROMid + ", "
                                  + QString::number(status.OcitajTemperaturu, 'g', QLocale::FloatingPointShortest)
                                  + kDeg + "C, " + status.SensorDescription);
    EXPECT_EQ(labels.crc, QStringLiteral("CRC check: ") + status.ROMid + " - " + kCrcMismatchText);
    EXPECT_EQ(status.OcitajTemperaturu, -100.0);

    // Mid-pass the light is green.
    ASSERT_TRUE(clock->advanceToNextWakeup());  // pause over: the next pass starts
    // Waiting for the sleeper puts the thread inside the new pass's conversion wait, where the
    // light is checked.
    ASSERT_TRUE(clock->waitForSleeper());
    EXPECT_EQ(buildOneWireStatus(&thread, acquisition.adapterText()).light, OneWireStatusLabels::Light::Green);
}

} // namespace
} // namespace ha
