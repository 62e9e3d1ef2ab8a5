/*
 * Declares the timer editor dialogs, each owning its model by value and handing callers the live
 * model through model(). The widget pointers refer to children created in the constructors. The
 * pulse, weekly and delay dialogs redraw through showModel, while the single pulse dialog sets its
 * one value in open.
 */
#pragma once

// The four editor windows of timer conditions: pulse ("Edit Timer intervals"),
// weekly ("Edit weekly timer"), delay ("Edit Delay Timer") and single pulse
// ("Single pulse properties"). Each binds widgets to its GUI-free model.

#include "authoring/timer_editors.h"
#include "gui/conditions/condition_editor_dialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace ha {

class PulseTimerDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit PulseTimerDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    PulseTimerEditor& model() { return model_; }

private:
    void refreshDescription() override;
    void showModel();

    PulseTimerEditor model_;
    // Indexed 0 to 3 for intervals 1 to 4; on_ and off_ use the same index.
    std::array<QLabel*, 4> labels_{};
    std::array<QSpinBox*, 4> on_{};
    std::array<QSpinBox*, 4> off_{};
    QCheckBox* enabled_ = nullptr;
    QComboBox* refresh_ = nullptr;
};

class WeeklyTimerDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit WeeklyTimerDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    WeeklyTimerEditor& model() { return model_; }
    // Returns the line edit for one day and time field, taken from the days widget.
    QLineEdit* field(int day, TimeField field) const;

private:
    void refreshDescription() override;
    void showModel();

    WeeklyTimerEditor model_;
    // Grid of day rows, bound to the model's days in the constructor.
    class WeeklyDaysWidget* days_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QLabel* today_ = nullptr;
};

class DelayTimerDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit DelayTimerDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    DelayTimerEditor& model() { return model_; }

private:
    void refreshDescription() override;
    void showModel();

    DelayTimerEditor model_;
    QSpinBox* delay_ = nullptr;
    QRadioButton* off_ = nullptr;
    QRadioButton* on_ = nullptr;
};

class SinglePulseDialog : public ConditionEditorDialog {
    Q_OBJECT
public:
    explicit SinglePulseDialog(QWidget* parent = nullptr);
    void open(int rowNumber, const ConditionRow& row, const EditedRelay& relay);
    SinglePulseEditor& model() { return model_; }

private:
    void refreshDescription() override;

    SinglePulseEditor model_;
    QSpinBox* value_ = nullptr;
};

} // namespace ha
