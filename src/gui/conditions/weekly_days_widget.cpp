/*
 * Builds a seven-day grid and keeps it in step with a bound set of weekly days. User edits go to
 * the bound object first: clamping typed text, toggling days, clearing, or checking a field when
 * it is left. showDays then redraws from that object and changed is emitted; until bind is called,
 * every handler does nothing. Leaving a field whose value is refused reports the message, restores
 * the field from the model and moves the focus back into it.
 */
#include "gui/conditions/weekly_days_widget.h"

#include "gui/common/widget_binding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace ha {

WeeklyDaysWidget::WeeklyDaysWidget(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Headers sit over columns 1 to 5. The blank one is over column 3, which holds the
    // second-interval checkbox between the two ON/OFF pairs.
    const char* headers[] = {"ON", "OFF", "", "ON", "OFF"};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headers[c]), this), 0, c + 1);
    const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const TimeField fields[] = {TimeField::FirstOn, TimeField::FirstOff, TimeField::SecondOn, TimeField::SecondOff};
    // Time field f goes to columns[f]: first ON and OFF in 1 and 2, second ON and OFF in 4 and 5.
    const int columns[] = {1, 2, 4, 5};
    for (int d = 0; d < 7; ++d) {
        DayRow& row = rows_[d];
        row.day = new QCheckBox(QString::fromLatin1(names[d]), this);
        row.day->setObjectName(QStringLiteral("cbDay%1").arg(d));
        row.second = new QCheckBox(this);
        row.second->setObjectName(QStringLiteral("cbSecond%1").arg(d));
        row.second->setToolTip(QStringLiteral("Second interval"));
        auto* clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("btClear%1").arg(d));
        clear->setAutoDefault(false);
        grid->addWidget(row.day, d + 1, 0);
        grid->addWidget(row.second, d + 1, 3);
        grid->addWidget(clear, d + 1, 6);
        for (int f = 0; f < 4; ++f) {
            auto* edit = new LeavingLineEdit(this);
            edit->setObjectName(QStringLiteral("time%1_%2").arg(d).arg(f));
            edit->setInputMask(kTimeInputMask);
            edit->setFixedWidth(80);
            QFont font = edit->font();
            font.setPointSize(10);
            edit->setFont(font);
            const TimeField field = fields[f];
            edit->left = [this, d, field] { leave(d, field); };
            connect(edit, &QLineEdit::textEdited, this, [this, d, field, edit](const QString& text) {
                if (!days_)
                    return;
                // Every digit is clamped as it is typed; the cursor stays where it was.
                const int cursor = edit->cursorPosition();
                const QString clamped = days_->editField(d, field, text);
                const QSignalBlocker block(edit);
                edit->setText(clamped);
                edit->setCursorPosition(cursor);
                emit changed();
            });
            row.fields[f] = edit;
            grid->addWidget(edit, d + 1, columns[f]);
        }
        // Shared path for the checkboxes and Clear. It changes the bound days, then redraws every
        // row, since one change can enable or disable fields, then announces the change.
        const auto edit = [this](const std::function<void()>& change) {
            if (!days_)
                return;
            change();
            showDays();
            emit changed();
        };
        // The inner lambda captures by reference, which holds because edit calls it before
        // returning.
        connect(row.day, &QCheckBox::clicked, this, [=, this](bool on) { edit([&] { days_->setDayChecked(d, on); }); });
        connect(row.second, &QCheckBox::clicked, this,
                [=, this](bool on) { edit([&] { days_->setSecondChecked(d, on); }); });
        connect(clear, &QPushButton::clicked, this, [=, this] { edit([&] { days_->clearDay(d); }); });
    }
    grid->setColumnStretch(7, 1);
}

void WeeklyDaysWidget::showDays()
{
    if (!days_)
        return;
    for (int d = 0; d < 7; ++d) {
        const WeeklyDayState& day = days_->day(d);
        const WeeklyDayControls& c = days_->controls(d);
        DayRow& row = rows_[d];
        const QSignalBlocker b1(row.day), b2(row.second);
        row.day->setChecked(day.checked);
        row.second->setChecked(day.secondChecked);
        // Field order matches fields[]: first ON, first OFF, second ON, second OFF. Both fields of
        // an interval share that interval's enabled flag.
        const QString texts[4] = {day.firstOn, day.firstOff, day.secondOn, day.secondOff};
        const bool enabled[4] = {c.firstEnabled, c.firstEnabled, c.secondEnabled, c.secondEnabled};
        for (int f = 0; f < 4; ++f) {
            QLineEdit* edit = row.fields[f];
            // An empty masked field reads "::".
            if (edit->text() != texts[f] && !(texts[f].isEmpty() && edit->text() == QLatin1String("::"))) {
                // Text is rewritten only when it differs, so a redraw leaves an unchanged field
                // and its cursor alone.
                const QSignalBlocker block(edit);
                edit->setText(texts[f]);
            }
            edit->setEnabled(enabled[f]);
            // Disabled fields are also painted grey.
            edit->setStyleSheet(enabled[f] ? QString() : QStringLiteral("QLineEdit { background: #d8d8d8; }"));
        }
    }
}

void WeeklyDaysWidget::leave(int day, TimeField field)
{
    // Ignored while the widget is hidden, so focus leaving during close triggers no checks or
    // messages.
    if (!days_ || !isVisible())
        return;
    const TimeFieldCheck check = days_->leaveField(day, field);
    if (check.keep)
        return;
    if (refused)
        refused(check.message);
    showDays();
    emit changed();
    QLineEdit* edit = this->field(day, field);
    // Focus is restored through the event loop, after the focus change that caused the leave has
    // finished; set directly, that change would take it away again.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
}

} // namespace ha
