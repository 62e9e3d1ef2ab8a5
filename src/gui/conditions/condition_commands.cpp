/*
 * Links the relay context menu, the condition wizard and seven condition editor dialogs to the
 * engine, the program binding and an optional sensor station. buildRelayMenu gathers menuInput,
 * lets contextMenuState decide captions and visibility, and stores the relay's list text in
 * FCondRele_ for the wizard's preselection. Edit actions pass through prepareEditor, which checks
 * the sensors and finds the relay's condition row before opening a dialog. Dialogs save through
 * saveRow, which writes with program_ and emits conditionsChanged. The wizard and each editor are
 * created on first use, parented to the window, and reused afterwards.
 */
#include "gui/conditions/condition_commands.h"

#include "config/settings_model.h"
#include "engine/automation_engine.h"
#include "gui/conditions/condition_wizard.h"
#include "gui/conditions/program_commands.h"
#include "gui/conditions/thermostat_editor_dialogs.h"
#include "gui/conditions/timer_editor_dialogs.h"
#include "runtime/program_binding.h"
#include "runtime/sensor_station.h"

#include <QMenu>
#include <QMessageBox>

namespace ha {

ConditionCommands::ConditionCommands(QWidget& window, AutomationEngine& engine, ProgramBinding& program,
                                     SensorStation* sensors, ProgramCommands* programCommands)
    : QObject(&window), window_(window), engine_(engine), program_(program), sensors_(sensors),
      programCommands_(programCommands)
{
    // message can be reassigned. By default, ErrorCancel and InformationCancel show only a Cancel
    // button, and any other kind shows a plain information box.
    message = [this](MessageKind kind, const QString& text) {
        const QString title = QStringLiteral("Home automation");
        if (kind == MessageKind::ErrorCancel)
            QMessageBox::critical(&window_, title, text, QMessageBox::Cancel);
        else if (kind == MessageKind::InformationCancel)
            QMessageBox::information(&window_, title, text, QMessageBox::Cancel);
        else
            QMessageBox::information(&window_, title, text);
    };
}

SensorList ConditionCommands::sensorList() const
{
    SensorList list;
    // Without a sensor station, the list is empty.
    if (!sensors_)
        return list;
    for (const SensorListRow& row : sensors_->model().rows())
        list.append({row.id, row.name, row.valueText});
    return list;
}

EditedRelay ConditionCommands::editedRelay(int relay) const
{
    EditedRelay r;
    if (const RelayObject* object = engine_.relay(relay))
        r.ftNaziv = object->ftNaziv();
    if (sensors_) {
        r.unit = sensors_->acquisition().degreesText();
        r.decimals = sensors_->handler().settings().decimals;
    }
    // When settings are present, their decimal count overrides the one read from the sensor
    // handler.
    if (settings_)
        r.decimals = settings_->current().decimalCount();
    return r;
}

// ---------------------------------------------------------------- the wizard

WizardInputs ConditionCommands::wizardInputs() const
{
    WizardInputs in;
    // Relays 1 to kMaxRelays are scanned, and numbers with no relay object are skipped.
    for (int n = 1; n <= kMaxRelays; ++n)
        if (const RelayObject* r = engine_.relay(n))
            in.relays.append({n, relayListText(*r)});
    in.table = &engine_.table();
    in.preselect = FCondRele_;
    in.sensors = sensorList();
    // The sensor list is shown only when there is a sensor station and the mode is not RelaysOnly.
    in.sensorListVisible = sensors_ && engine_.settings().mode != ApplicationMode::RelaysOnly;
    // editedRelay(0) is used here only for its unit and decimals.
    const EditedRelay defaults = editedRelay(0);
    in.unit = defaults.unit;
    in.decimals = defaults.decimals;
    return in;
}

ConditionWizard* ConditionCommands::wizard()
{
    // The signals are connected once, when the wizard is first built.
    if (!wizard_) {
        wizard_ = new ConditionWizard(engine_, program_, &window_);
        connect(wizard_, &ConditionWizard::conditionWritten, this, [this] {
            if (programCommands_)
                programCommands_->refreshCaption();
            emit conditionsChanged();
        });
        // Closing the wizard clears the preselection, so a wizard opened later without the menu
        // starts with none.
        connect(wizard_, &QDialog::finished, this, [this] { FCondRele_.clear(); });
    }
    return wizard_;
}

void ConditionCommands::createCondition()
{
    ConditionWizard* w = wizard();
    w->start(wizardInputs());
    w->exec();
}

// ---------------------------------------------------------------- the editors

ConditionEditorDialog* ConditionCommands::editor(ConditionEditor kind)
{
    // This is a reference into editors_, so the assignments below cache the new dialog for later
    // calls.
    ConditionEditorDialog*& slot = editors_[static_cast<int>(kind)];
    if (slot)
        return slot;
    switch (kind) {
    case ConditionEditor::Thermostat: slot = new NormalThermostatDialog(&window_); break;
    case ConditionEditor::Differential: slot = new DifferentialThermostatDialog(&window_); break;
    case ConditionEditor::Average: slot = new AverageThermostatDialog(&window_); break;
    case ConditionEditor::Pulse: slot = new PulseTimerDialog(&window_); break;
    case ConditionEditor::Weekly: slot = new WeeklyTimerDialog(&window_); break;
    case ConditionEditor::Delay: {
        auto* d = new DelayTimerDialog(&window_);
        d->applied = [this](int row, const ConditionRow& cells) {
            // The delay starts again at once with its new time.
            DelayTimerState& delay = engine_.timer(row).DelayTimer;
            delay.Running = 1;
            bool ok = false;
            // Cell 30 holds the new delay in seconds; text that is not an integer leaves Remaining
            // as it was.
            const int seconds = cells[30].toInt(&ok);
            if (ok)
                delay.Remaining = seconds;
        };
        slot = d;
        break;
    }
    case ConditionEditor::SinglePulse: {
        auto* d = new SinglePulseDialog(&window_);
        d->applied = [this, d](int, const ConditionRow& cells) {
            // The relay's name is "Relay" followed by cell 1, for example "Relay3" for "3".
            if (RelayObject* r = engine_.relayByName(QStringLiteral("Relay") + cells[1])) {
                r->SetTajmerTekst(d->model().timerText());
                engine_.notifyRelayChanged(r->tag());
            }
        };
        slot = d;
        break;
    }
    }
    // Each newly created dialog gets these two callbacks once, since later calls return from the
    // early exit above.
    slot->sensors = [this] { return sensorList(); };
    slot->saveRow = [this](int row, const ConditionRow& cells) { return saveRow(row, cells); };
    return slot;
}

bool ConditionCommands::saveRow(int rowNumber, const ConditionRow& row)
{
    const IniStatus st = program_.replaceRow(rowNumber, row);
    // On a failed write, no conditions signal is sent and false is returned.
    if (!st) {
        message(MessageKind::ErrorCancel, st.error + QStringLiteral("\r\n") + wizard_texts::kNotSaved);
        return false;
    }
    // A pulse timer's step follows its refresh time at once.
    if (row[53] == QLatin1String("0") && row[3] == QLatin1String("2")) {
        if (RelayObject* r = engine_.relayByName(QStringLiteral("Relay") + row[1])) {
            bool ok = false;
            const int interval = row[12].toInt(&ok);
            if (ok)
                r->Interval = interval;
        }
    }
    emit conditionsChanged();
    return true;
}

bool ConditionCommands::prepareEditor(ConditionEditor kind, int relay)
{
    const bool thermostat = kind == ConditionEditor::Thermostat || kind == ConditionEditor::Differential
        || kind == ConditionEditor::Average;
    if (thermostat) {
        // The three thermostat kinds need a running sensor thread that has completed at least one
        // round; the timer kinds skip this check.
        if (!sensors_ || !sensors_->threadExists())
            return false;
        if (sensors_->completedRounds() == 0) {
            message(MessageKind::InformationCancel, kind == ConditionEditor::Differential
                                                        ? editor_texts::kWaitForSensorsDifferential
                                                        : editor_texts::kWaitForSensors);
            return false;
        }
    }
    if (!engine_.relay(relay))
        return false;
    const int row = conditionRowOfRelay(engine_.table(), relay);
    // Row 0 means the relay has no condition row.
    if (row == 0)
        return false;
    FTempEdit_ = row;
    engine_.FTempEdit = row;
    const ConditionRow& cells = engine_.table().row(row);
    const EditedRelay edited = editedRelay(relay);
    ConditionEditorDialog* dialog = editor(kind);
    // Each cast relies on editor(kind) having created the dialog type that matches that kind.
    switch (kind) {
    case ConditionEditor::Thermostat: static_cast<NormalThermostatDialog*>(dialog)->open(row, cells, edited); break;
    case ConditionEditor::Differential:
        static_cast<DifferentialThermostatDialog*>(dialog)->open(row, cells, edited);
        break;
    case ConditionEditor::Average: static_cast<AverageThermostatDialog*>(dialog)->open(row, cells, edited); break;
    case ConditionEditor::Pulse: static_cast<PulseTimerDialog*>(dialog)->open(row, cells, edited); break;
    case ConditionEditor::Weekly: static_cast<WeeklyTimerDialog*>(dialog)->open(row, cells, edited); break;
    case ConditionEditor::Delay: static_cast<DelayTimerDialog*>(dialog)->open(row, cells, edited); break;
    case ConditionEditor::SinglePulse: static_cast<SinglePulseDialog*>(dialog)->open(row, cells, edited); break;
    }
    return true;
}

void ConditionCommands::editCondition(ConditionEditor kind, int relay)
{
    // exec runs only after prepareEditor has opened the cached dialog with the relay's row.
    if (prepareEditor(kind, relay))
        editor(kind)->exec();
}

// ---------------------------------------------------------------- the context menu

ContextMenuInput ConditionCommands::menuInput(int relay) const
{
    ContextMenuInput in;
    const RelayObject* r = engine_.relay(relay);
    // An unknown relay leaves the input at its defaults.
    if (!r)
        return in;
    in.target = ContextTarget::Relay;
    in.relay = relay;
    in.function = r->TipRelea();
    in.hasCondition = conditionRowOfRelay(engine_.table(), relay) != 0;
    in.cell29 = engine_.table().cell(relay, 29);
    in.cell53 = engine_.table().cell(relay, 53);
    in.boardThreadExists = engine_.currentTickSourceId() != 0;
    auto& boards = engine_.boards();
    in.deviceListEmpty = boards.devices().empty();
    // Without a board thread the device is -1, so the output state is read only for a found board
    // and a non-empty ftID.
    const int device = in.boardThreadExists ? boards.FindFTDIBoard(r->ftID) : -1;
    if (device >= 0 && !r->ftID.isEmpty())
        in.outputOn = engine_.driver().GetStatusIzlaza(relay, boards.devices()[device].ContactMode,
                                                       boards.handle(device));
    in.previousCaption = onOffCaption_;
    return in;
}

QMenu* ConditionCommands::buildRelayMenu(int relay, QWidget* parent)
{
    const ContextMenuState s = contextMenuState(menuInput(relay));
    // The caption is kept so the next menuInput can report it as previousCaption.
    onOffCaption_ = s.onOffCaption;
    if (const RelayObject* r = engine_.relay(relay))
        FCondRele_ = relayListText(*r);

    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("relayMenu"));
    const auto add = [menu](const QString& caption, const MenuItemState& state, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(caption);
        a->setVisible(state.visible);
        a->setEnabled(state.enabled);
        QObject::connect(a, &QAction::triggered, menu, slot);
        return a;
    };
    // The name is fixed to "ON-OFF" because the caption changes with the output state.
    add(s.onOffCaption, s.onOff, [this, relay] { engine_.toggleRelay(relay); })->setObjectName(QStringLiteral("ON-OFF"));
    QAction* create = add(QStringLiteral("Create condition"), s.createCondition, [this] { createCondition(); });
    menu->setDefaultAction(create);
    add(QStringLiteral("Delete condition"), s.deleteCondition, [this, relay] {
        if (programCommands_)
            programCommands_->mnDeleteconditionClick(relay);
    });
    menu->addSeparator();
    // Returns a slot that opens the given kind of editor for this relay.
    const auto edit = [this, relay](ConditionEditor kind) { return [this, relay, kind] { editCondition(kind, relay); }; };
    add(QStringLiteral("Edit Thermostat"), s.editThermostat, edit(ConditionEditor::Thermostat));
    add(QStringLiteral("Edit Differential Thermostat"), s.editDifferential, edit(ConditionEditor::Differential));
    add(QStringLiteral("Edit AVERAGE Thermostat"), s.editAverage, edit(ConditionEditor::Average));
    add(QStringLiteral("Edit Pulse Timer"), s.editPulse, edit(ConditionEditor::Pulse));
    add(QStringLiteral("Edit Weekly Timer"), s.editWeekly, edit(ConditionEditor::Weekly));
    add(QStringLiteral("Edit Delay Timer"), s.editDelay, edit(ConditionEditor::Delay));
    add(QStringLiteral("Reset Delay Timer"), s.resetDelay, [this, relay] { engine_.mnresetClick(relay); });
    add(QStringLiteral("Edit Single pulse time"), s.editSinglePulse, edit(ConditionEditor::SinglePulse));
    menu->addSeparator();
    add(QStringLiteral("Properties"), s.properties, [this, relay] {
        if (programCommands_)
            programCommands_->relayPropertiesClick(relay);
    });
    return menu;
}

void ConditionCommands::showRelayMenu(int relay, const QPoint& globalPos)
{
    QMenu* menu = buildRelayMenu(relay, &window_);
    menu->exec(globalPos);
    // The menu is freed through the event loop after exec returns, rather than staying as a child
    // of the window.
    menu->deleteLater();
}

} // namespace ha
