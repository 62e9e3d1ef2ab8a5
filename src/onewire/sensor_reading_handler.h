#pragma once

// The main window's side of the sensor message: each reading goes into the
// sensor list, the sensor components and (by the change threshold) the
// measurement database; once a second the list marks sensors that did not answer
// in the last completed pass.

#include "onewire/sensor_handler_host.h"
#include "onewire/sensor_list_model.h"
#include "onewire/sensor_reading.h"
#include "onewire/sensor_thread.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace ha {

class SensorAcquisition;

// "Record measurements changes": whole degrees (0 to 5) and two decimal digits.
struct ChangeThreshold {
    int whole = 0;
    int tenths = 1;
    int hundredths = 0;

    // Checks the ranges; on bad input returns nothing and says why in `error`.
    static std::optional<ChangeThreshold> fromParts(int whole, int tenths, int hundredths, QString* error = nullptr);
    double value() const;
    // As typed: the second decimal digit only when it is not 0 ("0.1", "0.15").
    QString typedText() const;
};

struct SensorListSettings {
    int decimals = 1;  // "Decimals": 1 to 3
    ChangeThreshold threshold;
    bool insertEveryMeasurement = false;  // "Insert every mesurement in database (not recommended)"
};

struct ReadingOutcome {
    enum class Action { Ignored, RowAdded, RowUpdated };
    Action action = Action::Ignored;
    int row = -1;
    QString valueText;
    bool stored = false;
    QString storeStatus;
    // Status bar panels 1, 2 and 3, set when the sensor list is visible and the row existed.
    QString measurementsPanel;
    QString lastPanel;
    QString changePanel;
};

class SensorReadingHandler : public QObject {
    Q_OBJECT
public:
    SensorReadingHandler(SensorListModel& model, SensorHandlerHost& host, QObject* parent = nullptr);

    // Readings are taken only from this acquisition's current thread.
    void setAcquisition(const SensorAcquisition* acquisition) { acquisition_ = acquisition; }

    void setSettings(const SensorListSettings& settings);
    const SensorListSettings& settings() const { return settings_; }
    void setIncludeConditions(bool include) { includeConditions_ = include; }  // "Include conditions"
    void setSensorListVisible(bool visible) { listVisible_ = visible; }
    void setRelaysInUse(bool inUse) { relaysInUse_ = inUse; }  // the sensor JSON is built only without relays

    // The body of the sensor message, after the thread check.
    ReadingOutcome handleReading(const SensorReading& reading);

    // Marks rows not seen in the last completed pass "-100er" and their components
    // "N/A". Returns the identifiers that became missing now.
    QStringList checkMissingSensors();
    QStringList checkMissingSensors(const PassSnapshot& pass);

    // The 1-second missing-sensor timer.
    void startMissingSensorTimer();
    void stopMissingSensorTimer();
    bool missingSensorTimerActive() const { return missingTimer_.isActive(); }

    QString sensorJson() const;

    // The database's final status of a reading of `id` it accepted earlier:
    // the fourth panel of that reading gets it (changePanelUpdated).
    void storeFinished(const QString& id, const QString& status);

    // The value the change threshold is measured from: the last value stored
    // for the sensor, or its first reading until one is stored.
    std::optional<double> reference(const QString& id) const;

signals:
    void readingHandled(const ha::ReadingOutcome& outcome);
    void changePanelUpdated(const QString& text);
    void sensorsMissing(const QStringList& ids);

protected:
    void customEvent(QEvent* event) override;

private:
    void store(const SensorListRow& row, const SensorReading& reading, const QDateTime& now, const QString& head,
               ReadingOutcome& outcome);
    void updateComponent(SensorListRow& row, const SensorReading& reading);

    SensorListModel& model_;
    SensorHandlerHost& host_;
    const SensorAcquisition* acquisition_ = nullptr;
    SensorListSettings settings_;
    bool includeConditions_ = true;
    bool listVisible_ = true;
    bool relaysInUse_ = false;
    QTimer missingTimer_;
    QHash<QString, double> references_; // by sensor id
    QHash<QString, QString> panelHeads_; // by sensor id: the fourth panel of its last stored reading, before the status
};

} // namespace ha
