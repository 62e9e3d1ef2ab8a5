#pragma once

// The condition commands of the main window and of the relay context menu:
// "Create condition" (the wizard), the thermostat and timer editors, and the
// menu itself with its items shown and enabled as the relay's condition says.

#include "authoring/context_menu.h"
#include "authoring/thermostat_editors.h"
#include "authoring/wizard_flow.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>

class QMenu;
class QWidget;

namespace ha {

class AutomationEngine;
class ConditionEditorDialog;
class ConditionWizard;
class ProgramBinding;
class ProgramCommands;
class SensorStation;
class SettingsModel;

enum class ConditionEditor { Thermostat, Differential, Average, Pulse, Weekly, Delay, SinglePulse };

class ConditionCommands : public QObject {
    Q_OBJECT
public:
    ConditionCommands(QWidget& window, AutomationEngine& engine, ProgramBinding& program,
                      SensorStation* sensors, ProgramCommands* programCommands);

    // The live settings ("Decimals"); without them the sensor list's own are used.
    void setSettings(const SettingsModel* settings) { settings_ = settings; }

    // Shows a message of an editor command; tests replace it.
    std::function<void(MessageKind, const QString&)> message;

    // The relay the context menu was opened on, as the wizard preselects it.
    const QString& condRele() const { return FCondRele_; }

    // "Create condition": the wizard, modal.
    void createCondition();
    WizardInputs wizardInputs() const;
    ConditionWizard* wizard();

    // The editor commands. prepareEditor checks the editor's preconditions,
    // finds the relay's own condition row (rows 1..96 whose cell 1 is the
    // relay's number) and fills the editor from it; without such a row no
    // editor opens, so nothing can be written into another relay's row.
    bool prepareEditor(ConditionEditor kind, int relay);
    void editCondition(ConditionEditor kind, int relay);
    ConditionEditorDialog* editor(ConditionEditor kind);
    int editedRow() const { return FTempEdit_; } // FTempEdit

    // The context menu of relay `relay`, built but not shown.
    ContextMenuInput menuInput(int relay) const;
    QMenu* buildRelayMenu(int relay, QWidget* parent);
    void showRelayMenu(int relay, const QPoint& globalPos);

signals:
    void conditionsChanged();

private:
    SensorList sensorList() const;
    EditedRelay editedRelay(int relay) const;
    bool saveRow(int rowNumber, const ConditionRow& row);

    QWidget& window_;
    AutomationEngine& engine_;
    ProgramBinding& program_;
    SensorStation* sensors_ = nullptr;
    const SettingsModel* settings_ = nullptr;
    ProgramCommands* programCommands_ = nullptr;
    ConditionWizard* wizard_ = nullptr;
    std::array<ConditionEditorDialog*, 7> editors_{};
    QString FCondRele_;
    int FTempEdit_ = 0;
    QString onOffCaption_ = QStringLiteral("ON-OFF");
};

} // namespace ha
