/*
 * Builds the four timer condition editors over their models. Widget signals write single values
 * into the model, and showModel (or open, for the single pulse) writes model values back with
 * those signals blocked, so a redraw never echoes into the model. The pulse and weekly editors
 * finish through addSaveCancel, the delay and single pulse editors through addApplyClose. The
 * weekly, delay and single pulse editors first show the row's old description until a refresh
 * builds a new one.
 */
#include "gui/conditions/timer_editor_dialogs.h"

#include "gui/conditions/weekly_days_widget.h"

#include "authoring/wizard_flow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace ha {

// ---------------------------------------------------------------- pulse

PulseTimerDialog::PulseTimerDialog(QWidget* parent) : ConditionEditorDialog(QStringLiteral("EditTimer"), 500, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Edit Timer intervals"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ON"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("OFF"), this), 0, 2);
    // Four intervals numbered 1 to 4, each with an ON and an OFF spin box named seOn<m> and
    // seOff<m>. For interval 2 that is row 2, with seOn2 in column 1 and seOff2 in column 2.
    for (int i = 0; i < 4; ++i) {
        const int m = i + 1;
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QStringLiteral("lbInterval%1").arg(m));
        grid->addWidget(labels_[i], m, 0);
        for (bool on : {true, false}) {
            auto* spin = new QSpinBox(this);
            spin->setObjectName(QStringLiteral("%1%2").arg(on ? "seOn" : "seOff").arg(m));
            spin->setRange(1, 86399);
            grid->addWidget(spin, m, on ? 1 : 2);
            (on ? on_ : off_)[i] = spin;
            // The 1-based interval number and the ON/OFF flag choose which duration the model
            // stores.
            connect(spin, &QSpinBox::valueChanged, this, [this, m, on](int v) { model_.setDuration(m, on, v); });
        }
    }
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    auto* options = new QHBoxLayout;
    enabled_ = new QCheckBox(QStringLiteral("Enable timer"), this);
    enabled_->setObjectName(QStringLiteral("cbEnable"));
    options->addWidget(enabled_);
    options->addWidget(new QLabel(QStringLiteral("Refresh time (msec)"), this));
    refresh_ = new QComboBox(this);
    refresh_->setObjectName(QStringLiteral("cbrefreshtime"));
    // The refresh time is kept as item text; currentTextChanged converts it with toInt, so
    // choosing "1000" sets 1000 ms.
    refresh_->addItems({QStringLiteral("100"), QStringLiteral("1000")});
    options->addWidget(refresh_);
    options->addStretch(1);
    layout->addLayout(options);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { model_.setEnabled(on); });
    connect(refresh_, &QComboBox::currentTextChanged, this, [this](const QString& t) { model_.setRefreshMs(t.toInt()); });
    addDescriptions(layout);
    addSaveCancel(layout, [this] { return model_.save(); });
}

void PulseTimerDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    showModel();
    refreshDescription();
}

void PulseTimerDialog::showModel()
{
    for (int i = 0; i < 4; ++i) {
        const int m = i + 1;
        // Intervals the model reports unused are disabled, but their spin boxes still show the
        // model's durations.
        const bool used = model_.intervalUsed(m);
        labels_[i]->setText(model_.intervalLabel(m));
        labels_[i]->setEnabled(used);
        for (bool on : {true, false}) {
            QSpinBox* spin = (on ? on_ : off_)[i];
            const QSignalBlocker block(spin);
            spin->setValue(model_.duration(m, on));
            spin->setEnabled(used);
        }
    }
    const QSignalBlocker b1(enabled_), b2(refresh_);
    enabled_->setChecked(model_.enabled());
    // setCurrentText only selects an item with matching text; a value other than 100 or 1000
    // leaves the selection unchanged.
    refresh_->setCurrentText(QString::number(model_.refreshMs()));
}

void PulseTimerDialog::refreshDescription()
{
    setDescription(model_.describe());
}

// ---------------------------------------------------------------- weekly

