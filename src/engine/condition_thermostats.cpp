#include "engine/condition_thermostats.h"

#include "engine/condition_numbers.h"
#include "engine/condition_switch.h"

#include <QStringList>

#include <stdexcept>

namespace ha {

namespace {

const std::string kBothTrue = "1 AND 1";

ThermostatExpressions sensorNotAvailable()
{
    return {kBothTrue, kBothTrue, true};
}

void storeDefault(ConditionTable& table, int row, int cell, const char* value)
{
    if (table.cell(row, cell).isEmpty())
        table.setCell(row, cell, QString::fromLatin1(value));
}

// The Low side's joiner comes straight from the file: only "AND" stays "AND",
// anything else is read as "OR", so no other text reaches the evaluator.
const char* lowJoiner(const QString& cell)
{
    return cell == QLatin1String("AND") ? "AND" : "OR";
}

std::string ascii(const QString& text)
{
    return text.toStdString();
}

// The sensor a cell "ID"+identifier names; nullopt for an empty cell or an
// identifier that is not in the list.
std::optional<SensorValue> sensorOfCell(const SensorReadings& sensors, const QString& cell)
{
    if (cell.isEmpty())
        return std::nullopt;
    return sensors.find(cell.mid(2));
}

// A configured sensor that is not in the list or did not answer.
bool notAvailable(const QString& cell, const std::optional<SensorValue>& reading)
{
    return !cell.isEmpty() && (!reading || reading->absent());
}

// The temperature of a reading the normal thermostat acts on. A failed or
// power-on reading is replaced by the substitution later, whatever its number.
double temperatureOf(const SensorValue& reading, const QString& sensorCell)
{
    if (reading.failedValue())
        return reading.number.value_or(0.0);
    if (!reading.number || reading.notThermometer)
        throw std::runtime_error(("Sensor " + sensorCell.mid(2) + ": '" + reading.valueText
                                  + "' is not a valid floating point value")
                                     .toStdString());
    return *reading.number;
}

// A failed reading forces the Low side; following terms join the forced value.
void substitute(std::string& high, std::string& low, const QString& op)
{
    if (isJoinOperator(op)) {
        low = "1 OR ";
        high = "0 AND ";
    } else {
        low = "1";
        high = "0";
    }
}

ThermostatExpressions registered(const ConditionRow& row, const std::string& high, const std::string& low)
{
    return {enabledExpression(row, high), enabledExpression(row, low), false};
}

} // namespace

ThermostatExpressions buildNormalThermostat(ConditionTable& table, int row, const SensorReadings& sensors)
{
    const ConditionRow& r = table.row(row);
    static constexpr int kSensorCells[3] = {13, 17, 21};
    std::optional<SensorValue> s[3];
    bool missing = false;
    for (int k = 0; k < 3; ++k) {
        s[k] = sensorOfCell(sensors, r[kSensorCells[k]]);
        missing = missing || notAvailable(r[kSensorCells[k]], s[k]);
    }
    if (missing)
        return sensorNotAvailable();

    std::string h = "0";
    std::string l = "0";
    if (s[0]) {
        const double t = temperatureOf(*s[0], r[13]);
        const double upper = temperatureCell(table, row, 14);
        const double lower = temperatureCell(table, row, 15);
        const QString& op = r[16];
        storeDefault(table, row, 24, "OR");
        if (isSwitchOperator(op)) {
            h = std::string(truthText(t >= upper)) + " " + ascii(op);
            l = std::string(truthText(lower >= t)) + " " + lowJoiner(table.cell(row, 24)) + " ";
        } else {
            h = truthText(t >= upper);
            l = truthText(lower >= t);
        }
        if (s[0]->failedValue())
            substitute(h, l, op);
    }
    if (s[1]) {
        const double t = temperatureOf(*s[1], r[17]);
        const double upper = temperatureCell(table, row, 18);
        const double lower = temperatureCell(table, row, 19);
        const QString& op = r[20];
        storeDefault(table, row, 25, "OR");
        h += std::string(" ") + truthText(t >= upper);
        l += std::string(" ") + truthText(lower >= t);
        if (isSwitchOperator(op)) {
            h += " " + ascii(op);
            l += std::string(" ") + lowJoiner(table.cell(row, 25)) + " ";
        }
        if (s[1]->failedValue())
            substitute(h, l, op);
    }
    if (s[2]) {
        const double t = temperatureOf(*s[2], r[21]);
        const double upper = temperatureCell(table, row, 22);
        const double lower = temperatureCell(table, row, 23);
        h += std::string(" ") + truthText(t >= upper);
        l += std::string(" ") + truthText(lower >= t);
        if (s[2]->failedValue()) {
            l = "1";
            h = "0";
        }
    }
    return registered(r, h, l);
}

namespace {

// One comparison of a differential thermostat, its cells starting at `base`
// (sensor A, comparison, reference kind, sensor B, fixed temperature,
// hysteresis).
struct DifferentialCondition {
    int base;
    int highJoinCell; // 0 for the last condition
    int lowJoinCell;
    bool hasThreshold;
};

constexpr DifferentialCondition kDifferential[3] = {
    {120, 126, 118, true},
    {127, 133, 119, false},
    {134, 0, 0, false},
};

bool referencesSensor(const ConditionRow& r, const DifferentialCondition& c)
{
    return r[c.base + 2] == QLatin1String("0");
}

} // namespace

ThermostatExpressions buildDifferentialThermostat(ConditionTable& table, int row, const SensorReadings& sensors)
{
    const ConditionRow& r = table.row(row);
    std::optional<SensorValue> a[3];
    std::optional<SensorValue> b[3];
    bool missing = false;
    for (int k = 0; k < 3; ++k) {
        const DifferentialCondition& c = kDifferential[k];
        a[k] = sensorOfCell(sensors, r[c.base]);
        missing = missing || notAvailable(r[c.base], a[k]);
        if (!a[k] || !referencesSensor(r, c))
            continue;
        // A condition measured against a sensor B that is not there has no
        // reference: it is as unavailable as a missing sensor A.
        b[k] = sensorOfCell(sensors, r[c.base + 3]);
        const bool noReference = !b[k] || b[k]->absent() || (!b[k]->number && !b[k]->failedValue());
        missing = missing || noReference;
    }
    if (missing)
        return sensorNotAvailable();

    std::string h = "0";
    std::string l = "0";
    for (int k = 0; k < 3; ++k) {
        const DifferentialCondition& c = kDifferential[k];
        if (!a[k])
            continue;
        if (!a[k]->number && !a[k]->failedValue())
            continue; // a reading that does not parse leaves the condition out
        const double ta = a[k]->number.value_or(0.0);
        bool failed = a[k]->failedValue();

        const QString& kind = r[c.base + 2];
        double tb = 0.0;
        if (kind == QLatin1String("0")) {
            tb = b[k]->number.value_or(0.0);
            failed = failed || b[k]->failedValue();
        } else if (kind == QLatin1String("1")) {
            // A fixed temperature is never a failed reading, even 85.0.
            tb = temperatureCell(table, row, c.base + 4);
        } else {
            throwCellError(row, c.base + 2, "'" + kind + "' is neither 0 nor 1");
        }

        const QString& comparison = r[c.base + 1];
        if (comparison != QLatin1String(">") && comparison != QLatin1String("<"))
            throwCellError(row, c.base + 1, "'" + comparison + "' is neither > nor <");
        const bool below = comparison == QLatin1String("<");
        const int threshold = c.hasThreshold ? parseWholeNumber(r[140]).value_or(0) : 0;
        storeDefault(table, row, c.base + 5, "1");
        const double hysteresis = temperatureCell(table, row, c.base + 5);

        const double reference = tb + threshold;
        const char* passed = truthText(below ? reference > ta : ta > reference);
        const double back = below ? ta - reference : reference - ta;
        const char* released = truthText(back > hysteresis);

        const QString op = c.highJoinCell ? r[c.highJoinCell] : QString();
        if (c.lowJoinCell)
            storeDefault(table, row, c.lowJoinCell, "OR");
        const bool joined = c.highJoinCell && isJoinOperator(op);
        if (k == 0) {
            h = passed;
            l = released;
        } else {
            h += std::string(" ") + passed;
            l += std::string(" ") + released;
        }
        if (joined) {
            h += " " + ascii(op);
            l += std::string(" ") + lowJoiner(table.cell(row, c.lowJoinCell)) + " ";
        }
        if (failed) {
            if (c.highJoinCell) {
                substitute(h, l, op);
            } else {
                l = "1";
                h = "0";
            }
        }
    }
    return registered(r, h, l);
}

ThermostatExpressions buildAverageThermostat(ConditionTable& table, int row, const SensorReadings& sensors)
{
    const ConditionRow& r = table.row(row);
    const double upper = temperatureCell(table, row, 141);
    const double lower = temperatureCell(table, row, 142);
    double sum = 0.0;
    int count = 0;
    for (const QString& id : r[143].split(u';', Qt::SkipEmptyParts)) {
        const auto reading = sensors.find(id);
        if (reading && reading->usable()) {
            sum += *reading->number;
            ++count;
        }
    }
    if (count < 2)
        return sensorNotAvailable();
    const double average = sum / count;
    return registered(r, truthText(average > upper), truthText(lower >= average));
}

} // namespace ha
