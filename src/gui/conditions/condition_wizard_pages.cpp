// The wizard's pages: their controls and how each passes the user's action on.
#include "gui/conditions/condition_wizard.h"

#include "gui/common/widget_binding.h"
#include "gui/conditions/weekly_days_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ha {

namespace {

using choice_ids::of;
// Local short names for the choice_ids conversions, so radio ids here map to the same values that
// refresh writes back with of(): id 0 gives Off or And, id 1 On or Or, anything else None.
OnOff onOffOf(int id) { return choice_ids::onOff(id); }
Joiner joinerOf(int id) { return choice_ids::joiner(id); }

// Creates a named push button with autoDefault off; push buttons in a QDialog are auto-default
// otherwise, so pressing Enter in a list or line edit could click one of these page buttons. The
// object name lets tests find the button.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Returns the group box and writes its new layout through the out-parameter for the caller to
// fill; pages reuse one inner variable for several boxes, so each call overwrites it and it must
// be used before the next call.
QGroupBox* groupBox(const QString& title, QWidget* parent, QBoxLayout** layout, bool horizontal = false)
{
    auto* box = new QGroupBox(title, parent);
    *layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    return box;
}

// Word-wrapped, top-left aligned label whose height never drops below 48 pixels, so short or empty
// text keeps the same space on the page.
QLabel* wrapped(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setMinimumHeight(48);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

// Named spin box clamped to [min, max]; QSpinBox pulls both typed and programmatically set values
// into that range.
QSpinBox* spin(int min, int max, const QString& name, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    return s;
}


} // namespace

// Page for the relay's function; the explanation label is created empty here.
QWidget* ConditionWizard::buildTipPage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    QBoxLayout* inner = nullptr;
    QGroupBox* box = groupBox(QStringLiteral("Function of relay"), w, &inner);
    function_ = radioGroup(w, inner, {"Switch", "Thermostat", "Timer"}, QStringLiteral("rgFunction"));
    layout->addWidget(box);
    explanation_ = wrapped(w);
    explanation_->setObjectName(QStringLiteral("lbExplanation"));
    layout->addWidget(explanation_);
    layout->addStretch(1);
    // Shifts the radio id by one: Switch, id 0, becomes ConditionFunction value 1 and Timer, id 2,
    // becomes 3.
    connect(function_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseFunction(static_cast<ConditionFunction>(id + 1)); }); });
    return w;
}

// Relay page: the relay combo and the OFF or ON type; both pass their choice straight to the flow.
QWidget* ConditionWizard::buildSwitchPage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Relay:"), w));
    relays_ = new QComboBox(w);
    relays_->setObjectName(QStringLiteral("cbOnoff"));
    layout->addWidget(relays_);
    QBoxLayout* inner = nullptr;
    QGroupBox* box = groupBox(QStringLiteral("Type of relay"), w, &inner);
    relayType_ = radioGroup(w, inner, {"OFF - open relay contacts", "ON - close relay contacts"},
                            QStringLiteral("rgTypeOfRelay"));
    layout->addWidget(box);
    layout->addStretch(1);
    // currentIndexChanged also fires when the combo is filled or cleared, and gives -1 once it is
    // empty; the index goes to the flow unchanged.
    connect(relays_, &QComboBox::currentIndexChanged, this, [this](int i) { act([&] { flow_.chooseRelay(i); }); });
    // OFF, id 0, becomes Off and ON, id 1, becomes On.
    connect(relayType_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseRelayType(onOffOf(id)); }); });
    return w;
}

