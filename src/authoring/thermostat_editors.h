#pragma once

// The editors of existing thermostat conditions without widgets: each loads
// every value it shows from the row being edited, describes the edited
// condition and gives the changed row to save. Sensors are looked up in the
// main window's sensor list by the row's "ID" + identifier cells.

#include "authoring/sensor_list_entry.h"
#include "authoring/tenths.h"
#include "authoring/wizard_state.h"
#include "engine/condition_table.h"

#include <QList>
#include <QString>

#include <array>

namespace ha {

// What every editor knows of the relay it edits.
struct EditedRelay {
    QString ftNaziv; // the relay's display name
    QString unit = QString::fromUtf8("\xC2\xB0" "C");
    int decimals = 1; // "Decimals": 1 to 3, for the average display
};

namespace editor_texts {
// "Please wait until sensors detect completelly!" (normal and average editors).
inline const QString kWaitForSensors = QStringLiteral("Please wait until sensors detect completelly!");
// The differential editor's spelling of the same message.
inline const QString kWaitForSensorsDifferential = QStringLiteral("Please wait until the sensors detect completely!");
} // namespace editor_texts

// "Relay" + cell 1 + " (" + name + ")" + " if ".
QString editorSubject(const ConditionRow& row, const QString& ftNaziv);
// "Turn ON " when cell 2 is "1", else "Turn OFF "; offPhrase the other one.
QString onPhrase(const ConditionRow& row);
QString offPhrase(const ConditionRow& row);

// ---------------------------------------------------------------- normal thermostat

struct NormalEditorLine {
    bool found = false;                        // its sensor is in the sensor list: spinners enabled
    QString sensorId;                          // the cell without "ID"
    QString sensorName = QStringLiteral("Sensor name");
    QString current;                           // "Current: " + temperature text, empty when not found
    LimitPair limits{0, 0};                    // tenths
    QString highText = QStringLiteral("0");
    QString lowText = QStringLiteral("0");
};

enum class LimitStep { HighUp, HighDown, LowUp, LowDown };

class NormalThermostatEditor {
public:
    void load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay);
    QString title() const { return QStringLiteral("Edit temperature: ") + relay_.ftNaziv; }
    const QString& oldDescription() const { return row_[40]; }
    const NormalEditorLine& line(int index) const { return lines_.at(index); } // 0..2
    void step(int index, LimitStep step);
    // The 500 ms refresh of the "Current:" labels.
    void refresh(const SensorList& sensors);
    QString describe() const;
    ConditionRow save() const;

private:
    ConditionRow row_{};
    EditedRelay relay_;
    std::array<NormalEditorLine, 3> lines_{};
};

// ---------------------------------------------------------------- differential thermostat

struct DifferentialEditorTerm {
    bool used = false;            // term 1 always; terms 2 and 3 when their T1 is found ("Not used" otherwise)
    bool t1Found = false;
    QString label;                // "(" + T1 name, or "Not used"
    QString t1Name;
    Comparison comparison = Comparison::Greater;
    bool sensorReference = false; // compares with T2, not with a temperature
    QString t2Name;
    int temperature = 0;          // tenths
    int hysteresis = 0;
    QString temperatureText = QStringLiteral("0.0");
    QString hysteresisText = QStringLiteral("0.0");
    bool comparisonEnabled = false;
    bool temperatureEnabled = false;
    bool hysteresisEnabled = false;

    // The reference label: T2's name + ")" or the temperature.
    QString referenceLabel() const { return sensorReference ? t2Name + u')' : temperatureText; }
};

class DifferentialThermostatEditor {
public:
    void load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay);
    QString title() const { return QStringLiteral("Edit Thermostat settings: ") + relay_.ftNaziv; }
    const QString& oldDescription() const { return row_[40]; }
    const DifferentialEditorTerm& term(int index) const { return terms_.at(index); } // 0..2
    int threshold() const { return threshold_; }

    void setComparison(int index, Comparison comparison);
    void stepTemperature(int index, int tenths);
    void stepHysteresis(int index, int tenths);
    void setThreshold(int threshold);

    QString describe() const;
    ConditionRow save() const;

private:
    void setTemperature(DifferentialEditorTerm& t, int tenths);
    void setHysteresis(DifferentialEditorTerm& t, int tenths);

    ConditionRow row_{};
    EditedRelay relay_;
    std::array<DifferentialEditorTerm, 3> terms_{};
    int threshold_ = 0;
    QString keptSecondHalf_;
};

// ---------------------------------------------------------------- average thermostat

struct AverageEditorRow {
    QString id;
    QString name;
    QString temperature;
    QString present; // "YES", "ERROR" or "NO"
    bool checked = false;
};

class AverageThermostatEditor {
public:
    void load(const ConditionRow& row, const SensorList& sensors, const EditedRelay& relay);
    QString title() const { return QStringLiteral("Edit Average temperature limits for ") + relay_.ftNaziv; }
    const QString& oldDescription() const { return row_[40]; }
    const QList<AverageEditorRow>& rows() const { return rows_; }
    void setChecked(int row, bool checked); // a click on the list
    // The one-second refresh of temperatures and "Present" from the sensor list.
    void refreshStates(const SensorList& sensors);

    int checkedCount() const { return checkedCount_; } // FCheckedlwCount
    QString averageText() const { return averageText_; }
    QString temperatureText() const { return tenthsText(temperature_); }
    QString hysteresisText() const { return tenthsText(hysteresis_); }
    void stepTemperature(int tenths) { temperature_ += tenths; }
    void stepHysteresis(int tenths) { hysteresis_ += tenths; }

    bool canSave() const { return checkedCount_ > 1; }
    QString describe() const;
    ConditionRow save() const;

private:
    void recompute();
    QString lowerLimit() const;

    ConditionRow row_{};
    EditedRelay relay_;
    QList<AverageEditorRow> rows_;
    int temperature_ = 0; // tenths
    int hysteresis_ = 0;
    int checkedCount_ = 0;
    QString averageText_;
};

// "Present" of a sensor list temperature text: "ERROR" for a failed (-100) or
// power-on (85) reading or a text that is no number, "NO" for "-100er", else "YES".
QString presentState(const QString& temperature);

} // namespace ha
