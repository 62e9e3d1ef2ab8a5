/*
 * Declares ConditionWizard, a QDialog that owns its WizardFlow by value and keeps references to
 * the engine and the program binding, plus one member pointer for each control it builds. The
 * build functions create the pages and connect their controls so user actions reach flow methods
 * through act. The refresh functions write the flow's state back into those controls. The
 * choice_ids helpers give both directions the same mapping between radio button ids and OnOff or
 * Joiner values. The confirm and message hooks are std::function members, so whatever callables
 * are assigned decide how the wizard asks and reports.
 */
#pragma once

// The condition wizard window "Set Relay conditions": a stacked widget with
// the wizard's own Back, Next, Cancel and Finish buttons. All decisions are the
// WizardFlow's; the window shows its state and passes the user's actions on.

#include "authoring/wizard_flow.h"

#include <QDialog>

#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QTreeWidget;

namespace ha {

class AutomationEngine;
class ProgramBinding;

// Radio button ids of the wizard's two-way choices: OFF/AND is 0, ON/OR is 1, -1 none.
namespace choice_ids {
// Any value other than the two named ones gives -1, and onOff and joiner turn any id other than 0
// or 1 into None, so None survives a round trip: of(OnOff::None) is -1 and onOff(-1) is None.
inline int of(OnOff v) { return v == OnOff::Off ? 0 : v == OnOff::On ? 1 : -1; }
inline int of(Joiner v) { return v == Joiner::And ? 0 : v == Joiner::Or ? 1 : -1; }
inline OnOff onOff(int id) { return id == 0 ? OnOff::Off : id == 1 ? OnOff::On : OnOff::None; }
inline Joiner joiner(int id) { return id == 0 ? Joiner::And : id == 1 ? Joiner::Or : Joiner::None; }
} // namespace choice_ids

class ConditionWizard : public QDialog {
    Q_OBJECT
public:
    ConditionWizard(AutomationEngine& engine, ProgramBinding& program, QWidget* parent = nullptr);

    // Opening: the flow's step 1 with what the main window knows now.
    void start(const WizardInputs& inputs);
    WizardFlow& flow() { return flow_; }

    // Dialog hooks; tests replace them.
    std::function<bool(const QString&)> confirm;
    std::function<void(MessageKind, const QString&)> message;

    // The final Finish on pgFinish (steps a to i).
    void finishCondition();

signals:
    void conditionWritten(int relay);

protected:
    void done(int result) override;

private:
    void buildFrame();
    QWidget* buildTipPage();
    QWidget* buildSwitchPage();
    QWidget* buildSwitchConditionsPage();
    QWidget* buildFinishPage();
    QWidget* buildNormalPage();
    QWidget* buildTimerTypePage();
    QWidget* buildPulsePage();
    QWidget* buildWeeklyPage();
    QWidget* buildDelayPage();
    QWidget* buildThermostatTypePage();
    QWidget* buildDifferentialPage();
    QWidget* buildSinglePulsePage();
    QWidget* buildAveragePage();
    QWidget* page(const char* name, QWidget* content);

    // Runs a user's action on the flow and shows the result.
    void act(const std::function<void()>& action);
    void refresh();
    void refreshSwitchPages();
    void refreshThermostatPages();
    void refreshTimerPages();
    void onTick();

    AutomationEngine& engine_;
    ProgramBinding& program_;
    // Held by value, so the flow lives exactly as long as the dialog; the weekly-days widget is
    // bound to a part of it.
    WizardFlow flow_;
    QTimer* timer_ = nullptr; // timerPisispecifikaciju
    bool refreshing_ = false;

    QLabel* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* finish_ = nullptr;

    // Controls of the tip page; function_ ids 0 to 2 stand for Switch, Thermostat and Timer.
    QButtonGroup* function_ = nullptr;
    QLabel* explanation_ = nullptr;
    QComboBox* relays_ = nullptr;
    QButtonGroup* relayType_ = nullptr;

    QListWidget* switchAvailable_ = nullptr;
    QListWidget* switchUsed_ = nullptr;
    QButtonGroup* switchState_ = nullptr;
    QButtonGroup* switchJoiner_ = nullptr;
    QPushButton* switchMove_ = nullptr;
    QPushButton* switchNext_ = nullptr;
    QPushButton* switchFinish_ = nullptr;

    QLineEdit* name_ = nullptr;

    QButtonGroup* thermostatType_ = nullptr;
    QLabel* thermostatText_ = nullptr;
    QListWidget* sensorsAvailable_ = nullptr;
    QListWidget* sensorsUsed_ = nullptr;
    QButtonGroup* sensorJoiner_ = nullptr;
    QButtonGroup* normalOffJoiner_ = nullptr;
    QLabel* high_ = nullptr;
    QLabel* low_ = nullptr;
    QPushButton* normalMove_ = nullptr;
    QPushButton* normalNext_ = nullptr;
    QPushButton* normalFinish_ = nullptr;

    QListWidget* t1_ = nullptr;
    QListWidget* t2_ = nullptr;
    QButtonGroup* comparison_ = nullptr;
    QButtonGroup* reference_ = nullptr;
    QSpinBox* tempDeg_ = nullptr;
    QSpinBox* tempDec_ = nullptr;
    QSpinBox* hystDeg_ = nullptr;
    QSpinBox* hystDec_ = nullptr;
    QSpinBox* threshold_ = nullptr;
    QButtonGroup* termJoiner_ = nullptr;
    QButtonGroup* diffOffJoiner_ = nullptr;
    QPushButton* diffNext_ = nullptr;
    QPushButton* diffFinish_ = nullptr;
    QGroupBox* diffBox_ = nullptr;

    QTreeWidget* averageList_ = nullptr;
    QLabel* averageTemperature_ = nullptr;
    QLabel* averageHysteresis_ = nullptr;
    QLabel* averageValue_ = nullptr;
    QPushButton* averageFinish_ = nullptr;

    QButtonGroup* timerType_ = nullptr;
    // Indexed by interval number minus one; pulseUsed_[0] stays null because the first interval
    // has a plain label instead of a check box, so code must test it before use.
    std::array<QCheckBox*, 4> pulseUsed_{};
    std::array<QSpinBox*, 4> pulseOn_{};
    std::array<QSpinBox*, 4> pulseOff_{};
    std::array<QLabel*, 4> pulseOnLabel_{};
    std::array<QLabel*, 4> pulseOffLabel_{};
    QComboBox* refresh_ = nullptr;
    // Declared with an elaborated type specifier, so this header needs no include or separate
    // forward declaration for WeeklyDaysWidget.
    class WeeklyDaysWidget* weeklyDays_ = nullptr;
    QLabel* today_ = nullptr;
    QButtonGroup* delayType_ = nullptr;
    QSpinBox* delay_ = nullptr;
    // Item 0 is a blank entry, so its index is the flow's reset relay index plus one.
    QComboBox* resetRelay_ = nullptr;
    QSpinBox* singlePulse_ = nullptr;
};

} // namespace ha
