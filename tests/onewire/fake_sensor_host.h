/*
 * Stands in for the reading handler's host in tests. Each override records its argument in a
 * public member that a test inspects afterwards, and the few queries answer from members the test
 * sets beforehand: components, mailActive, accepting and fixedNow. Stored rows, placed ids, log
 * lines and mails are appended, so they keep call order and duplicates. Captions and the JSON text
 * keep only the last value written for each id.
 */
#pragma once

// A host for the reading handler that records what readings reach: stored
// measurements, component captions, web texts, log lines and mails.

#include "onewire/sensor_handler_host.h"

#include <QDateTime>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ha::test {

class FakeHost : public SensorHandlerHost {
public:
    struct Stored {
        QString id;
        QString unit;
        double value;
        QDateTime when;
    };
    std::vector<Stored> stored;
    std::map<QString, QString> components;  // id -> component name
    std::map<QString, QString> captions;
    QStringList placed;
    std::optional<QString> json;
    QString errorServer;
    QStringList log;
    std::vector<std::pair<QString, QString>> mails;
    bool mailActive = true;
    QDateTime fixedNow{QDate(2026, 3, 14), QTime(10, 30, 0)};

    // While false, storeMeasurement appends nothing and returns a failed result with the refusal
    // text, so a test can check how readings behave when they cannot be stored.
    bool accepting = true; // false: the database refuses ("NOT connected to database")
    StoreResult storeMeasurement(const QString& id, const QString& unit, double value, const QDateTime& when) override
    {
        if (!accepting)
            return {false, QStringLiteral("NOT connected to database")};
        stored.push_back({id, unit, value, when});
        return {true, QStringLiteral("Record inserted")};
    }
    bool hasSensorComponent(const QString& id) override { return components.count(id) > 0; }
    // Uses at(), which throws std::out_of_range for an id that was never put into components.
    QString sensorComponentName(const QString& id) override { return components.at(id); }
    void setSensorComponentCaption(const QString& id, const QString& caption) override { captions[id] = caption; }
    void placeStoredSensorComponent(const QString& id) override { placed << id; }
    void setJsonResponse(const QString& text) override { json = text; }
    void setErrorServerResponse(const QString& text) override { errorServer = text; }
    void appendErrorLog(const QString& line) override { log << line; }
    bool mailNotificationActive() override { return mailActive; }
    void sendMailWarning(const QString& subject, const QString& body) override { mails.push_back({subject, body}); }
    QDateTime now() override { return fixedNow; }
    // Gives ISO date-time text, so that expected strings in tests do not depend on the locale.
    QString dateTimeText(const QDateTime& when) override { return when.toString(Qt::ISODate); }
};

} // namespace ha::test
