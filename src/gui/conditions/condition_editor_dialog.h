#pragma once

// What every editor window of an existing condition shares: the row it edits
// (passed in, never remembered from an earlier use), "Old description:", the
// live description refreshed by a timer, and the save hook that writes the row.

#include "authoring/sensor_list_entry.h"
#include "authoring/thermostat_editors.h"
#include "engine/condition_table.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace ha {

class ConditionEditorDialog : public QDialog {
    Q_OBJECT
public:
    // Writes the edited row of `rowNumber`; false (with the reason shown) when it failed.
    std::function<bool(int rowNumber, const ConditionRow& row)> saveRow;
    // The main window's sensor list now.
    std::function<SensorList()> sensors;

    int rowNumber() const { return rowNumber_; }
    QString descriptionText() const;

protected:
    ConditionEditorDialog(const QString& objectName, int refreshMs, QWidget* parent);

    // Call from the subclass's open: remembers the row, shows the old description, starts the timer.
    void begin(int rowNumber, const QString& oldDescription, const QString& title);
    void setDescription(const QString& text);
    bool save(const ConditionRow& row);
    // Adds "Old description:" and the description area at the end of `layout`.
    void addDescriptions(QVBoxLayout* layout);
    // "Save" writes edited() and closes the window; "Cancel" closes it. Returns "Save".
    QPushButton* addSaveCancel(QVBoxLayout* layout, std::function<ConditionRow()> edited);
    // "Apply" writes edited() and then calls `applied`, the window stays open; "Close" closes it.
    void addApplyClose(QVBoxLayout* layout, std::function<ConditionRow()> edited);

public:
    // After a successful Apply, with the row as written.
    std::function<void(int rowNumber, const ConditionRow& row)> applied;

protected:
    virtual void refreshDescription() = 0;

    void done(int result) override;

private:
    int rowNumber_ = 0;
    QTimer* timer_ = nullptr;
    QLabel* oldDescription_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
};

} // namespace ha