// Two lists side by side with the state, move, joiner and next controls between them; every button
// only calls a flow method through act, and the flow decides the outcome.
QWidget* ConditionWizard::buildSwitchConditionsPage()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel(QStringLiteral("Available relays"), w), 0, 0);
    switchAvailable_ = new QListWidget(w);
    switchAvailable_->setObjectName(QStringLiteral("lbswitchuslovi1"));
    grid->addWidget(switchAvailable_, 1, 0, 3, 1);

    auto* middle = new QVBoxLayout;
    QBoxLayout* inner = nullptr;
    QGroupBox* state = groupBox(QStringLiteral("State"), w, &inner, true);
    switchState_ = radioGroup(w, inner, {"OFF", "ON"}, QStringLiteral("rgiskljuklj"));
    middle->addWidget(state);
    switchMove_ = button(QStringLiteral(">>"), QStringLiteral("btSwitchMove"), w);
    middle->addWidget(switchMove_);
    QGroupBox* joiner = groupBox(QStringLiteral("Joiner"), w, &inner, true);
    switchJoiner_ = radioGroup(w, inner, {"AND", "OR"}, QStringLiteral("rgswitchandor"));
    middle->addWidget(joiner);
    switchNext_ = button(QStringLiteral("Next >>"), QStringLiteral("btSwitchNext"), w);
    middle->addWidget(switchNext_);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1, 3, 1);

    grid->addWidget(new QLabel(QStringLiteral("Used relays (4 max.)"), w), 0, 2);
    switchUsed_ = new QListWidget(w);
    switchUsed_->setObjectName(QStringLiteral("lbswitchuslovi2"));
    grid->addWidget(switchUsed_, 1, 2, 3, 1);
    auto* buttons = new QHBoxLayout;
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("btSwitchReset"), w);
    switchFinish_ = button(QStringLiteral("Finish"), QStringLiteral("btSwitchFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(switchFinish_);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setRowStretch(3, 1);

    // Row -1 is passed on when the list has no current row, for example after it is cleared.
    connect(switchAvailable_, &QListWidget::currentRowChanged, this,
            [this](int row) { act([&] { flow_.selectSwitchRelay(row); }); });
    connect(switchState_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseSwitchState(onOffOf(id)); }); });
    connect(switchJoiner_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseSwitchJoiner(joinerOf(id)); }); });
    // These take no arguments: the flow works from the relay, state and joiner it was given by the
    // earlier selection calls.
    connect(switchMove_, &QPushButton::clicked, this, [this] { act([this] { flow_.moveSwitchRelay(); }); });
    connect(switchNext_, &QPushButton::clicked, this, [this] { act([this] { flow_.nextSwitchTerm(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { act([this] { flow_.resetSwitchPage(); }); });
    // Same finishPage call as the Finish buttons of the other pages.
    connect(switchFinish_, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

// Nothing is connected to the name edit here, so typing a name does not go through act.
QWidget* ConditionWizard::buildFinishPage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Name of condition"), w));
    name_ = new QLineEdit(w);
    name_->setObjectName(QStringLiteral("leswitch"));
    layout->addWidget(name_);
    auto* hint = wrapped(w);
    hint->setText(QStringLiteral("Press Finish to save the condition into the current program."));
    layout->addWidget(hint);
    layout->addStretch(1);
    return w;
}

QWidget* ConditionWizard::buildThermostatTypePage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    QBoxLayout* inner = nullptr;
    QGroupBox* box = groupBox(QStringLiteral("Type of thermostat"), w, &inner);
    thermostatType_ = radioGroup(w, inner, {"Normal", "Differential", "Average"}, QStringLiteral("rgTermostatTip"));
    layout->addWidget(box);
    thermostatText_ = wrapped(w);
    thermostatText_->setObjectName(QStringLiteral("lbThermostatText"));
    layout->addWidget(thermostatText_);
    layout->addStretch(1);
    // Same shift as the function choice: Normal, id 0, becomes ThermostatType 1 and Average, id 2,
    // becomes 3.
    connect(thermostatType_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseThermostatType(static_cast<ThermostatType>(id + 1)); }); });
    return w;
}

