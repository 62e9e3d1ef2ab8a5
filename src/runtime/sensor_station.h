#pragma once

// The main window's 1-Wire side, without widgets: the acquisition thread, the
// sensor list and what each reading does, the error check, and the engine's
// view of all that (pacing, sensor rows for the snapshot, readings for the
// thermostats).

#include "engine/sensor_object.h"
#include "engine/sensor_side.h"
#include "onewire/onewire.h"
#include "workspace/layout_file.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ha {

class AutomationEngine;

// Where readings are stored (the measurement database).
using MeasurementStore = std::function<StoreResult(const QString& id, const QString& unit, double value, const QDateTime&)>;

class SensorStation final : public QObject, public SensorSide, public SensorHandlerHost {
    Q_OBJECT
public:
    SensorStation(AutomationEngine& engine, std::shared_ptr<OneWireNet> net,
                  std::shared_ptr<SensorClock> clock, QObject* parent = nullptr);
    ~SensorStation() override;

    SensorListModel& model() { return model_; }
    SensorReadingHandler& handler() { return handler_; }
    SensorAcquisition& acquisition() { return acquisition_; }
    SensorErrorMonitor& errorMonitor() { return errorMonitor_; }
    SensorAcquisitionSettings& acquisitionSettings() { return acquisitionSettings_; }
    void setMeasurementStore(MeasurementStore store) { store_ = std::move(store); }

    // A click on the error panel: a new thread on the same adapter; 500 ms
    // later the engine watches it again. While the automation is stopped in
    // mode "Both" the click only clears the panel: the next Start brings the
    // sensors back with the boards.
    void restartAfterError();
    // Another net (a new adapter setting): a running thread starts again on it.
    void replaceNet(std::shared_ptr<OneWireNet> net);
    static constexpr int kWatchAgainAfterMs = 500;

    // SensorSide (the engine's view)
    void start() override;
    void stop() override;
    bool threadExists() const override;
    int completedRounds() const override;
    void resetRounds() override;
    void setPauseMs(int ms) override;
    bool errorFlag() override;
    QString errorText() const override;
    std::vector<SensorEntry> listRows() const override;

    // SensorHandlerHost (what readings reach)
    StoreResult storeMeasurement(const QString& id, const QString& unitLetter, double value, const QDateTime& when) override;
    void setJsonResponse(const QString& json) override;
    void setErrorServerResponse(const QString& text) override;
    void appendErrorLog(const QString& line) override;
    bool mailNotificationActive() override;
    void sendMailWarning(const QString& subject, const QString& body) override;
    bool hasSensorComponent(const QString& id) override;
    QString sensorComponentName(const QString& id) override;
    void setSensorComponentCaption(const QString& id, const QString& caption) override;
    void placeStoredSensorComponent(const QString& id) override;
    void sensorMessageArrived() override;

    // Sensor objects placed on the installation's pictures, by identifier.
    // When a sensor is first listed, the restorer says whether the layout
    // has an object for it (and where); the workspace places it.
    using ComponentRestorer = std::function<std::optional<SensorPlacement>(const QString& id)>;
    void setComponentRestorer(ComponentRestorer restorer) { restorer_ = std::move(restorer); }
    const std::map<QString, SensorObject>& sensorObjects() const { return components_; }
    // A sensor object made by a drop, and one freed with its tab.
    void addSensorObject(const QString& id, const QString& naziv, const QString& caption);
    void removeSensorObject(const QString& id);

signals:
    void errorStateChanged(bool error);
    void sensorObjectChanged(const QString& id);
    // A stored sensor object came back: the workspace puts it in its place.
    void sensorObjectRestored(const QString& id, const ha::SensorPlacement& place);

private:
    void syncWithEngine();

    AutomationEngine& engine_;
    SensorListModel model_;
    SensorReadingHandler handler_;
    SensorAcquisition acquisition_;
    SensorErrorMonitor errorMonitor_;
    SensorAcquisitionSettings acquisitionSettings_;
    MeasurementStore store_;
    bool lastError_ = false;
    QTimer watchAgain_;
    ComponentRestorer restorer_;
    std::map<QString, SensorObject> components_;
};

} // namespace ha
