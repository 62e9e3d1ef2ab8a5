#include "onewire/sensor_reading_handler.h"

#include "config/date_time_text.h"

#include "onewire/sensor_acquisition.h"
#include "onewire/sensor_json.h"
#include "onewire/temperature.h"

#include <QLocale>
#include <QSet>

namespace ha {

std::optional<ChangeThreshold> ChangeThreshold::fromParts(int whole, int tenths, int hundredths, QString* error)
{
    QString problem;
    if (whole < 0 || whole > 5)
        problem = QStringLiteral("Change threshold: whole degrees must be 0 to 5, not %1").arg(whole);
    else if (tenths < 0 || tenths > 9 || hundredths < 0 || hundredths > 9)
        problem = QStringLiteral("Change threshold: each decimal digit must be 0 to 9, not %1 and %2")
                      .arg(tenths)
                      .arg(hundredths);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return ChangeThreshold{whole, tenths, hundredths};
}

double ChangeThreshold::value() const
{
    return QStringLiteral("%1.%2%3").arg(whole).arg(tenths).arg(hundredths).toDouble();
}

QString ChangeThreshold::typedText() const
{
    QString text = QStringLiteral("%1.%2").arg(whole).arg(tenths);
    if (hundredths != 0)
        text += QString::number(hundredths);
    return text;
}

SensorReadingHandler::SensorReadingHandler(SensorListModel& model, SensorHandlerHost& host, QObject* parent)
    : QObject(parent), model_(model), host_(host)
{
    missingTimer_.setInterval(1000);
    connect(&missingTimer_, &QTimer::timeout, this, [this] { checkMissingSensors(); });
}

void SensorReadingHandler::setSettings(const SensorListSettings& settings)
{
    settings_ = settings;
    settings_.decimals = std::clamp(settings_.decimals, 1, 3);
}

void SensorReadingHandler::customEvent(QEvent* event)
{
    if (event->type() != SensorReadingEvent::eventType())
        return;
    const auto& reading = static_cast<SensorReadingEvent*>(event)->reading();
    // A late message of a replaced thread does nothing.
    if (!acquisition_ || !acquisition_->isCurrentThread(reading.threadId))
        return;
    handleReading(reading);
}

void SensorReadingHandler::store(const SensorListRow& row, const SensorReading& reading, const QDateTime& now,
                                 const QString& head, ReadingOutcome& outcome)
{
    const double value = roundHalfAwayFromZero(reading.temperature, settings_.decimals);
    const StoreResult result = host_.storeMeasurement(row.id, unitLetter(reading.degrees), value, now);
    outcome.storeStatus = result.status;
    outcome.stored = result.accepted;
    outcome.changePanel = head + result.status;
    if (result.accepted) {
        references_[row.id] = value;
        panelHeads_[row.id] = head;
    }
}

void SensorReadingHandler::storeFinished(const QString& id, const QString& status)
{
    const auto head = panelHeads_.constFind(id);
    if (head != panelHeads_.constEnd() && listVisible_)
        emit changePanelUpdated(*head + status);
}

std::optional<double> SensorReadingHandler::reference(const QString& id) const
{
    const auto it = references_.constFind(id);
    if (it == references_.constEnd())
        return std::nullopt;
    return *it;
}

void SensorReadingHandler::updateComponent(SensorListRow& row, const SensorReading& reading)
{
    if (!host_.hasSensorComponent(row.id))
        return;
    QString caption = row.valueText;
    if (!reading.isThermometer)
        caption = QStringLiteral("N/A");
    else if ((reading.failed || reading.powerOn) && reading.degrees == dgCelsius)
        caption = QStringLiteral("ERROR");
    // In Fahrenheit the failed reading (-148) and the power-on value (185)
    // show as read; the flags still keep them from the database and the thermostats.
    host_.setSensorComponentCaption(row.id, caption);
    row.name = host_.sensorComponentName(row.id);
}

ReadingOutcome SensorReadingHandler::handleReading(const SensorReading& reading)
{
    ReadingOutcome outcome;
    host_.sensorMessageArrived();
    if (!includeConditions_)
        return outcome;  // readings are ignored while conditions are switched off

    const QDateTime now = host_.now();
    const QString text = reading.isThermometer
        ? temperatureText(reading.temperature, settings_.decimals, reading.degrees)
        : QString();
    outcome.valueText = text;

    const int position = model_.findRow(reading.romId);
    if (position >= 0) {
        SensorListRow row = model_.row(position);
        const QString previous = row.valueText;
        row.valueText = text;
        row.measurements += 1;
        row.lastChange = now;
        row.failed = reading.failed;
        row.powerOn = reading.powerOn;
        row.missing = false;
        row.notThermometer = !reading.isThermometer;
        if (!reading.description.isEmpty())
            row.description = reading.description;

        if (listVisible_) {
            outcome.measurementsPanel = QStringLiteral("Measurements: ") + QString::number(row.measurements);
            outcome.lastPanel = QStringLiteral("Last: ") + TimeToStr(now.time());
            const QString head = row.name + QStringLiteral(" - ") + QStringLiteral("Previous: ") + previous
                + QStringLiteral(" Last: ") + text + QStringLiteral(" - ");
            // Measured from the last value stored, not the last shown, so a
            // slow drift is stored once it adds up to the threshold.
            const auto base = reference(row.id) ? reference(row.id) : readingNumber(previous);
            const double threshold = settings_.threshold.value();
            const bool changed = !base || reading.temperature >= *base + threshold
                || reading.temperature <= *base - threshold;
            if (changed && reading.storable() && !settings_.insertEveryMeasurement) {
                store(row, reading, now, head, outcome);
            } else {
                outcome.changePanel = head + QStringLiteral(" temperature has not been changed \u00B1")
                    + settings_.threshold.typedText() + degreesText(reading.degrees)
                    + QStringLiteral(" since previous measurement");
            }
            if (reading.storable() && settings_.insertEveryMeasurement)
                store(row, reading, now, head, outcome);
        }
        updateComponent(row, reading);
        model_.setRow(position, row);
        outcome.action = ReadingOutcome::Action::RowUpdated;
        outcome.row = position;
    } else {
        SensorListRow row;
        row.id = reading.romId;
        row.name = QStringLiteral("Sensor ") + QString::number(model_.rowCount() + 1);
        row.valueText = text;
        row.measurements = reading.pass + 1;
        row.lastChange = now;
        row.description = reading.description;
        row.failed = reading.failed;
        row.powerOn = reading.powerOn;
        row.notThermometer = !reading.isThermometer;
        if (const auto first = readingNumber(text); first && reading.isThermometer)
            references_[row.id] = *first; // the first reading is shown, not stored
        host_.placeStoredSensorComponent(row.id);
        updateComponent(row, reading);
        outcome.row = model_.addRow(row);
        outcome.action = ReadingOutcome::Action::RowAdded;
    }

    if (!relaysInUse_)
        host_.setJsonResponse(sensorJson());
    emit readingHandled(outcome);
    return outcome;
}

QStringList SensorReadingHandler::checkMissingSensors()
{
    if (!acquisition_ || !acquisition_->thread())
        return {};
    return checkMissingSensors(acquisition_->thread()->passSnapshot());
}

QStringList SensorReadingHandler::checkMissingSensors(const PassSnapshot& pass)
{
    if (pass.Brojmerenja <= 0 || !pass.EndReading)
        return {};
    const QSet<QString> seen(pass.SensorList.begin(), pass.SensorList.end());
    QStringList newlyMissing;
    for (int i = 0; i < model_.rowCount(); ++i) {
        const auto& row = model_.row(i);
        if (seen.contains(row.id))
            continue;
        if (!row.missing) {
            model_.markMissing(i);
            newlyMissing << row.id;
        }
        if (host_.hasSensorComponent(row.id))
            host_.setSensorComponentCaption(row.id, QStringLiteral("N/A"));
    }
    if (!newlyMissing.isEmpty()) {
        if (!relaysInUse_)
            host_.setJsonResponse(sensorJson());
        emit sensorsMissing(newlyMissing);
    }
    return newlyMissing;
}

void SensorReadingHandler::startMissingSensorTimer() { missingTimer_.start(); }
void SensorReadingHandler::stopMissingSensorTimer() { missingTimer_.stop(); }

QString SensorReadingHandler::sensorJson() const
{
    return buildSensorJson(model_.snapshotRows());
}

} // namespace ha
