#pragma once

// The condition wizard "Set Relay conditions" without widgets: its pages and
// their order, which buttons and lists are enabled, what every button does, the
// questions it asks and the row it finally gives. The window shows this state
// and forwards the user's actions; the row builder turns the state into the
// working row and the description.

#include "authoring/row_builder.h"
#include "authoring/sensor_list_entry.h"
#include "authoring/tenths.h"
#include "authoring/time_fields.h"
#include "authoring/weekly_days.h"
#include "authoring/wizard_state.h"
#include "engine/condition_table.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace ha {

class RelayObject;
struct DelayTimerState;

enum class WizardPage {
    Tip = 0,              // pgTip
    Switch = 1,           // pgSwitch
    SwitchConditions = 2, // pgSwitchUslovi
    Finish = 3,           // pgFinish
    NormalThermostat = 4, // pgtermostat
    TimerType = 5,        // pgtimertip
    Pulse = 6,            // pgPulse
    Weekly = 7,           // pgWeekly
    Delay = 8,            // pgdelaytimer
    ThermostatType = 9,   // pgchosetermostat
    Differential = 10,    // pgdifferential
    SinglePulse = 11,     // pgsinglepulse
    Average = 12,         // pgavaregethermostat
};
inline constexpr int kWizardPageCount = 13;

// A page's title and the frame buttons it shows.
struct WizardPageInfo {
    const char* name;
    const char* title;
    bool back, next, cancel, finishOnly;
};
const WizardPageInfo& wizardPageInfo(WizardPage page);

// How a message is shown: a plain message box, an information box with OK, an
// information or error box with a single Cancel button.
enum class MessageKind { Plain, Information, InformationCancel, ErrorCancel };

struct WizardPrompts {
    std::function<bool(const QString&)> confirm;                   // Yes/No; unset answers Yes
    std::function<void(MessageKind, const QString&)> message;      // unset shows nothing
};

// What the wizard reads from the main window each time it opens.
struct WizardInputs {
    QList<RelayRef> relays;               // every relay object: number and list text
    const ConditionTable* table = nullptr;
    QString preselect;                    // FCondRele: a relay list text, or empty
    SensorList sensors;                   // the main window's sensor list
    bool sensorListVisible = true;
    QString unit = QString::fromUtf8("\xC2\xB0" "C");
    int decimals = 1;                     // "Decimals": 1 to 3
};

namespace wizard_texts {
inline const QString kAllRelaysHaveConditions = QStringLiteral("All relays has already defined conditions!");
inline const QString kSensorsNotIncluded = QStringLiteral("1-wire sensors are NOT included in configuration!");
inline const QString kSensorsNotDetected = QStringLiteral(
    "Sensors are not detected. You cannot set relay as thermostat!\r\nPlease check your 1-wire connection.");
inline const QString kOnlyOneSensor = QStringLiteral("Only one temperature sensor has been detected!");
inline const QString kSameSensor = QStringLiteral("Not logical function, the same sensor is used for T1 and T2!");
inline const QString kDiscard = QStringLiteral("Created condition will be deleted. Continue?");
inline const QString kWeeklyReset = QStringLiteral("All settings will be deleted. Continue?");
inline const QString kFinishQuestion = QStringLiteral("Finish create condition?");
inline const QString kCompleted = QStringLiteral("Creating condition is successfully completed!");
inline const QString kNotSaved = QStringLiteral("Data were not saved..");
inline const QString kAlreadyHasCondition = QStringLiteral("%1 has already a condition.");

// The explanatory texts of the first page and of the thermostat type page.
QString functionText(ConditionFunction function);
QString thermostatTypeText(ThermostatType type);
} // namespace wizard_texts

// Lists of the switch page (lbswitchuslovi1/2) and the normal thermostat page
// (lbsensors1/2), with the enabled state of their controls.
struct SwitchPageView {
    QList<RelayRef> available;
    QList<RelayRef> used;
    int selected = -1;          // in `available`
    bool availableEnabled = true;
    bool stateEnabled = true;   // rgiskljuklj
    bool joinerEnabled = false; // rgswitchandor
};

