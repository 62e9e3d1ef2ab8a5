/*
 * Four editors of timer rows share one pattern: load copies the row and reads its cells into
 * clamped fields, and the setters keep those ranges. Save or apply then returns a copy of the
 * loaded row with the edited cells and describe's text written into cell 40. The pulse and weekly
 * editors also remember whether the timer was enabled at load, and their titles show that. The
 * pulse, delay and single pulse editors keep a field's earlier value when its cell holds nothing
 * valid.
 */
#include "authoring/timer_editors.h"

#include "authoring/condition_formats.h"
#include "engine/condition_layout.h"

#include <algorithm>
#include <optional>

namespace ha {

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12, while "12a" and an empty cell give nullopt.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString relayText(const ConditionRow& row, const EditedRelay& relay)
{
    // Cell 1 "3" with the name "Pump" gives "Relay3 (Pump)".
    return QStringLiteral("Relay") + row[1] + QStringLiteral(" (") + relay.ftNaziv + u')';
}

// D(v): "(hh:nn:ss)" for one-second steps, "(v x 100 msec.)" for 100 ms steps.
QString durationText(int value, int refreshMs)
{
    return pulseDurationLabel(value, refreshMs);
}

} // namespace

// ---------------------------------------------------------------- pulse

void PulseTimerEditor::load(const ConditionRow& row, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    for (int i = 0; i < 4; ++i) {
        const cells::PulseIntervalCells& at = cells::kPulseIntervals[i];
        if (const auto v = wholeNumber(row[at.onCell]))
            on_[i] = std::clamp(*v, 1, 86399);
        if (const auto v = wholeNumber(row[at.offCell]))
            off_[i] = std::clamp(*v, 1, 86399);
        // Interval 1 is always used; the others are used only when their AND cell reads "AND".
        used_[i] = i == 0 || row[at.andCell] == QLatin1String("AND");
    }
    enabled_ = row[cells::kTimerEnabled] == QLatin1String("1");
    enabledWhenOpened_ = enabled_;
    // Cell 12 holds the refresh in hundreds of milliseconds: "1" gives 100 and "10" gives 1000;
    // anything else keeps the earlier refresh.
    const QString refresh = row[12] + QStringLiteral("00");
    if (refresh == QLatin1String("100") || refresh == QLatin1String("1000"))
        refreshMs_ = refresh.toInt();
}

QString PulseTimerEditor::title() const
{
    const QString title = QStringLiteral("Edit Timer: ") + relay_.ftNaziv;
    // The title follows the state at load, so toggling Enable does not change it.
    return enabledWhenOpened_ ? title : title + kDisabledTitleSuffix;
}

QString PulseTimerEditor::intervalLabel(int interval) const
{
    if (interval < 1 || interval > 4)
        return {};
    // Intervals are numbered 1 to 4 here, while the arrays are indexed from 0.
    return used_[interval - 1] ? QString::number(interval) + u'.' : QStringLiteral("n/a");
}

void PulseTimerEditor::setDuration(int interval, bool on, int value)
{
    if (interval < 1 || interval > 4 || !used_[interval - 1])
        return;
    (on ? on_ : off_)[interval - 1] = std::clamp(value, 1, 86399);
}

void PulseTimerEditor::setRefreshMs(int milliseconds)
{
    if (milliseconds == 100 || milliseconds == 1000)
        refreshMs_ = milliseconds;
}

QString PulseTimerEditor::describe() const
{
    QString text = QStringLiteral("Pulse ") + relayText(row_, relay_) + QStringLiteral(" ON ");
    // Interval 1 is always described and followed by a comma; used intervals 2 and 3 add a comma
    // too, and interval 4 does not.
    text += durationText(on_[0], refreshMs_) + QStringLiteral(" OFF ") + durationText(off_[0], refreshMs_) + u',';
    for (int m = 2; m <= 4; ++m) {
        if (!used_[m - 1])
            continue;
        text += QStringLiteral(" ON ") + durationText(on_[m - 1], refreshMs_) + QStringLiteral(" OFF ")
            + durationText(off_[m - 1], refreshMs_);
        if (m != 4)
            text += u',';
    }
    return text;
}

ConditionRow PulseTimerEditor::save() const
{
    ConditionRow row = row_;
    for (int i = 0; i < 4; ++i) {
        if (!used_[i])
            continue;
        const cells::PulseIntervalCells& at = cells::kPulseIntervals[i];
        // An interval with a negative AND cell index has no AND cell to write; unused intervals
        // leave their cells as loaded.
        if (at.andCell >= 0)
            row[at.andCell] = QStringLiteral("AND");
        row[at.onCell] = QString::number(on_[i]);
        row[at.offCell] = QString::number(off_[i]);
    }
    row[cells::kTimerEnabled] = enabled_ ? QStringLiteral("1") : QStringLiteral("0");
    row[40] = describe();
    // The refresh is stored back in hundreds of milliseconds: 1000 is stored as "10".
    row[12] = QString::number(refreshMs_ / 100);
    return row;
}

// ---------------------------------------------------------------- weekly

