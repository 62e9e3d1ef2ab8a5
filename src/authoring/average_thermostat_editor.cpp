// The average thermostat editor ("Edit Average temperature limits").
#include "authoring/condition_formats.h"
#include "authoring/thermostat_editors.h"

#include "engine/condition_layout.h"

#include <QStringList>

namespace ha {

namespace {

// The number of a temperature text without its two-character unit.
std::optional<double> temperatureNumber(const QString& text)
{
    if (text.size() < 2)
        return std::nullopt;
    return readDecimal(text.chopped(2));
}

bool failedOrPowerOn(const QString& text)
{
    const std::optional<double> t = temperatureNumber(text);
    return t && (*t == -100 || *t == 85);
}

} // namespace

QString presentState(const QString& temperature)
{
    if (temperature == QLatin1String("-100er"))
        return QStringLiteral("NO");
    const std::optional<double> t = temperatureNumber(temperature);
    if (!t || *t == -100 || *t == 85)
        return QStringLiteral("ERROR");
    return QStringLiteral("YES");
}

void AverageThermostatEditor::load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    rows_.clear();
    QStringList ids;
    for (const QString& id : row[cells::kAverageSensors].split(u';', Qt::SkipEmptyParts)) {
        ids.append(id);
        if (const SensorListEntry* s = findSensor(sensors, id)) {
            const QString present = presentState(s->temperature);
            rows_.append({id, s->name, s->temperature, present, present == QLatin1String("YES")});
        } else {
            rows_.append({id, QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("NO"), false});
        }
    }
    for (const SensorListEntry& s : sensors)
        if (!ids.contains(s.id))
            rows_.append({s.id, s.name, s.temperature, QStringLiteral("YES"), false});
    temperature_ = tenthsOf(row[cells::kAverageTemperature]).value_or(0);
    hysteresis_ = temperature_ - tenthsOf(row[cells::kAverageLowerLimit]).value_or(0);
    recompute();
}

void AverageThermostatEditor::setChecked(int row, bool checked)
{
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row].checked = checked;
    recompute();
}

void AverageThermostatEditor::refreshStates(const SensorList& sensors)
{
    for (AverageEditorRow& row : rows_) {
        const SensorListEntry* s = findSensor(sensors, row.id);
        if (!s)
            continue;
        row.temperature = s->temperature;
        row.present = presentState(s->temperature);
    }
    recompute();
}

void AverageThermostatEditor::recompute()
{
    double sum = 0;
    checkedCount_ = 0;
    for (AverageEditorRow& row : rows_) {
        if (failedOrPowerOn(row.temperature) || row.temperature == QLatin1String("N/A"))
            row.checked = false;
        if (!row.checked)
            continue;
        if (const std::optional<double> t = temperatureNumber(row.temperature);
            t && row.temperature != QLatin1String("-100er")) {
            sum += *t;
            ++checkedCount_;
        }
    }
    averageText_ = decimalsText(checkedCount_ > 0 ? sum / checkedCount_ : 0.0, relay_.decimals);
}

QString AverageThermostatEditor::lowerLimit() const
{
    return shortestDecimal((temperature_ - hysteresis_) / 10.0);
}

QString AverageThermostatEditor::describe() const
{
    QStringList names;
    for (const AverageEditorRow& row : rows_)
        if (row.checked)
            names.append(row.name);
    const QString n = names.join(QStringLiteral(", "));
    const QString subject = editorSubject(row_, relay_.ftNaziv);
    return onPhrase(row_) + subject + n + QStringLiteral(" AVERAGE Temperature is > ") + temperatureText() + relay_.unit
        + QStringLiteral(", ") + offPhrase(row_) + subject + n + QStringLiteral(" AVERAGE Temperature is <= ")
        + lowerLimit() + relay_.unit;
}

ConditionRow AverageThermostatEditor::save() const
{
    ConditionRow row = row_;
    QStringList ids;
    for (const AverageEditorRow& r : rows_)
        if (r.checked)
            ids.append(r.id);
    row[29] = QStringLiteral("2");
    row[cells::kAverageTemperature] = temperatureText();
    row[cells::kAverageLowerLimit] = lowerLimit();
    row[cells::kAverageSensors] = ids.join(u';');
    row[40] = describe();
    return row;
}

} // namespace ha