struct NormalPageView {
    SensorList available;
    SensorList used;
    int selected = -1;
    bool availableEnabled = true;
    bool sensorJoinerEnabled = false; // rgAndOrSensor
    LimitPair limits;                 // "Temp.(High)" / "Temp.(Low)" in tenths
    QString highText = QStringLiteral("20"); // as shown: "20" until the first step, then "0.0"
    QString lowText = QStringLiteral("19");
};

struct DifferentialPageView {
    SensorList t1List; // lbavailable
    SensorList t2List; // lbuseddiff
    int t1 = -1;
    int t2 = -1;
};

// The enabled state of the differential page's controls, re-evaluated on every tick.
struct DifferentialControls {
    bool t1List = true;
    bool comparison = false;
    bool reference = false;
    bool temperature = false;
    bool hysteresis = false;
    bool t2List = false;
    bool termJoiner = false;
    bool next = false;
    bool finish = false;
    bool threshold = false;
    bool offJoiner = false;
};

class WizardFlow {
public:
    void setPrompts(WizardPrompts prompts) { prompts_ = std::move(prompts); }

    // Opening and closing (the values of the pages that outlive a closing are kept).
    void open(const WizardInputs& inputs);
    void close();
    bool isOpen() const { return open_; }

    WizardPage page() const { return page_; }
    const WizardState& state() const { return state_; }
    const RowBuilder& builder() const { return builder_; }
    const ConditionRow& workingRow() const { return builder_.row(); }
    QString description() const { return description_; }
    // The 200 ms description timer: rebuilds the row and description while it runs.
    bool descriptionTimerRunning() const { return timerRunning_; }
    QString tick();

    // Frame buttons of the current page.
    bool canNext() const;
    void next();
    void back();
    // The Finish button of a page without Next (asks "Finish create condition?").
    bool canFinish() const;
    void finishPage();

    // pgTip
    void chooseFunction(ConditionFunction function);
    const QString& explanation() const { return explanation_; }

    // pgSwitch
    const QList<RelayRef>& relayList() const { return relayList_; } // cbOnoff
    int relayIndex() const { return relayIndex_; }
    void chooseRelay(int index);
    bool relayTypeEnabled() const { return relayTypeEnabled_; }
    void chooseRelayType(OnOff type);

    // pgSwitchUslovi
    const SwitchPageView& switchView() const { return switch_; }
    void selectSwitchRelay(int index);
    void chooseSwitchState(OnOff state);
    void chooseSwitchJoiner(Joiner joiner);
    bool canMoveSwitchRelay() const;  // ">>"
    void moveSwitchRelay();
    bool canNextSwitchTerm() const;   // "Next >>"
    void nextSwitchTerm();
    void resetSwitchPage();

    // pgchosetermostat
    void chooseThermostatType(ThermostatType type);
    const QString& thermostatExplanation() const { return thermostatExplanation_; }

    // pgtermostat
    const NormalPageView& normalView() const { return normal_; }
    void selectNormalSensor(int index);
    void chooseSensorJoiner(Joiner joiner);
    void chooseNormalOffJoiner(Joiner joiner);
    bool normalOffJoinerEnabled() const;
    bool canMoveNormalSensor() const; // ">>"
    void moveNormalSensor();
    bool canNextNormalTerm() const;   // "Next>>"
    void nextNormalTerm();
    void resetNormalPage();
    void highUp();
    void highDown();
    void lowUp();
    void lowDown();

    // pgdifferential
    const DifferentialPageView& differentialView() const { return differential_; }
    DifferentialControls differentialControls() const;
    void selectT1(int index);
    void selectT2(int index);
    void chooseComparison(Comparison comparison);
    void chooseReference(ReferenceKind reference);
    void setDifferentialTemperature(int degrees, int decimal);
    void setDifferentialHysteresis(int degrees, int decimal);
    void setThreshold(int threshold);
    void chooseTermJoiner(Joiner joiner);
    void chooseDifferentialOffJoiner(Joiner joiner);
    void nextDifferentialTerm();
    void resetDifferentialPage();

