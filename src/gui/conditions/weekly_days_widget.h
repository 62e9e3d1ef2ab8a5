#pragma once

// The seven day rows of a weekly timer (day box, first ON/OFF, second box,
// second ON/OFF, "Clear"), shared by the wizard's weekly page and the weekly
// editor. Shows a WeeklyDays model and passes the user's edits to it.

#include "authoring/weekly_days.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace ha {

class WeeklyDaysWidget : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyDaysWidget(QWidget* parent = nullptr);

    void bind(WeeklyDays* days) { days_ = days; }
    void showDays();
    QLineEdit* field(int day, TimeField field) const { return rows_[day].fields[static_cast<int>(field)]; }

    // A field left with a refused time: shows `message` (empty when none).
    std::function<void(const QString& message)> refused;

signals:
    void changed();

private:
    struct DayRow {
        QCheckBox* day = nullptr;
        QCheckBox* second = nullptr;
        std::array<QLineEdit*, 4> fields{};
    };
    void leave(int day, TimeField field);

    WeeklyDays* days_ = nullptr;
    std::array<DayRow, 7> rows_{};
};

} // namespace ha
