#include "app/timer_editor_dialogs.h"

#include "app/widget_binding.h"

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

namespace {

QPushButton* addButton(QHBoxLayout* row, QWidget* parent, const QString& caption, const QString& name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}


} // namespace

// ---------------------------------------------------------------- pulse

PulseTimerDialog::PulseTimerDialog(QWidget* parent) : ConditionEditorDialog(QStringLiteral("EditTimer"), 500, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Edit Timer intervals"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ON"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("OFF"), this), 0, 2);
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
    refresh_->addItems({QStringLiteral("100"), QStringLiteral("1000")});
    options->addWidget(refresh_);
    options->addStretch(1);
    layout->addLayout(options);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { model_.setEnabled(on); });
    connect(refresh_, &QComboBox::currentTextChanged, this, [this](const QString& t) { model_.setRefreshMs(t.toInt()); });
    addDescriptions(layout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* save = addButton(buttons, this, QStringLiteral("Save"), QStringLiteral("btSave"));
    QPushButton* cancel = addButton(buttons, this, QStringLiteral("Cancel"), QStringLiteral("btCancel"));
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save(model_.save()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
    auto* grid = new QGridLayout;
    const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const TimeField fields[] = {TimeField::FirstOn, TimeField::FirstOff, TimeField::SecondOn, TimeField::SecondOff};
    for (int d = 0; d < 7; ++d) {
        DayRow& row = days_[d];
        row.day = new QCheckBox(QString::fromLatin1(names[d]), this);
        row.day->setObjectName(QStringLiteral("cbDay%1").arg(d));
        row.second = new QCheckBox(this);
        row.second->setObjectName(QStringLiteral("cbSecond%1").arg(d));
        row.second->setToolTip(QStringLiteral("Second interval"));
        for (int f = 0; f < 4; ++f) {
            auto* edit = new LeavingLineEdit(this);
            edit->setObjectName(QStringLiteral("time%1_%2").arg(d).arg(f));
            edit->setInputMask(kTimeInputMask);
            edit->setFixedWidth(80);
            QFont font = edit->font();
            font.setPointSize(10);
            edit->setFont(font);
            const TimeField field = fields[f];
            edit->left = [this, d, field] { leaveField(d, field); };
            connect(edit, &QLineEdit::textEdited, this, [this, d, field, edit](const QString& text) {
                const int cursor = edit->cursorPosition();
                const QString clamped = model_.days().editField(d, field, text);
                const QSignalBlocker block(edit);
                edit->setText(clamped);
                edit->setCursorPosition(cursor);
            });
            row.fields[f] = edit;
        }
        auto* clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("btClear%1").arg(d));
        clear->setAutoDefault(false);
        grid->addWidget(row.day, d, 0);
        grid->addWidget(row.fields[0], d, 1);
        grid->addWidget(row.fields[1], d, 2);
        grid->addWidget(row.second, d, 3);
        grid->addWidget(row.fields[2], d, 4);
        grid->addWidget(row.fields[3], d, 5);
        grid->addWidget(clear, d, 6);
        connect(row.day, &QCheckBox::clicked, this, [this, d](bool on) {
            model_.days().setDayChecked(d, on);
            showModel();
        });
        connect(row.second, &QCheckBox::clicked, this, [this, d](bool on) {
            model_.days().setSecondChecked(d, on);
            showModel();
        });
        connect(clear, &QPushButton::clicked, this, [this, d] {
            model_.days().clearDay(d);
            showModel();
        });
    }
    grid->setColumnStretch(7, 1);
    layout->addLayout(grid);
    enabled_ = new QCheckBox(QStringLiteral("Enable timer"), this);
    enabled_->setObjectName(QStringLiteral("cbEnable"));
    layout->addWidget(enabled_);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { model_.setEnabled(on); });
    today_ = new QLabel(this);
    today_->setObjectName(QStringLiteral("lbToday"));
    layout->addWidget(today_);
    addDescriptions(layout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* save = addButton(buttons, this, QStringLiteral("Save"), QStringLiteral("btSave"));
    QPushButton* cancel = addButton(buttons, this, QStringLiteral("Cancel"), QStringLiteral("btCancel"));
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save(model_.save()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void WeeklyTimerDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    setDescription(model_.oldDescription()); // until the first refresh
    today_->setText(weeklyTodayText(QDateTime::currentDateTime()));
    showModel();
}

void WeeklyTimerDialog::showModel()
{
    for (int d = 0; d < 7; ++d) {
        const WeeklyDayState& day = model_.days().day(d);
        const WeeklyDayControls& c = model_.days().controls(d);
        DayRow& row = days_[d];
        const QSignalBlocker b1(row.day), b2(row.second);
        row.day->setChecked(day.checked);
        row.second->setChecked(day.secondChecked);
        const QString texts[4] = {day.firstOn, day.firstOff, day.secondOn, day.secondOff};
        const bool enabled[4] = {c.firstEnabled, c.firstEnabled, c.secondEnabled, c.secondEnabled};
        for (int f = 0; f < 4; ++f) {
            QLineEdit* edit = row.fields[f];
            if (edit->text() != texts[f] && !(texts[f].isEmpty() && edit->text() == QLatin1String("::"))) {
                const QSignalBlocker block(edit);
                edit->setText(texts[f]);
            }
            edit->setEnabled(enabled[f]);
            edit->setStyleSheet(enabled[f] ? QString() : QStringLiteral("QLineEdit { background: #d8d8d8; }"));
        }
    }
    const QSignalBlocker block(enabled_);
    enabled_->setChecked(model_.enabled());
}

void WeeklyTimerDialog::leaveField(int day, TimeField field)
{
    if (!isVisible())
        return;
    const TimeFieldCheck check = model_.days().leaveField(day, field);
    if (check.keep)
        return;
    if (!check.message.isEmpty())
        QMessageBox::critical(this, windowTitle(), check.message, QMessageBox::Cancel);
    showModel();
    QLineEdit* edit = days_[day].fields[static_cast<int>(field)];
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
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
    connect(off_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            model_.setType(OnOff::Off);
    });
    connect(on_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            model_.setType(OnOff::On);
    });
    addDescriptions(layout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* apply = addButton(buttons, this, QStringLiteral("Apply"), QStringLiteral("btApply"));
    QPushButton* close = addButton(buttons, this, QStringLiteral("Close"), QStringLiteral("btClose"));
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] {
        const ConditionRow row = model_.apply();
        if (save(row) && applied)
            applied(rowNumber(), row);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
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
    value_->setRange(200, 990);
    value_->setSingleStep(10);
    value_->setSuffix(QStringLiteral(" msec"));
    row->addWidget(value_);
    row->addStretch(1);
    layout->addLayout(row);
    connect(value_, &QSpinBox::valueChanged, this, [this](int v) { model_.setMilliseconds(v); });
    addDescriptions(layout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* apply = addButton(buttons, this, QStringLiteral("Apply"), QStringLiteral("btApply"));
    QPushButton* close = addButton(buttons, this, QStringLiteral("Close"), QStringLiteral("btClose"));
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] {
        const ConditionRow row = model_.apply();
        if (save(row) && applied)
            applied(rowNumber(), row);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void SinglePulseDialog::open(int rowNumber, const ConditionRow& row, const EditedRelay& relay)
{
    model_.load(row, relay);
    begin(rowNumber, model_.oldDescription(), model_.title());
    setDescription(model_.oldDescription());
    const QSignalBlocker block(value_);
    value_->setValue(model_.milliseconds());
}

void SinglePulseDialog::refreshDescription()
{
    setDescription(model_.describe());
}

} // namespace ha