WeeklyTimerDialog::WeeklyTimerDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("Editweekly"), 1000, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Edit weekly timer"), this));
    days_ = new WeeklyDaysWidget(this);
    days_->bind(&model_.days());
    // Refusals with an empty message are silent; any other message is shown in an error box.
    days_->refused = [this](const QString& text) {
        if (!text.isEmpty())
            QMessageBox::critical(this, windowTitle(), text, QMessageBox::Cancel);
    };
    layout->addWidget(days_);
    enabled_ = new QCheckBox(QStringLiteral("Enable timer"), this);
    enabled_->setObjectName(QStringLiteral("cbEnable"));
    layout->addWidget(enabled_);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { model_.setEnabled(on); });
    today_ = new QLabel(this);
    today_->setObjectName(QStringLiteral("lbToday"));
    layout->addWidget(today_);
    addDescriptions(layout);
    addSaveCancel(layout, [this] { return model_.save(); });
}

void WeeklyTimerDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    // The stored description stays visible until refreshDescription builds one from the edited
    // days.
    setDescription(model_.oldDescription()); // until the first refresh
    // Today's line is computed from the clock at open and again on each refresh.
    today_->setText(weeklyTodayText(QDateTime::currentDateTime()));
    showModel();
}

void WeeklyTimerDialog::showModel()
{
    // The days widget redraws itself from the bound model; only the enable box is set here, with
    // its signal blocked.
    days_->showDays();
    const QSignalBlocker block(enabled_);
    enabled_->setChecked(model_.enabled());
}

QLineEdit* WeeklyTimerDialog::field(int day, TimeField field) const
{
    return days_->field(day, field);
}

void WeeklyTimerDialog::refreshDescription()
{
    today_->setText(weeklyTodayText(QDateTime::currentDateTime()));
    setDescription(model_.describe());
}

// ---------------------------------------------------------------- delay

DelayTimerDialog::DelayTimerDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("EditDelay"), 500, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Delay time"), this));
    delay_ = new QSpinBox(this);
    delay_->setObjectName(QStringLiteral("sedelay"));
    delay_->setRange(1, 3600);
    delay_->setSuffix(QStringLiteral(" s"));
    row->addWidget(delay_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Type of delay"), this));
    off_ = new QRadioButton(QStringLiteral("OFF - open relay contacts after elapsed time"), this);
    off_->setObjectName(QStringLiteral("rbDelayOff"));
    on_ = new QRadioButton(QStringLiteral("ON - close relay contacts after elapsed time"), this);
    on_->setObjectName(QStringLiteral("rbDelayOn"));
    layout->addWidget(off_);
    layout->addWidget(on_);
    connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { model_.setSeconds(v); });
    // toggled also fires for the button being unchecked, so only the checked one sets the type.
    // Switching from OFF to ON therefore sets On once.
    connect(off_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            model_.setType(OnOff::Off);
    });
    connect(on_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            model_.setType(OnOff::On);
    });
    addDescriptions(layout);
    // Apply and Close instead of Save and Cancel; the model's apply result is handed to the base.
    addApplyClose(layout, [this] { return model_.apply(); });
}

void DelayTimerDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    setDescription(model_.oldDescription());
    showModel();
}

void DelayTimerDialog::showModel()
{
    const QSignalBlocker b1(delay_), b2(off_), b3(on_);
    delay_->setValue(model_.seconds());
    off_->setChecked(model_.type() == OnOff::Off);
    on_->setChecked(model_.type() == OnOff::On);
}

void DelayTimerDialog::refreshDescription()
{
    setDescription(model_.describe());
}

// ---------------------------------------------------------------- single pulse

SinglePulseDialog::SinglePulseDialog(QWidget* parent)
    : ConditionEditorDialog(QStringLiteral("Singlepulse"), 500, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("On time value"), this));
    value_ = new QSpinBox(this);
    value_->setObjectName(QStringLiteral("sesinglepulse"));
    // The on time runs from 200 to 990 msec in steps of 10.
    value_->setRange(200, 990);
    value_->setSingleStep(10);
    value_->setSuffix(QStringLiteral(" msec"));
    row->addWidget(value_);
    row->addStretch(1);
    layout->addLayout(row);
    connect(value_, &QSpinBox::valueChanged, this, [this](int v) { model_.setMilliseconds(v); });
    addDescriptions(layout);
    addApplyClose(layout, [this] { return model_.apply(); });
}

void SinglePulseDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    setDescription(model_.oldDescription());
    // Having no showModel, open sets the value directly, blocked so loading does not call
    // setMilliseconds.
    const QSignalBlocker block(value_);
    value_->setValue(model_.milliseconds());
}

void SinglePulseDialog::refreshDescription()
{
    setDescription(model_.describe());
}

} // namespace ha