    // pgavaregethermostat
    const QList<AverageRow>& averageRows() const { return state_.average.rows; }
    void setAverageChecked(int row, bool checked); // a click on the list
    int checkedCount() const { return checkedCount_; } // FCheckedlwCount
    QString averageText() const { return averageText_; }
    const QString& averageTemperatureText() const { return averageTemperatureText_; }
    const QString& averageHysteresisText() const { return averageHysteresisText_; }
    void stepAverageTemperature(int tenths);
    void stepAverageHysteresis(int tenths);

    // pgtimertip
    void chooseTimerType(TimerType type);

    // pgPulse
    void setPulseRefresh(int milliseconds);
    void setPulseInterval(int interval, bool used); // interval 2..4
    bool pulseIntervalCheckEnabled(int interval) const;
    void setPulseDuration(int interval, bool on, int duration); // interval 1..4
    QString pulseLabel(int interval, bool on) const;
    void resetPulsePage();

    // pgWeekly: the days, their boxes and fields; "Reset" asks first.
    WeeklyDays& weekly() { return weekly_; }
    const WeeklyDays& weekly() const { return weekly_; }
    void resetWeeklyPage();

    // pgdelaytimer
    void setDelayType(OnOff type);
    void setDelaySeconds(int seconds);
    const QList<RelayRef>& resetRelays() const { return resetRelays_; }
    int resetRelayIndex() const { return resetRelayIndex_; }
    void chooseResetRelay(int index);

    // pgsinglepulse
    void setSinglePulse(int milliseconds);

    // pgFinish: the name field, and the row the final Finish writes.
    const QString& conditionName() const { return conditionName_; }
    void setConditionName(const QString& name) { conditionName_ = name; }
    ConditionRow finishedRow() const { return builder_.finishedRow(conditionName_); }
    // Why the final Finish must not write: no relay chosen, or the relay has
    // gained a condition meanwhile (its section would be overwritten). Empty when fine.
    QString problemBeforeWrite(const ConditionTable& table) const;
    // The relay the condition is for (0 before one is chosen).
    int relayNumber() const { return state_.relay ? state_.relay->number : 0; }

private:
    bool confirm(const QString& question) const;
    void message(MessageKind kind, const QString& text) const;
    void rebuild();
    void emptyWorkingRow();
    void reevaluateNext();
    void clearSwitchPage(); // step 4's Reset, without the builder
    void clearNormalPage();
    void clearDifferentialChoices();
    void recomputeAverage();
    void syncSwitchSelection();
    void syncNormalSelection();
    void syncDifferentialSelection();
    void syncLimits();
    void stepLimits(void (LimitPair::*step)());
    void toPage(WizardPage page) { page_ = page; }
    void enterSwitchConditions();
    void enterThermostat();
    void enterTimer();

    WizardPrompts prompts_;
    bool open_ = false;
    WizardPage page_ = WizardPage::Tip;
    WizardState state_;
    RowBuilder builder_;
    QString description_;
    bool timerRunning_ = false;
    WizardInputs inputs_;

    QString explanation_;
    QString thermostatExplanation_;
    QList<RelayRef> relayList_;
    int relayIndex_ = -1;
    bool relayTypeEnabled_ = true;
    std::array<bool, kWizardPageCount> nextEnabled_{};

    SwitchPageView switch_;
    NormalPageView normal_;
    DifferentialPageView differential_;

    int checkedCount_ = 0;
    QString averageText_ = QStringLiteral("0.0");
    int averageTemperature_ = 200; // tenths
    int averageHysteresis_ = 10;
    QString averageTemperatureText_ = QStringLiteral("20");
    QString averageHysteresisText_ = QStringLiteral("1");

    WeeklyDays weekly_;
    QList<RelayRef> resetRelays_;
    int resetRelayIndex_ = -1;
    QString conditionName_;
};

// Finish step (h): the relay object shows its new condition. `row` is its
// reloaded row of the table; the delay timer of that row starts at once.
void applyFinishedCondition(RelayObject& relay, ConditionFunction function, const ConditionRow& row,
                            DelayTimerState& delay);
// After a failed write: a plain switch without timer text.
void applyFailedCondition(RelayObject& relay);

} // namespace ha
