#pragma once

// What the sensor handling needs from the rest of the program: the measurement
// database, the sensor components on the pictures, the web texts, the error log
// and mail. The main window implements it; every hook but storing has a no-op
// default so that a partial host (or a test) stays small.

#include <QDateTime>
#include <QString>

namespace ha {

// What the database made of a measurement handed to it: whether it took it
// (stored, or queued to be stored) and its status text. A database that
// finishes later reports the final text through SensorReadingHandler::storeFinished.
struct StoreResult {
    bool accepted = true;
    QString status;
};

class SensorHandlerHost {
public:
    virtual ~SensorHandlerHost() = default;

    // Hands one measurement to the database.
    virtual StoreResult storeMeasurement(const QString& id, const QString& unitLetter, double value,
                                         const QDateTime& when) = 0;

    // Sensor component "ID" + id on a picture.
    virtual bool hasSensorComponent(const QString& id) { return false; }
    virtual QString sensorComponentName(const QString& id) { return {}; }  // its `dsNaziv`
    virtual void setSensorComponentCaption(const QString& id, const QString& caption) {}
    // Lets the workspace place the component of a new sensor if its layout is stored.
    virtual void placeStoredSensorComponent(const QString& id) {}

    // `FJsonResponse` and `FErrorServerresponse`.
    virtual void setJsonResponse(const QString& json) {}
    virtual void setErrorServerResponse(const QString& text) {}

    // Error log and mail notification.
    virtual void appendErrorLog(const QString& line) {}
    virtual bool mailNotificationActive() { return false; }
    virtual void sendMailWarning(const QString& subject, const QString& body) {}

    // Called first for every sensor message of the current thread, before
    // anything else decides (the restarter follows the hardware flags).
    virtual void sensorMessageArrived() {}

    virtual QDateTime now() { return QDateTime::currentDateTime(); }
    // The locale's short date and long time, as the log and mails write them.
    virtual QString dateTimeText(const QDateTime& when);
};

} // namespace ha
