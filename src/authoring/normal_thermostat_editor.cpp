// The normal thermostat editor ("Edit temperature") and what the three
// thermostat editors share.
#include "authoring/thermostat_editors.h"

#include "engine/condition_layout.h"

namespace ha {

QString editorSubject(const ConditionRow& row, const QString& ftNaziv)
{
    // For row[1] "4" and ftNaziv "Pump", this gives "Relay4 (Pump) if ".
    return QStringLiteral("Relay") + row[1] + QStringLiteral(" (") + ftNaziv + QStringLiteral(")") + QStringLiteral(" if ");
}

QString onPhrase(const ConditionRow& row)
{
    // An action cell of "1" means the condition turns the relay on; any other value, including
    // empty, reads as turning it off. offPhrase is the mirror image.
    return row[cells::kAction] == QLatin1String("1") ? QStringLiteral("Turn ON ") : QStringLiteral("Turn OFF ");
}

QString offPhrase(const ConditionRow& row)
{
    return row[cells::kAction] == QLatin1String("1") ? QStringLiteral("Turn OFF ") : QStringLiteral("Turn ON ");
}

namespace {

// Cells 24 and 25 join the low limits of lines 2 and 3; rows of older files may
// leave them empty, which reads as "OR".
QString offJoiner(const ConditionRow& row, int cell)
{
    return row[cell].isEmpty() ? QStringLiteral("OR") : row[cell];
}

} // namespace

void NormalThermostatEditor::load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    for (int k = 0; k < 3; ++k) {
        const cells::NormalTermCells& at = cells::kNormalTerms[k];
        NormalEditorLine line;
        line.sensorId = row[at.sensorCell].mid(2);
        // A line whose sensor is not found keeps its defaults and is skipped by step, refresh,
        // describe and save.
        const SensorListEntry* sensor = row[at.sensorCell].isEmpty() ? nullptr : findSensor(sensors, line.sensorId);
        if (sensor) {
            line.found = true;
            line.sensorName = sensor->name;
            line.current = QStringLiteral("Current: ") + sensor->temperature;
            // The limits are read as tenths {high, low}; unreadable cells give 0.
            line.limits = {tenthsOf(row[at.highCell]).value_or(0), tenthsOf(row[at.lowCell]).value_or(0)};
            line.highText = tenthsText(line.limits.high);
            line.lowText = tenthsText(line.limits.low);
        }
        lines_[k] = line;
    }
}

void NormalThermostatEditor::step(int index, LimitStep step)
{
    // An index outside 0..2 or a line without a sensor is ignored.
    if (index < 0 || index > 2 || !lines_[index].found)
        return;
    NormalEditorLine& line = lines_[index];
    switch (step) {
    case LimitStep::HighUp: line.limits.highUp(); break;
    case LimitStep::HighDown: line.limits.highDown(); break;
    case LimitStep::LowUp: line.limits.lowUp(); break;
    case LimitStep::LowDown: line.limits.lowDown(); break;
    }
    // Both texts are recomputed after any step, so save() writes what the limits now hold.
    line.highText = tenthsText(line.limits.high);
    line.lowText = tenthsText(line.limits.low);
}

void NormalThermostatEditor::refresh(const SensorList& sensors)
{
    // Only the "Current:" reading is refreshed. If a sensor has since vanished, its old reading
    // stays.
    for (NormalEditorLine& line : lines_) {
        if (!line.found)
            continue;
        if (const SensorListEntry* sensor = findSensor(sensors, line.sensorId))
            line.current = QStringLiteral("Current: ") + sensor->temperature;
    }
}

QString NormalThermostatEditor::describe() const
{
    const QString subject = editorSubject(row_, relay_.ftNaziv);
    const QString joiners[3] = {QString(), row_[16], row_[20]};
    const QString offJoiners[3] = {QString(), offJoiner(row_, 24), offJoiner(row_, 25)};
    QString high, low;
    for (int k = 0; k < 3; ++k) {
        const NormalEditorLine& line = lines_[k];
        if (!line.found)
            continue;
        const QString highJoin = k == 0 ? QString() : joiners[k] + u' ';
        const QString lowJoin = k == 0 ? QString() : offJoiners[k] + u' ';
        high += highJoin + line.sensorName + QStringLiteral(" is > ") + line.highText + relay_.unit + u' ';
        low += lowJoin + line.sensorName + QStringLiteral(" is <= ") + line.lowText + relay_.unit + u' ';
    }
    // Each found line adds "<name> is > <high><unit> " to the ON half and "<name> is <=
    // <low><unit> " to the OFF half. Both halves are joined by ", " and each repeats the subject.
    return onPhrase(row_) + subject + high + QStringLiteral(", ") + offPhrase(row_) + subject + low;
}

ConditionRow NormalThermostatEditor::save() const
{
    ConditionRow row = row_;
    // Empty joiner cells are saved as "OR", so the row matches the description just written.
    row[24] = offJoiner(row_, 24);
    row[25] = offJoiner(row_, 25);
    for (int k = 0; k < 3; ++k) {
        if (!lines_[k].found)
            continue;
        row[cells::kNormalTerms[k].highCell] = lines_[k].highText;
        row[cells::kNormalTerms[k].lowCell] = lines_[k].lowText;
    }
    row[40] = describe();
    return row;
}

} // namespace ha