void WeeklyTimerEditor::load(const ConditionRow& row, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    // The reset comes first, so no box or field of an earlier load survives. The fields are stored
    // before the boxes so that checking a day can replace invalid first times with "00:00:00" and
    // then open the second interval behind them.
    days_.reset();
    for (int d = 0; d < 7; ++d) {
        const int c = cells::kWeekDays[d].firstCell;
        days_.setField(d, TimeField::FirstOn, row[c + cells::kFirstOn]);
        days_.setField(d, TimeField::FirstOff, row[c + cells::kFirstOff]);
        days_.setField(d, TimeField::SecondOn, row[c + cells::kSecondOn]);
        days_.setField(d, TimeField::SecondOff, row[c + cells::kSecondOff]);
        if (row[c + cells::kDayOn] == QLatin1String("1"))
            days_.setDayChecked(d, true);
        if (row[c + cells::kSecondAnd] == QLatin1String("AND"))
            days_.setSecondChecked(d, true);
    }
    enabled_ = row[cells::kTimerEnabled] == QLatin1String("1");
    enabledWhenOpened_ = enabled_;
}

QString WeeklyTimerEditor::title() const
{
    const QString title = QStringLiteral("Edit Timer: ") + relay_.ftNaziv;
    return enabledWhenOpened_ ? title : title + kDisabledTitleSuffix;
}

QString WeeklyTimerEditor::describe() const
{
    QString text = QStringLiteral("Weekly timer is set for: ");
    for (int d = 0; d < 7; ++d)
        if (days_.day(d).checked)
            text += weekDayListText(d);
    return text;
}

ConditionRow WeeklyTimerEditor::save() const
{
    ConditionRow row = row_;
    for (int d = 0; d < 7; ++d) {
        const int c = cells::kWeekDays[d].firstCell;
        row[c + cells::kDayNumber] = QLatin1String(cells::kWeekDays[d].number);
        // Every day's AND cell is cleared first; only days that are checked with their second box
        // set write it back below.
        row[c + cells::kSecondAnd].clear();
    }
    for (int d = 0; d < 7; ++d) {
        const int c = cells::kWeekDays[d].firstCell;
        const WeeklyDayState& day = days_.day(d);
        const bool firstValid = isValidTimeText(day.firstOn) && isValidTimeText(day.firstOff);
        row[c + cells::kDayOn] = day.checked && firstValid ? QStringLiteral("1") : QStringLiteral("0");
        // A field without a valid time leaves its cell as it was.
        if (isValidTimeText(day.firstOn))
            row[c + cells::kFirstOn] = day.firstOn;
        if (isValidTimeText(day.firstOff))
            row[c + cells::kFirstOff] = day.firstOff;
        // The second times are written only while the day and its second box are both checked.
        if (day.checked && day.secondChecked) {
            row[c + cells::kSecondAnd] = QStringLiteral("AND");
            if (isValidTimeText(day.secondOn))
                row[c + cells::kSecondOn] = day.secondOn;
            if (isValidTimeText(day.secondOff))
                row[c + cells::kSecondOff] = day.secondOff;
        }
    }
    row[cells::kTimerEnabled] = enabled_ ? QStringLiteral("1") : QStringLiteral("0");
    row[40] = describe();
    return row;
}

// ---------------------------------------------------------------- delay

void DelayTimerEditor::load(const ConditionRow& row, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    // Delays run from 1 to 3600 seconds; a cell other than "0" or "1" keeps the earlier ON or OFF
    // type.
    if (const auto v = wholeNumber(row[cells::kDelaySeconds]))
        seconds_ = std::clamp(*v, 1, 3600);
    if (row[cells::kAction] == QLatin1String("0"))
        type_ = OnOff::Off;
    else if (row[cells::kAction] == QLatin1String("1"))
        type_ = OnOff::On;
}

void DelayTimerEditor::setSeconds(int seconds)
{
    seconds_ = std::clamp(seconds, 1, 3600);
}

void DelayTimerEditor::setType(OnOff type)
{
    // None is ignored, so the type stays On or Off.
    if (type != OnOff::None)
        type_ = type;
}

QString DelayTimerEditor::describe() const
{
    const QString opening = type_ == OnOff::Off ? QStringLiteral("Turn OFF ") : QStringLiteral("Turn ON ");
    return opening + relayText(row_, relay_) + QStringLiteral(" after ") + delayMinutesSeconds(seconds_)
        + QStringLiteral(" min/sec, ") + QStringLiteral("\r\n") + QStringLiteral("Reset timer with ")
        + row_[cells::kResetRelay];
}

ConditionRow DelayTimerEditor::apply() const
{
    ConditionRow row = row_;
    row[cells::kAction] = type_ == OnOff::Off ? QStringLiteral("0") : QStringLiteral("1");
    row[cells::kDelaySeconds] = QString::number(seconds_);
    // The line break appears only in the shown text; the stored cell gets ", " in its place.
    row[40] = describe().replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return row;
}

// ---------------------------------------------------------------- single pulse

void SinglePulseEditor::load(const ConditionRow& row, const EditedRelay& relay)
{
    row_ = row;
    relay_ = relay;
    // The pulse length comes from cell 31, clamped to 200..990 ms: 1000 becomes 990.
    if (const auto v = wholeNumber(row[31]))
        milliseconds_ = std::clamp(*v, 200, 990);
}

QString SinglePulseEditor::title() const
{
    return QStringLiteral("Single pulse properties: ") + relayText(row_, relay_);
}

void SinglePulseEditor::setMilliseconds(int milliseconds)
{
    milliseconds_ = std::clamp(milliseconds, 200, 990);
}

QString SinglePulseEditor::describe() const
{
    return QStringLiteral("Single pulse relay - ON time is ") + QString::number(milliseconds_) + QStringLiteral("msec.");
}

ConditionRow SinglePulseEditor::apply() const
{
    ConditionRow row = row_;
    row[31] = QString::number(milliseconds_);
    row[40] = describe();
    return row;
}

} // namespace ha