// Sensor page of the normal thermostat: available and used sensor lists, a sensor joiner, a
// separate joiner for turning the relay off, and High and Low temperature steppers.
QWidget* ConditionWizard::buildNormalPage()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel(QStringLiteral("Available sensors"), w), 0, 0);
    sensorsAvailable_ = new QListWidget(w);
    sensorsAvailable_->setObjectName(QStringLiteral("lbsensors1"));
    grid->addWidget(sensorsAvailable_, 1, 0, 2, 1);

    auto* middle = new QVBoxLayout;
    normalMove_ = button(QStringLiteral(">>"), QStringLiteral("btNormalMove"), w);
    middle->addWidget(normalMove_);
    QBoxLayout* inner = nullptr;
    QGroupBox* joiner = groupBox(QStringLiteral("Sensors"), w, &inner, true);
    sensorJoiner_ = radioGroup(w, inner, {"AND", "OR"}, QStringLiteral("rgAndOrSensor"));
    middle->addWidget(joiner);
    normalNext_ = button(QStringLiteral("Next>>"), QStringLiteral("btNormalNext"), w);
    middle->addWidget(normalNext_);
    QGroupBox* off = groupBox(QStringLiteral("Turn off relay AND/OR"), w, &inner, true);
    normalOffJoiner_ = radioGroup(w, inner, {"AND", "OR"}, QStringLiteral("rgANDORNormal"));
    middle->addWidget(off);
    auto* limits = new QGridLayout;
    // The stepper reports a step d; only a positive d counts as up, so 0 and negative values both
    // call the Down method.
    high_ = stepper(QStringLiteral("Temp.(High)"), QStringLiteral("lbhigh"), w, limits, 0, [this](int d) {
        act([&] { d > 0 ? flow_.highUp() : flow_.highDown(); });
    });
    low_ = stepper(QStringLiteral("Temp.(Low)"), QStringLiteral("lblow"), w, limits, 1, [this](int d) {
        act([&] { d > 0 ? flow_.lowUp() : flow_.lowDown(); });
    });
    middle->addLayout(limits);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Used sensors (3 max.)"), w), 0, 2);
    sensorsUsed_ = new QListWidget(w);
    sensorsUsed_->setObjectName(QStringLiteral("lbsensors2"));
    grid->addWidget(sensorsUsed_, 1, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("btNormalReset"), w);
    normalFinish_ = button(QStringLiteral("Finish"), QStringLiteral("btNormalFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(normalFinish_);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setRowStretch(2, 1);

    // As on the switch page, -1 reaches the flow when no row is current.
    connect(sensorsAvailable_, &QListWidget::currentRowChanged, this,
            [this](int row) { act([&] { flow_.selectNormalSensor(row); }); });
    connect(sensorJoiner_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseSensorJoiner(joinerOf(id)); }); });
    connect(normalOffJoiner_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseNormalOffJoiner(joinerOf(id)); }); });
    connect(normalMove_, &QPushButton::clicked, this, [this] { act([this] { flow_.moveNormalSensor(); }); });
    connect(normalNext_, &QPushButton::clicked, this, [this] { act([this] { flow_.nextNormalTerm(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { act([this] { flow_.resetNormalPage(); }); });
    connect(normalFinish_, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

// Differential thermostat page: sensor T1 list on the left, T2 list on the right, and the
// comparison, reference, numbers and joiners in diffBox_, a group box kept as a member.
QWidget* ConditionWizard::buildDifferentialPage()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->addWidget(new QLabel(QStringLiteral("Sensor T1"), w), 0, 0);
    t1_ = new QListWidget(w);
    t1_->setObjectName(QStringLiteral("lbavailable"));
    grid->addWidget(t1_, 1, 0, 3, 1);

    diffBox_ = new QGroupBox(w);
    auto* middle = new QVBoxLayout(diffBox_);
    QBoxLayout* inner = nullptr;
    // Untitled box holding the > and < choice.
    QGroupBox* cmp = groupBox(QString(), w, &inner, true);
    comparison_ = radioGroup(w, inner, {">", "<"}, QStringLiteral("rblessequal"));
    middle->addWidget(cmp);
    QGroupBox* ref = groupBox(QStringLiteral("Compare with"), w, &inner, true);
    reference_ = radioGroup(w, inner, {"Sensor T2", "Temperature"}, QStringLiteral("rgsenzortemp"));
    middle->addWidget(ref);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Temperature"), w), 0, 0);
    // Temperature is entered as whole degrees plus one tenth digit; 21 and 5 reach the flow as
    // (21, 5). Hysteresis works the same way.
    tempDeg_ = spin(-67, 257, QStringLiteral("sedifftempdeg"), w);
    tempDec_ = spin(0, 9, QStringLiteral("sedifftempdec"), w);
    numbers->addWidget(tempDeg_, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("."), w), 0, 2);
    numbers->addWidget(tempDec_, 0, 3);
    numbers->addWidget(new QLabel(QStringLiteral("Hysteresis"), w), 1, 0);
    hystDeg_ = spin(0, 50, QStringLiteral("sehysttempdeg"), w);
    hystDec_ = spin(0, 9, QStringLiteral("sehysttempdec"), w);
    numbers->addWidget(hystDeg_, 1, 1);
    numbers->addWidget(new QLabel(QStringLiteral("."), w), 1, 2);
    numbers->addWidget(hystDec_, 1, 3);
    numbers->addWidget(new QLabel(QStringLiteral("Threshold"), w), 2, 0);
    threshold_ = spin(-10, 10, QStringLiteral("sethreshold"), w);
    numbers->addWidget(threshold_, 2, 1);
    middle->addLayout(numbers);
    QGroupBox* join = groupBox(QStringLiteral("Next condition"), w, &inner, true);
    termJoiner_ = radioGroup(w, inner, {"AND", "OR"}, QStringLiteral("rgandordiff"));
    middle->addWidget(join);
    diffNext_ = button(QStringLiteral("Next>>"), QStringLiteral("btDiffNext"), w);
    middle->addWidget(diffNext_);
    QGroupBox* off = groupBox(QStringLiteral("Turn off relay AND/OR "), w, &inner, true);
    diffOffJoiner_ = radioGroup(w, inner, {"AND", "OR"}, QStringLiteral("rgANDORdifferential"));
    middle->addWidget(off);
    grid->addWidget(diffBox_, 0, 1, 4, 1);

    grid->addWidget(new QLabel(QStringLiteral("Sensor T2"), w), 0, 2);
    t2_ = new QListWidget(w);
    t2_->setObjectName(QStringLiteral("lbuseddiff"));
    grid->addWidget(t2_, 1, 2, 3, 1);
    auto* buttons = new QHBoxLayout;
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("btDiffReset"), w);
    diffFinish_ = button(QStringLiteral("Finish"), QStringLiteral("btDiffFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(diffFinish_);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setRowStretch(3, 1);

    connect(t1_, &QListWidget::currentRowChanged, this, [this](int row) { act([&] { flow_.selectT1(row); }); });
    connect(t2_, &QListWidget::currentRowChanged, this, [this](int row) { act([&] { flow_.selectT2(row); }); });
    connect(comparison_, &QButtonGroup::idClicked, this, [this](int id) {
        // Id 0 is >, Greater; any other id gives Less.
        act([&] { flow_.chooseComparison(id == 0 ? Comparison::Greater : Comparison::Less); });
    });
    connect(reference_, &QButtonGroup::idClicked, this, [this](int id) {
        // Id 0 is Sensor T2; any other id selects a fixed temperature.
        act([&] { flow_.chooseReference(id == 0 ? ReferenceKind::Sensor : ReferenceKind::Temperature); });
    });
    // One handler serves both spin boxes and reads both current values, so changing either sends
    // the whole pair: tempDeg_ going from 21 to 22 with tempDec_ at 5 sends (22, 5).
    const auto temperatureChanged = [this] {
        act([this] { flow_.setDifferentialTemperature(tempDeg_->value(), tempDec_->value()); });
    };
    const auto hysteresisChanged = [this] {
        act([this] { flow_.setDifferentialHysteresis(hystDeg_->value(), hystDec_->value()); });
    };
    connect(tempDeg_, &QSpinBox::valueChanged, this, temperatureChanged);
    connect(tempDec_, &QSpinBox::valueChanged, this, temperatureChanged);
    connect(hystDeg_, &QSpinBox::valueChanged, this, hysteresisChanged);
    connect(hystDec_, &QSpinBox::valueChanged, this, hysteresisChanged);
    // Threshold between -10 and 10 goes to the flow as is.
    connect(threshold_, &QSpinBox::valueChanged, this, [this](int v) { act([&] { flow_.setThreshold(v); }); });
    connect(termJoiner_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseTermJoiner(joinerOf(id)); }); });
    connect(diffOffJoiner_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseDifferentialOffJoiner(joinerOf(id)); }); });
    connect(diffNext_, &QPushButton::clicked, this, [this] { act([this] { flow_.nextDifferentialTerm(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { act([this] { flow_.resetDifferentialPage(); }); });
    connect(diffFinish_, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

// Average thermostat page: a flat three-column tree of sensors whose column 0 check boxes choose
// the sensors, temperature and hysteresis steppers, and a label for the average.
QWidget* ConditionWizard::buildAveragePage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    averageList_ = new QTreeWidget(w);
    averageList_->setObjectName(QStringLiteral("lwaverage"));
    averageList_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Temperature")});
    averageList_->setRootIsDecorated(false);
    averageList_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(averageList_, 1);
    auto* limits = new QGridLayout;
    // Unlike the normal page, the step d goes to the flow as is, for both temperature and
    // hysteresis.
    averageTemperature_ = stepper(QStringLiteral("Temperature"), QStringLiteral("lbtemp"), w, limits, 0,
                                  [this](int d) { act([&] { flow_.stepAverageTemperature(d); }); });
    averageHysteresis_ = stepper(QStringLiteral("Hysteresis"), QStringLiteral("lbhyst"), w, limits, 1,
                                 [this](int d) { act([&] { flow_.stepAverageHysteresis(d); }); });
    limits->addWidget(new QLabel(QStringLiteral("Average value for selected sensors:"), w), 2, 0, 1, 2);
    averageValue_ = new QLabel(w);
    averageValue_->setObjectName(QStringLiteral("lbaverage"));
    limits->addWidget(averageValue_, 2, 2);
    limits->setColumnStretch(4, 1);
    layout->addLayout(limits);
    auto* buttons = new QHBoxLayout;
    averageFinish_ = button(QStringLiteral("Finish"), QStringLiteral("btAverageFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(averageFinish_);
    layout->addLayout(buttons);
    // itemChanged fires for any change to an item, not only its check box; each time the row and
    // column 0 check state are sent again. The row is the item's place among top-level items, so
    // the third sensor gives 2.
    connect(averageList_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const int row = averageList_->indexOfTopLevelItem(item);
        act([&] { flow_.setAverageChecked(row, item->checkState(0) == Qt::Checked); });
    });
    connect(averageFinish_, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

// Four timer kinds; like the other type pages, the id is shifted up by one, so Single pulse, id 3,
// becomes TimerType 4.
QWidget* ConditionWizard::buildTimerTypePage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    QBoxLayout* inner = nullptr;
    QGroupBox* box = groupBox(QStringLiteral("Timer type"), w, &inner);
    timerType_ = radioGroup(w, inner, {"Pulse mode", "Dailly (weekly) mode", "Delay (On-OFF)", "Single pulse"},
                            QStringLiteral("rgTimerTip"));
    layout->addWidget(box);
    layout->addStretch(1);
    connect(timerType_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.chooseTimerType(static_cast<TimerType>(id + 1)); }); });
    return w;
}

// Pulse page with four numbered on and off intervals. Row 1 has only a "1." label, so
// pulseUsed_[0] stays null and only intervals 2 to 4 can be ticked by the user.
QWidget* ConditionWizard::buildPulsePage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ON"), w), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("OFF"), w), 0, 3);
    for (int i = 0; i < 4; ++i) {
        // m is the one-based interval number, used both as the grid row, since row 0 holds the ON
        // and OFF headings, and as the number passed to the flow.
        const int m = i + 1;
        if (i == 0) {
            grid->addWidget(new QLabel(QStringLiteral("1."), w), m, 0);
        } else {
            pulseUsed_[i] = new QCheckBox(QStringLiteral("%1.").arg(m), w);
            pulseUsed_[i]->setObjectName(QStringLiteral("cbInterval%1").arg(m));
            grid->addWidget(pulseUsed_[i], m, 0);
            // clicked is emitted for user clicks but not for setChecked, so the refresh code
            // setting the box does not reach the flow through this handler.
            connect(pulseUsed_[i], &QCheckBox::clicked, this,
                    [this, m](bool on) { act([&] { flow_.setPulseInterval(m, on); }); });
        }
        // Durations run from 1 to 86399; the labels beside the spin boxes are filled from the
        // flow's pulseLabel during refresh.
        pulseOn_[i] = spin(1, 86399, QStringLiteral("seOn%1").arg(m), w);
        pulseOff_[i] = spin(1, 86399, QStringLiteral("seOff%1").arg(m), w);
        pulseOnLabel_[i] = new QLabel(w);
        pulseOffLabel_[i] = new QLabel(w);
        grid->addWidget(pulseOn_[i], m, 1);
        grid->addWidget(pulseOnLabel_[i], m, 2);
        grid->addWidget(pulseOff_[i], m, 3);
        grid->addWidget(pulseOffLabel_[i], m, 4);
        connect(pulseOn_[i], &QSpinBox::valueChanged, this,
                [this, m](int v) { act([&] { flow_.setPulseDuration(m, true, v); }); });
        connect(pulseOff_[i], &QSpinBox::valueChanged, this,
                [this, m](int v) { act([&] { flow_.setPulseDuration(m, false, v); }); });
    }
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(new QLabel(QStringLiteral("Refresh time in msec"), w));
    refresh_ = new QComboBox(w);
    refresh_->setObjectName(QStringLiteral("cbrefreshtime"));
    refresh_->addItems({QStringLiteral("100"), QStringLiteral("1000")});
    refreshRow->addWidget(refresh_);
    refreshRow->addStretch(1);
    layout->addLayout(refreshRow);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("btPulseReset"), w);
    auto* finish = button(QStringLiteral("Finish"), QStringLiteral("btPulseFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    // Only the items 100 and 1000 exist, and the text is converted with toInt, so choosing 1000
    // sends 1000.
    connect(refresh_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { act([&] { flow_.setPulseRefresh(t.toInt()); }); });
    connect(reset, &QPushButton::clicked, this, [this] { act([this] { flow_.resetPulsePage(); }); });
    connect(finish, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

QWidget* ConditionWizard::buildWeeklyPage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    // The widget is bound to the flow's own weekly state and edits it directly, not through a flow
    // method.
    weeklyDays_ = new WeeklyDaysWidget(w);
    weeklyDays_->bind(&flow_.weekly());
    // Refusals with empty text are dropped; any other text goes to the message hook as an
    // ErrorCancel message.
    weeklyDays_->refused = [this](const QString& text) {
        if (!text.isEmpty())
            message(MessageKind::ErrorCancel, text);
    };
    // The change is already in the flow's weekly state, so an empty action is run only to get
    // act's handling of the result.
    connect(weeklyDays_, &WeeklyDaysWidget::changed, this, [this] { act([] {}); });
    layout->addWidget(weeklyDays_);
    today_ = new QLabel(w);
    today_->setObjectName(QStringLiteral("lbToday"));
    layout->addWidget(today_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* reset = button(QStringLiteral("Reset"), QStringLiteral("btWeeklyReset"), w);
    auto* finish = button(QStringLiteral("Finish"), QStringLiteral("btWeeklyFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, [this] { act([this] { flow_.resetWeeklyPage(); }); });
    connect(finish, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

QWidget* ConditionWizard::buildDelayPage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    QBoxLayout* inner = nullptr;
    QGroupBox* box = groupBox(QStringLiteral("Type of delay"), w, &inner);
    delayType_ = radioGroup(w, inner,
                            {"OFF - open relay contacts after elapsed time", "ON - close relay contacts after elapsed time"},
                            QStringLiteral("rgDelayType"));
    layout->addWidget(box);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Delay time"), w));
    // Delay time from 1 to 3600, shown with an s suffix.
    delay_ = spin(1, 3600, QStringLiteral("sedelay"), w);
    delay_->setSuffix(QStringLiteral(" s"));
    row->addWidget(delay_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Reset timer with...(single-pulse)"), w));
    resetRelay_ = new QComboBox(w);
    resetRelay_->setObjectName(QStringLiteral("cbResetRelay"));
    layout->addWidget(resetRelay_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* finish = button(QStringLiteral("Finish"), QStringLiteral("btDelayFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    // Delay type uses the same OFF 0, ON 1 mapping as the relay type.
    connect(delayType_, &QButtonGroup::idClicked, this,
            [this](int id) { act([&] { flow_.setDelayType(onOffOf(id)); }); });
    connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { act([&] { flow_.setDelaySeconds(v); }); });
    // Combo index 3 becomes flow index 2, and the blank first entry becomes -1.
    connect(resetRelay_, &QComboBox::currentIndexChanged, this,
            [this](int i) { act([&] { flow_.chooseResetRelay(i - 1); }); }); // entry 0: none
    connect(finish, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

QWidget* ConditionWizard::buildSinglePulsePage()
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Delay time"), w));
    // Arrows move in steps of 10 from 200 to 990, while a typed value anywhere in that range is
    // kept as typed.
    singlePulse_ = spin(200, 990, QStringLiteral("sesinglepulse"), w);
    singlePulse_->setSingleStep(10);
    singlePulse_->setSuffix(QStringLiteral(" msec"));
    row->addWidget(singlePulse_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* finish = button(QStringLiteral("Finish"), QStringLiteral("btSingleFinish"), w);
    buttons->addStretch(1);
    buttons->addWidget(finish);
    layout->addLayout(buttons);
    // With default keyboard tracking each typed digit already changes the value, so every
    // intermediate number is sent to the flow.
    connect(singlePulse_, &QSpinBox::valueChanged, this, [this](int v) { act([&] { flow_.setSinglePulse(v); }); });
    connect(finish, &QPushButton::clicked, this, [this] { act([this] { flow_.finishPage(); }); });
    return w;
}

// Writes the flow's timer state into every timer page's controls. Each write runs under a
// QSignalBlocker, because setValue, setCurrentText and setCurrentIndex emit change signals whose
// handlers would call act and the flow again.
void ConditionWizard::refreshTimerPages()
{
    const WizardState& s = flow_.state();
    // Undoes the +1 of buildTimerTypePage: TimerType 1, Pulse mode, gives id 0, and a value of 0
    // gives -1, the no-choice id of choice_ids.
    setChoice(timerType_, static_cast<int>(s.timerType) - 1);
    for (int i = 0; i < 4; ++i) {
        const int m = i + 1;
        // Interval 1 has no check box, so its slot is null and skipped.
        if (pulseUsed_[i]) {
            const QSignalBlocker block(pulseUsed_[i]);
            pulseUsed_[i]->setChecked(s.pulse.used[i]);
            pulseUsed_[i]->setEnabled(flow_.pulseIntervalCheckEnabled(m));
        }
        // The two spin boxes of a row are handled in one loop; comparing against pulseOn_[i] picks
        // the on or off value. Both are enabled only while the interval's used flag is set,
        // interval 1 included.
        for (QSpinBox* box : {pulseOn_[i], pulseOff_[i]}) {
            const QSignalBlocker block(box);
            box->setValue(box == pulseOn_[i] ? s.pulse.on[i] : s.pulse.off[i]);
            box->setEnabled(s.pulse.used[i]);
        }
        pulseOnLabel_[i]->setText(flow_.pulseLabel(m, true));
        pulseOffLabel_[i]->setText(flow_.pulseLabel(m, false));
    }
    {
        const QSignalBlocker block(refresh_);
        // On a non-editable combo setCurrentText only selects an item with matching text, so a
        // refreshMs other than 100 or 1000 leaves the selection unchanged.
        refresh_->setCurrentText(QString::number(s.pulse.refreshMs));
    }
    // No arguments: the widget shows the weekly state it was bound to in buildWeeklyPage.
    weeklyDays_->showDays();
    setChoice(delayType_, of(s.delay.type));
    {
        const QSignalBlocker block(delay_);
        delay_->setValue(s.delay.seconds);
    }
    {
        const QSignalBlocker block(resetRelay_);
        // A blank first entry shifts every relay one place down the combo.
        QStringList texts{QString()};
        for (const RelayRef& r : flow_.resetRelays())
            texts << r.listText;
        QStringList current;
        for (int i = 0; i < resetRelay_->count(); ++i)
            current << resetRelay_->itemText(i);
        // The items are rebuilt only when the texts differ, so a refresh with the same relays, in
        // the same order, leaves the combo's items as they are.
        if (current != texts) {
            resetRelay_->clear();
            resetRelay_->addItems(texts);
        }
        // Flow index -1 selects the blank entry at 0; flow index 2 selects item 3.
        resetRelay_->setCurrentIndex(flow_.resetRelayIndex() + 1);
    }
    {
        const QSignalBlocker block(singlePulse_);
        singlePulse_->setValue(s.singlePulse.milliseconds);
    }
}

} // namespace ha
