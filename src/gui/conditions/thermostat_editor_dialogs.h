/*
 * Declares the thermostat editor dialogs. Each owns its editor model by value and exposes it
 * through model(), so callers reach the same object the widgets edit. The widget pointers refer to
 * children created in the constructors. refreshDescription overrides the base hook, and showModel
 * pushes model state into the widgets.
 */
#pragma once

// The three editor windows of thermostat conditions: "Edit temperature"
// (TEditTemp), the differential editor (Tformdifferential) and "Edit Average
// temperature limits" (Tformaverage). Each binds widgets to its GUI-free model.

#include "authoring/thermostat_editors.h"
#include "gui/conditions/condition_editor_dialog.h"

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace ha {

class NormalThermostatDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit NormalThermostatDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    // Returns the live model, not a copy; changes made through it appear after the next showModel.
    NormalThermostatEditor& model() { return model_; }

private:
    void refreshDescription() override;
    void showModel();

    NormalThermostatEditor model_;
    // Widgets of one sensor line. spinners holds the H and L arrow widgets, which are enabled or
    // disabled together.
    struct Line {
        QLabel* name = nullptr;
        QLabel* current = nullptr;
        QLabel* high = nullptr;
        QLabel* low = nullptr;
        QList<QWidget*> spinners;
    };
    std::array<Line, 3> lines_{};
};

class DifferentialThermostatDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit DifferentialThermostatDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    DifferentialThermostatEditor& model() { return model_; }

private:
    void refreshDescription() override;
    void showModel();

    DifferentialThermostatEditor model_;
    QString unit_;
    // Widgets of one comparison term, indexed like the model's terms 0 to 2.
    struct Term {
        QLabel* label = nullptr;
        QComboBox* comparison = nullptr;
        QLabel* reference = nullptr;
        QLabel* temperature = nullptr;
        QWidget* temperatureBox = nullptr;
        QLabel* hysteresis = nullptr;
        QWidget* hysteresisBox = nullptr;
    };
    std::array<Term, 3> terms_{};
    QSpinBox* threshold_ = nullptr;
};

class AverageThermostatDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit AverageThermostatDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    AverageThermostatEditor& model() { return model_; }
    // The sensor list, whose column-0 check states feed the model's selection.
    QTreeWidget* list() const { return list_; }

protected:
    void done(int result) override;

private:
    void refreshDescription() override;
    void showModel();

    AverageThermostatEditor model_;
    QTreeWidget* list_ = nullptr;
    QLabel* temperature_ = nullptr;
    QLabel* hysteresis_ = nullptr;
    QLabel* average_ = nullptr;
    QPushButton* save_ = nullptr;
    // Polls sensor states every second between open and done.
    QTimer* states_ = nullptr; // Timerrefreshstates
};

} // namespace ha
