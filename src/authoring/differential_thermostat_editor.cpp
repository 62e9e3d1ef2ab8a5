// The differential thermostat editor ("Edit Thermostat settings").
#include "authoring/thermostat_editors.h"

#include "engine/condition_layout.h"

#include <algorithm>

namespace ha {

namespace {

QString comparisonText(Comparison c)
{
    return c == Comparison::Less ? QStringLiteral("<") : QStringLiteral(">");
}

// The negated half of the old description, from ", Turn OFF" (or else ", Turn ON") on.
QString secondHalf(const QString& description)
{
    // ", Turn OFF" is searched first, and ", Turn ON" only if it is absent. With neither phrase,
    // nothing is kept and the rebuilt description ends after its first half.
    qsizetype at = description.indexOf(QStringLiteral(", Turn OFF"));
    if (at < 0)
        at = description.indexOf(QStringLiteral(", Turn ON"));
    return at < 0 ? QString() : description.mid(at);
}

} // namespace

void DifferentialThermostatEditor::setTemperature(DifferentialEditorTerm& t, int tenths)
{
    // The value and its display text change together. save() writes the text, so every change must
    // go through these setters.
    t.temperature = tenths;
    t.temperatureText = tenthsText(tenths);
}

void DifferentialThermostatEditor::setHysteresis(DifferentialEditorTerm& t, int tenths)
{
    t.hysteresis = tenths;
    t.hysteresisText = tenthsText(tenths);
}

void DifferentialThermostatEditor::load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    bool ok = false;
    // An unparsable cell gives 0; otherwise the value is clamped to -10..10, so "15" becomes 10.
    const int threshold = row[cells::kThreshold].trimmed().toInt(&ok);
    threshold_ = ok ? std::clamp(threshold, -10, 10) : 0;
    // Cell 40 is the stored description. Its negated half is kept verbatim and appended by
    // describe().
    keptSecondHalf_ = secondHalf(row[40]);

    for (int k = 0; k < 3; ++k) {
        const cells::DifferentialTermCells& at = cells::kDifferentialTerms[k];
        DifferentialEditorTerm t;
        // Sensor cells hold "ID" plus the id, so mid(2) strips the prefix. An empty cell skips the
        // lookup and leaves the term not found.
        const QString t1Id = row[at.sensorCell].mid(2);
        const SensorListEntry* t1 = row[at.sensorCell].isEmpty() ? nullptr : findSensor(sensors, t1Id);
        t.t1Found = t1 != nullptr;
        // Term 1 is always used; terms 2 and 3 only when their sensor is found.
        t.used = k == 0 || t.t1Found;
        // Every value comes from this row, also for a term 1 whose sensor is
        // missing, so Save never writes another relay's values.
        t.t1Name = t1 ? t1->name : t1Id;
        t.label = t.used ? u'(' + t.t1Name : QStringLiteral("Not used");
        t.comparison = row[at.comparisonCell] == QLatin1String("<") ? Comparison::Less : Comparison::Greater;
        const QString t2Id = row[at.referenceSensorCell].mid(2);
        t.sensorReference = !row[at.referenceSensorCell].isEmpty();
        if (t.sensorReference) {
            const SensorListEntry* t2 = findSensor(sensors, t2Id);
            t.t2Name = t2 ? t2->name : t2Id;
        }
        // A missing or unreadable temperature or hysteresis reads as 0 tenths.
        setTemperature(t, tenthsOf(row[at.temperatureCell]).value_or(0));
        setHysteresis(t, tenthsOf(row[at.hysteresisCell]).value_or(0));
        t.comparisonEnabled = k == 0 || t.t1Found;
        t.hysteresisEnabled = k == 0 || t.t1Found;
        // The temperature can only be edited against a fixed-temperature reference, since a sensor
        // reference has no temperature of its own.
        t.temperatureEnabled = t.t1Found && !t.sensorReference;
        terms_[k] = t;
    }
}

void DifferentialThermostatEditor::setComparison(int index, Comparison comparison)
{
    // An index outside 0..2 or a disabled term is ignored. None is refused, so a term always keeps
    // < or >.
    if (index >= 0 && index < 3 && terms_[index].comparisonEnabled && comparison != Comparison::None)
        terms_[index].comparison = comparison;
}

void DifferentialThermostatEditor::stepTemperature(int index, int tenths)
{
    if (index >= 0 && index < 3 && terms_[index].temperatureEnabled)
        setTemperature(terms_[index], terms_[index].temperature + tenths);
}

void DifferentialThermostatEditor::stepHysteresis(int index, int tenths)
{
    if (index >= 0 && index < 3 && terms_[index].hysteresisEnabled)
        setHysteresis(terms_[index], terms_[index].hysteresis + tenths);
}

void DifferentialThermostatEditor::setThreshold(int threshold)
{
    threshold_ = std::clamp(threshold, -10, 10);
}

QString DifferentialThermostatEditor::describe() const
{
    const QString thresholdText = QString::number(threshold_);
    // The threshold shows only when nonzero. For 3 the text is " + Thld(3))", whose last ")"
    // closes term 1 in place of the plain ")".
    const QString th = thresholdText != QLatin1String("0") ? QStringLiteral(" + Thld(") + thresholdText + QStringLiteral("))")
                                                           : QString();
    QString text = onPhrase(row_) + editorSubject(row_, relay_.ftNaziv);
    const DifferentialEditorTerm& t1 = terms_[0];
    const QString reference1 = t1.sensorReference ? t1.t2Name : t1.temperatureText + relay_.unit;
    text += u'(' + t1.t1Name + u' ' + comparisonText(t1.comparison) + u' ' + reference1 + (th.isEmpty() ? QStringLiteral(")") : th);
    // The joiners of terms 2 and 3 are read from cells 126 and 133 as stored; the editor never
    // changes them.
    const QString joiners[3] = {QString(), row_[126], row_[133]};
    for (int k = 1; k < 3; ++k) {
        const DifferentialEditorTerm& t = terms_[k];
        if (!t.used)
            continue;
        const QString reference = t.sensorReference ? t.t2Name + u')' : t.temperatureText + relay_.unit + u')';
        text += u' ' + joiners[k] + u' ' + u'(' + t.t1Name + u' ' + comparisonText(t.comparison) + u' ' + reference;
    }
    return text + keptSecondHalf_;
}

ConditionRow DifferentialThermostatEditor::save() const
{
    // Starting from the loaded row keeps every cell the editor does not touch, such as sensors and
    // joiners. Unused terms are skipped entirely.
    ConditionRow row = row_;
    for (int k = 0; k < 3; ++k) {
        const DifferentialEditorTerm& t = terms_[k];
        if (!t.used)
            continue;
        const cells::DifferentialTermCells& at = cells::kDifferentialTerms[k];
        row[at.comparisonCell] = comparisonText(t.comparison);
        // A sensor reference leaves the temperature cell as it was.
        if (!t.sensorReference)
            row[at.temperatureCell] = t.temperatureText;
        row[at.hysteresisCell] = t.hysteresisText;
    }
    // describe() reads threshold_ rather than the cell, so this can come before the threshold cell
    // is written.
    row[40] = describe();
    row[cells::kThreshold] = QString::number(threshold_);
    return row;
}

} // namespace ha
