// The wizard's frame: header, pages, frame buttons, the description timer,
// showing the flow's state and the final Finish.
#include "gui/conditions/condition_wizard.h"

#include "engine/automation_engine.h"
#include "gui/common/widget_binding.h"
#include "runtime/program_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ha {

namespace {

using choice_ids::of;

// Keeps the flow's order, so a relay index from the flow selects the matching row of the combo or
// list.
QStringList relayTexts(const QList<RelayRef>& relays)
{
    QStringList texts;
    for (const RelayRef& r : relays)
        texts << r.listText;
    return texts;
}

// Keeps the flow's order for the same reason, so the selected sensor index maps straight onto a
// row.
QStringList sensorTexts(const SensorList& sensors)
{
    QStringList texts;
    for (const SensorListEntry& s : sensors)
        texts << s.listText();
    return texts;
}

} // namespace

ConditionWizard::ConditionWizard(AutomationEngine& engine, ProgramBinding& program, QWidget* parent)
    : QDialog(parent), engine_(engine), program_(program)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Set Relay conditions"));
    setModal(true);
    // The defaults show message boxes titled with the window title; the kinds Plain and
    // Information both show an information box.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, windowTitle(), q) == QMessageBox::Yes;
    };
    message = [this](MessageKind kind, const QString& text) {
        switch (kind) {
        case MessageKind::Plain:
        case MessageKind::Information: QMessageBox::information(this, windowTitle(), text); return;
        case MessageKind::InformationCancel:
            QMessageBox::information(this, windowTitle(), text, QMessageBox::Cancel);
            return;
        case MessageKind::ErrorCancel: QMessageBox::critical(this, windowTitle(), text, QMessageBox::Cancel); return;
        }
    };
    // The flow gets lambdas that call the members at the time of each call, so a confirm or
    // message replaced later, for example by a test, still reaches the flow.
    flow_.setPrompts({[this](const QString& q) { return confirm(q); },
                      [this](MessageKind k, const QString& t) { message(k, t); }});

    timer_ = new QTimer(this);
    // Every 200 ms onTick advances the flow and redraws the window, which keeps the live
    // description current.
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &ConditionWizard::onTick);
    buildFrame();
}

