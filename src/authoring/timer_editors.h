#pragma once

// The editors of existing timer conditions without widgets: pulse, weekly,
// delay and single pulse. Each loads from the row being edited, describes the
// edited condition and gives the changed row to save.

#include "authoring/thermostat_editors.h"
#include "authoring/weekly_days.h"
#include "engine/condition_table.h"

#include <QString>

#include <array>

namespace ha {

// " - DISABLED" after the title of a timer whose "Enable timer" is off when it opens.
inline const QString kDisabledTitleSuffix = QStringLiteral(" - DISABLED");

// ---------------------------------------------------------------- pulse

// The editor is reused: a duration cell that holds no whole number leaves the
// field at the value it had before.
class PulseTimerEditor {
public:
    void load(const ConditionRow& row, const EditedRelay& relay);
    QString title() const;
    const QString& oldDescription() const { return row_[40]; }

    bool intervalUsed(int interval) const { return used_.at(interval - 1); } // 1..4
    QString intervalLabel(int interval) const;                              // "2." or "n/a"
    int duration(int interval, bool on) const { return (on ? on_ : off_).at(interval - 1); }
    void setDuration(int interval, bool on, int value);
    int refreshMs() const { return refreshMs_; }
    void setRefreshMs(int milliseconds);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    QString describe() const;
    ConditionRow save() const;

private:
    ConditionRow row_{};
    EditedRelay relay_;
    std::array<int, 4> on_{5, 1, 1, 1};
    std::array<int, 4> off_{5, 1, 1, 1};
    std::array<bool, 4> used_{true, false, false, false};
    int refreshMs_ = 1000;
    bool enabled_ = true;
    bool enabledWhenOpened_ = true;
};

// ---------------------------------------------------------------- weekly

class WeeklyTimerEditor {
public:
    void load(const ConditionRow& row, const EditedRelay& relay);
    QString title() const;
    const QString& oldDescription() const { return row_[40]; }

    WeeklyDays& days() { return days_; }
    const WeeklyDays& days() const { return days_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    QString describe() const;
    // Day numbers into all seven blocks; a checked day runs ("1") only when both
    // its first times are valid, since the timer cannot run a day without them.
    ConditionRow save() const;

private:
    ConditionRow row_{};
    EditedRelay relay_;
    WeeklyDays days_;
    bool enabled_ = true;
    bool enabledWhenOpened_ = true;
};

// ---------------------------------------------------------------- delay

class DelayTimerEditor {
public:
    void load(const ConditionRow& row, const EditedRelay& relay);
    QString title() const { return QStringLiteral("Edit Delay Timer: ") + relay_.ftNaziv; }
    const QString& oldDescription() const { return row_[40]; }

    int seconds() const { return seconds_; }
    void setSeconds(int seconds);
    OnOff type() const { return type_; }
    void setType(OnOff type);

    QString describe() const; // with its line break
    ConditionRow apply() const;

private:
    ConditionRow row_{};
    EditedRelay relay_;
    int seconds_ = 5;
    OnOff type_ = OnOff::On;
};

// ---------------------------------------------------------------- single pulse

class SinglePulseEditor {
public:
    void load(const ConditionRow& row, const EditedRelay& relay);
    QString title() const;
    const QString& oldDescription() const { return row_[40]; }

    int milliseconds() const { return milliseconds_; }
    void setMilliseconds(int milliseconds);

    QString describe() const;
    ConditionRow apply() const;
    // The relay's timer text after Apply.
    QString timerText() const { return QString::number(milliseconds_) + QStringLiteral("msec."); }

private:
    ConditionRow row_{};
    EditedRelay relay_;
    int milliseconds_ = 250;
};

} // namespace ha