void ConditionWizard::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    QFont big = title_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title_->setFont(big);
    title_->setStyleSheet(QStringLiteral("QLabel { background: #3777be; color: white; padding: 8px; }"));
    layout->addWidget(title_);

    pages_ = new QStackedWidget(this);
    // refresh selects a page with static_cast<int>(page), so each page's position in the stack
    // must equal its WizardPage value; a page inserted anywhere but the end shifts every later
    // one.
    pages_->setObjectName(QStringLiteral("wizardPages"));
    // In the order of the page indices.
    pages_->addWidget(page("pgTip", buildTipPage()));
    pages_->addWidget(page("pgSwitch", buildSwitchPage()));
    pages_->addWidget(page("pgSwitchUslovi", buildSwitchConditionsPage()));
    pages_->addWidget(page("pgFinish", buildFinishPage()));
    pages_->addWidget(page("pgtermostat", buildNormalPage()));
    pages_->addWidget(page("pgtimertip", buildTimerTypePage()));
    pages_->addWidget(page("pgPulse", buildPulsePage()));
    pages_->addWidget(page("pgWeekly", buildWeeklyPage()));
    pages_->addWidget(page("pgdelaytimer", buildDelayPage()));
    pages_->addWidget(page("pgchosetermostat", buildThermostatTypePage()));
    pages_->addWidget(page("pgdifferential", buildDifferentialPage()));
    pages_->addWidget(page("pgsinglepulse", buildSinglePulsePage()));
    pages_->addWidget(page("pgavaregethermostat", buildAveragePage()));
    layout->addWidget(pages_, 1);

    layout->addWidget(new QLabel(QStringLiteral("Description of condition:"), this));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setReadOnly(true);
    description_->setMaximumHeight(70);
    layout->addWidget(description_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = new QPushButton(QStringLiteral("< Back"), this);
    back_->setObjectName(QStringLiteral("back"));
    next_ = new QPushButton(QStringLiteral("Next >"), this);
    next_->setObjectName(QStringLiteral("next"));
    finish_ = new QPushButton(QStringLiteral("Finish"), this);
    finish_->setObjectName(QStringLiteral("finish"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // With autoDefault off, Return does not press Back, Next, Finish or Cancel while the user
    // types in a field.
    for (QPushButton* b : {back_, next_, finish_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // Back and Next change the flow through act, which then redraws the window; Finish and Cancel
    // call their handlers directly.
    connect(back_, &QPushButton::clicked, this, [this] { act([this] { flow_.back(); }); });
    connect(next_, &QPushButton::clicked, this, [this] { act([this] { flow_.next(); }); });
    connect(finish_, &QPushButton::clicked, this, &ConditionWizard::finishCondition);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 520);
}

QWidget* ConditionWizard::page(const char* name, QWidget* content)
{
    // The name goes on the content widget itself, which then serves as the stacked page.
    content->setObjectName(QString::fromLatin1(name));
    return content;
}

void ConditionWizard::act(const std::function<void()>& action)
{
    if (refreshing_)
        return; // a change made while showing the model is not the user's
    // Every user action is followed by a full redraw from the flow's state.
    action();
    refresh();
}

void ConditionWizard::start(const WizardInputs& inputs)
{
    // The flow is opened first, so the Weekly page's today text, the timer and the first redraw
    // all see the new inputs.
    flow_.open(inputs);
    today_->setText(weeklyTodayText(QDateTime::currentDateTime()));
    timer_->start();
    refresh();
}

void ConditionWizard::onTick()
{
    flow_.tick();
    // The today label is redrawn only while the Weekly page is shown; start sets it once for the
    // other pages.
    if (flow_.page() == WizardPage::Weekly)
        today_->setText(weeklyTodayText(QDateTime::currentDateTime()));
    refresh();
}

void ConditionWizard::refresh()
{
    // The flag stays set for the whole redraw, so any signals raised by setting the widgets reach
    // act and are ignored instead of being fed back into the flow; it is cleared at the end.
    refreshing_ = true;
    const WizardPage page = flow_.page();
    const WizardPageInfo& info = wizardPageInfo(page);
    title_->setText(QString::fromUtf8(info.title));
    pages_->setCurrentIndex(static_cast<int>(page));
    back_->setVisible(info.back);
    next_->setVisible(info.next);
    cancel_->setVisible(info.cancel);
    finish_->setVisible(info.finishOnly);
    next_->setEnabled(flow_.canNext());
    if (description_->toPlainText() != flow_.description())
        description_->setPlainText(flow_.description());
    // Once the flow reports that its description timer is off, the ticks stop; only start turns
    // them on again.
    if (!flow_.descriptionTimerRunning())
        timer_->stop();

    // The choice index is the function's value minus one, so a function value of 1 selects the
    // first choice.
    setChoice(function_, static_cast<int>(flow_.state().function) - 1);
    explanation_->setText(flow_.explanation());
    {
        // The blocker keeps the index changes from reaching the flow. Items are rebuilt only when
        // their texts differ, so the combo is not cleared on every tick.
        const QSignalBlocker block(relays_);
        const QStringList texts = relayTexts(flow_.relayList());
        QStringList current;
        for (int i = 0; i < relays_->count(); ++i)
            current << relays_->itemText(i);
        if (current != texts) {
            relays_->clear();
            relays_->addItems(texts);
        }
        relays_->setCurrentIndex(flow_.relayIndex());
    }
    setChoice(relayType_, of(flow_.state().relayType));
    setGroupEnabled(relayType_, flow_.relayTypeEnabled());
    // The flow's name is copied in only on the Finish page and only while the user has not edited
    // the field, so a typed name survives the ticks.
    if (name_->text() != flow_.conditionName() && page == WizardPage::Finish && !name_->isModified())
        name_->setText(flow_.conditionName());

    refreshSwitchPages();
    refreshThermostatPages();
    refreshTimerPages();
    refreshing_ = false;
}

void ConditionWizard::refreshSwitchPages()
{
    const SwitchPageView& v = flow_.switchView();
    showList(switchAvailable_, relayTexts(v.available), v.selected, v.availableEnabled);
    // The used list is shown with no selection and is always enabled.
    showList(switchUsed_, relayTexts(v.used), -1, true);
    setChoice(switchState_, of(flow_.state().switchPage.state));
    setGroupEnabled(switchState_, v.stateEnabled);
    setChoice(switchJoiner_, of(flow_.state().switchPage.joiner));
    setGroupEnabled(switchJoiner_, v.joinerEnabled);
    switchMove_->setEnabled(flow_.canMoveSwitchRelay());
    switchNext_->setEnabled(flow_.canNextSwitchTerm());
    // Each page's Finish button uses the same canFinish, so the page check keeps the buttons of
    // the other pages disabled.
    switchFinish_->setEnabled(flow_.page() == WizardPage::SwitchConditions && flow_.canFinish());
}

void ConditionWizard::refreshThermostatPages()
{
    const WizardState& s = flow_.state();
    setChoice(thermostatType_, static_cast<int>(s.thermostatType) - 1);
    thermostatText_->setText(flow_.thermostatExplanation());

    const NormalPageView& n = flow_.normalView();
    showList(sensorsAvailable_, sensorTexts(n.available), n.selected, n.availableEnabled);
    showList(sensorsUsed_, sensorTexts(n.used), -1, true);
    setChoice(sensorJoiner_, of(s.normal.sensorJoiner));
    setGroupEnabled(sensorJoiner_, n.sensorJoinerEnabled);
    setChoice(normalOffJoiner_, of(s.normal.offJoiner));
    setGroupEnabled(normalOffJoiner_, flow_.normalOffJoinerEnabled());
    high_->setText(n.highText);
    low_->setText(n.lowText);
    normalMove_->setEnabled(flow_.canMoveNormalSensor());
    normalNext_->setEnabled(flow_.canNextNormalTerm());
    normalFinish_->setEnabled(flow_.page() == WizardPage::NormalThermostat && flow_.canFinish());

    const DifferentialPageView& d = flow_.differentialView();
    const DifferentialControls c = flow_.differentialControls();
    showList(t1_, sensorTexts(d.t1List), d.t1, c.t1List);
    showList(t2_, sensorTexts(d.t2List), d.t2, c.t2List);
    // Greater maps to choice 0 and Less to choice 1; any other comparison shows no choice, as -1.
    setChoice(comparison_, s.differential.comparison == Comparison::Greater ? 0
                               : s.differential.comparison == Comparison::Less ? 1 : -1);
    setGroupEnabled(comparison_, c.comparison);
    setChoice(reference_, s.differential.reference == ReferenceKind::Sensor ? 0
                              : s.differential.reference == ReferenceKind::Temperature ? 1 : -1);
    setGroupEnabled(reference_, c.reference);
    // Blocking the spin box keeps setValue from sending the flow's own value back to it as a user
    // change.
    const auto showSpin = [](QSpinBox* spin, int value, bool enabled) {
        const QSignalBlocker block(spin);
        spin->setValue(value);
        spin->setEnabled(enabled);
    };
    showSpin(tempDeg_, s.differential.temperatureDegrees, c.temperature);
    showSpin(tempDec_, s.differential.temperatureDecimal, c.temperature);
    showSpin(hystDeg_, s.differential.hysteresisDegrees, c.hysteresis);
    showSpin(hystDec_, s.differential.hysteresisDecimal, c.hysteresis);
    showSpin(threshold_, s.differential.threshold, c.threshold);
    setChoice(termJoiner_, of(s.differential.termJoiner));
    setGroupEnabled(termJoiner_, c.termJoiner);
    setChoice(diffOffJoiner_, of(s.differential.offJoiner));
    setGroupEnabled(diffOffJoiner_, c.offJoiner);
    diffNext_->setEnabled(c.next);
    diffFinish_->setEnabled(flow_.page() == WizardPage::Differential && c.finish);
    // For example, a term of 2 gives the title "Condition 2 of 3".
    diffBox_->setTitle(QStringLiteral("Condition %1 of 3").arg(s.differential.term));

    {
        const QSignalBlocker block(averageList_);
        const QList<AverageRow>& rows = flow_.averageRows();
        // The tree is rebuilt only when the number of rows changes; with an equal count, only the
        // check states below are rewritten.
        if (averageList_->topLevelItemCount() != rows.size()) {
            averageList_->clear();
            for (const AverageRow& r : rows) {
                auto* item = new QTreeWidgetItem(averageList_, {r.id, r.name, r.temperature});
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            }
        }
        // The blocker is still in force here, so setting the check states is not reported as a
        // user change.
        for (int i = 0; i < rows.size(); ++i)
            averageList_->topLevelItem(i)->setCheckState(0, rows[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    averageTemperature_->setText(flow_.averageTemperatureText());
    averageHysteresis_->setText(flow_.averageHysteresisText());
    averageValue_->setText(flow_.averageText());
    averageFinish_->setEnabled(flow_.page() == WizardPage::Average && flow_.canFinish());
}

void ConditionWizard::finishCondition()
{
    // The typed name goes into the flow first, so the check and the written row both use it.
    flow_.setConditionName(name_->text());
    const int relay = flow_.relayNumber();
    // The flow's check runs against the engine's current table before anything is written. If it
    // reports a problem, nothing is saved and the wizard stays open.
    if (const QString problem = flow_.problemBeforeWrite(engine_.table()); !problem.isEmpty()) {
        message(MessageKind::ErrorCancel, problem + QStringLiteral("\r\n") + wizard_texts::kNotSaved);
        return;
    }
    // One write of the whole file with the conditions paused; whatever happens,
    // "Include conditions" is back as it was afterwards.
    const ProgramOutcome outcome = program_.writeCondition(flow_.finishedRow());
    // The engine may have no object for this relay; then only the message is shown and no relay is
    // notified.
    RelayObject* object = engine_.relay(relay);
    if (outcome.status == ProgramOutcome::Status::Failed) {
        if (object) {
            // After a failed write, the relay object is put in the failed-condition state and the
            // change is announced to the engine.
            applyFailedCondition(*object);
            engine_.notifyRelayChanged(relay);
        }
        message(MessageKind::ErrorCancel, outcome.message + QStringLiteral("\r\n") + wizard_texts::kNotSaved);
        return;
    }
    message(MessageKind::Information, wizard_texts::kCompleted);
    if (object) {
        // After success, the object is set from the relay's row as it now stands in the engine's
        // table and from its delay timer.
        applyFinishedCondition(*object, flow_.state().function, engine_.table().row(relay),
                               engine_.timer(relay).DelayTimer);
        engine_.notifyRelayChanged(relay);
    }
    // The signal goes out after the relay object has been updated and before the wizard closes.
    emit conditionWritten(relay);
    accept();
}

void ConditionWizard::done(int result)
{
    timer_->stop();
    // The timer is stopped, the flow closed and the name field cleared (which also resets its
    // modified flag), so the next start begins with an empty wizard.
    flow_.close();
    name_->clear();
    refresh();
    QDialog::done(result);
}

} // namespace ha
