/*
 * Sits between the 1-Wire acquisition thread, the sensor list and the automation engine. The
 * engine drives the station through SensorSide: start, stop, pacing and error polls. Readings come
 * back through SensorHandlerHost and go on to the engine, the web server, the mail notifier and
 * the measurement store. The handler's flags follow the engine's mode and run state through
 * syncWithEngine. Sensor objects placed on pictures are kept by identifier in components_.
 */
#include "runtime/sensor_station.h"

#include "engine/automation_engine.h"

namespace ha {

SensorStation::SensorStation(AutomationEngine& engine, std::shared_ptr<OneWireNet> net,
                             std::shared_ptr<SensorClock> clock, QObject* parent)
    : QObject(parent), engine_(engine), handler_(model_, *this), acquisition_(std::move(net), std::move(clock)),
      errorMonitor_(*this)
{
    handler_.setAcquisition(&acquisition_);
    watchAgain_.setSingleShot(true);
    watchAgain_.setInterval(kWatchAgainAfterMs);
    // After a restart, this single-shot timer tells the engine to watch the sensors again
    // kWatchAgainAfterMs later.
    connect(&watchAgain_, &QTimer::timeout, &engine_, &AutomationEngine::sensorWatchRestarted);
    connect(&engine_, &AutomationEngine::runStateChanged, this, &SensorStation::syncWithEngine);
    // Sets the handler from the engine's present state, because the signal only reports later
    // changes.
    syncWithEngine();
}

SensorStation::~SensorStation()
{
    // The thread posts to the handler: it must end first.
    acquisition_.StopSensorThread();
}

void SensorStation::syncWithEngine()
{
    // RelaysOnly hides the sensor list, SensorsOnly marks the relays unused, and Both keeps both.
    const ApplicationMode mode = engine_.settings().mode;
    handler_.setIncludeConditions(engine_.includeConditions());
    handler_.setSensorListVisible(mode != ApplicationMode::RelaysOnly);
    handler_.setRelaysInUse(mode != ApplicationMode::SensorsOnly);
}

void SensorStation::start()
{
    // The interval is read at each start, so a changed setting takes effect at the next start.
    syncWithEngine();
    acquisitionSettings_.intervalSeconds = engine_.settings().sensorIntervalSeconds;
    acquisition_.StartSensorThread(acquisitionSettings_, &handler_);
    handler_.startMissingSensorTimer();
}

void SensorStation::stop()
{
    // The watch timer is stopped first, so the engine is not told to watch again after the sensors
    // have stopped.
    watchAgain_.stop();
    handler_.stopMissingSensorTimer();
    acquisition_.StopSensorThread();
}

void SensorStation::replaceNet(std::shared_ptr<OneWireNet> net)
{
    // Only an existing thread is stopped and started again, so a stopped station stays stopped on
    // the new net.
    const bool running = acquisition_.thread() != nullptr;
    if (running)
        stop();
    acquisition_.setNet(std::move(net));
    if (running)
        start();
}

void SensorStation::restartAfterError()
{
    // In mode Both with the automation stopped, the next Start brings the sensors back, so the
    // monitor is only cleared and no thread or timer starts.
    const bool stoppedWithRelays = engine_.settings().mode == ApplicationMode::Both && !engine_.isRunning();
    if (stoppedWithRelays)
        errorMonitor_.clear();
    else
        errorMonitor_.restart(acquisition_, acquisitionSettings_, &handler_);
    // The engine's flag and the panel are cleared in both cases.
    engine_.FSensorError = false;
    lastError_ = false; // so a restart that fails again shows the panel again
    emit errorStateChanged(false);
    if (!stoppedWithRelays)
        watchAgain_.start();
}

void SensorStation::sensorMessageArrived()
{
    engine_.sensorMessageArrived();
}

bool SensorStation::threadExists() const
{
    return acquisition_.thread() != nullptr;
}

int SensorStation::completedRounds() const
{
    const TSensorThread* t = acquisition_.thread();
    // With no thread this gives 0; otherwise it gives the thread status's Brojmerenja.
    return t ? t->status().Brojmerenja : 0;
}

void SensorStation::resetRounds()
{
    if (TSensorThread* t = acquisition_.thread())
        t->setBrojmerenja(0);
}

void SensorStation::setPauseMs(int ms)
{
    if (TSensorThread* t = acquisition_.thread())
        t->setPauza(ms);
}

bool SensorStation::errorFlag()
{
    // The monitor gets the current adapter text before each check.
    errorMonitor_.setAdapterText(acquisition_.adapterText());
    const bool error = errorMonitor_.check(acquisition_.thread());
    // The signal fires only on a change, so repeated polls in the same state stay silent.
    if (error != lastError_) {
        lastError_ = error;
        emit errorStateChanged(error);
    }
    return error;
}

QString SensorStation::errorText() const
{
    const TSensorThread* t = acquisition_.thread();
    return t ? t->status().Errormessage : QString();
}

std::vector<SensorEntry> SensorStation::listRows() const
{
    std::vector<SensorEntry> rows;
    for (const SensorSnapshotEntry& e : model_.snapshotRows())
        rows.push_back({e.id, e.name, e.valueText});
    return rows;
}

StoreResult SensorStation::storeMeasurement(const QString& id, const QString& unitLetter, double value,
                                            const QDateTime& when)
{
    // Without a store, every reading is refused with the not-connected message.
    if (store_)
        return store_(id, unitLetter, value, when);
    return {false, QStringLiteral("NOT connected to database")};
}

void SensorStation::setJsonResponse(const QString& json)
{
    engine_.web().setJsonResponse(json);
}

void SensorStation::setErrorServerResponse(const QString& text)
{
    engine_.web().setErrorServerResponse(text);
}

void SensorStation::appendErrorLog(const QString& line)
{
    engine_.appendLogLine(line);
}

bool SensorStation::mailNotificationActive()
{
    const MailNotifier& mail = engine_.boardControl().mailNotifier();
    // isActive is a callable: it must be set and return true, and the send callback must be set
    // too.
    return mail.isActive && mail.SendMailWarning && mail.isActive();
}

void SensorStation::sendMailWarning(const QString& subject, const QString& body)
{
    const MailNotifier& mail = engine_.boardControl().mailNotifier();
    if (mail.SendMailWarning)
        mail.SendMailWarning(subject, body);
}

bool SensorStation::hasSensorComponent(const QString& id)
{
    return components_.count(id) != 0;
}

QString SensorStation::sensorComponentName(const QString& id)
{
    auto it = components_.find(id);
    return it == components_.end() ? QString() : it->second.dsNaziv();
}

void SensorStation::setSensorComponentCaption(const QString& id, const QString& caption)
{
    auto it = components_.find(id);
    if (it == components_.end())
        return;
    it->second.caption = caption;
    emit sensorObjectChanged(id);
}

void SensorStation::placeStoredSensorComponent(const QString& id)
{
    // An object already placed, or no restorer, means nothing is done. A restorer that returns
    // nothing means the layout has no object for this sensor.
    if (components_.count(id) || !restorer_)
        return;
    const std::optional<SensorPlacement> place = restorer_(id);
    if (!place)
        return;
    SensorObject object;
    object.dsID = id;
    object.SetdsNaziv(place->naziv);
    object.caption = place->caption;
    components_.emplace(id, object);
    emit sensorObjectRestored(id, *place);
    emit sensorObjectChanged(id);
}

void SensorStation::addSensorObject(const QString& id, const QString& naziv, const QString& caption)
{
    SensorObject object;
    object.dsID = id;
    object.SetdsNaziv(naziv);
    object.caption = caption;
    // An existing object with the same identifier is replaced.
    components_[id] = object;
    emit sensorObjectChanged(id);
}

void SensorStation::removeSensorObject(const QString& id)
{
    // Erasing an unknown identifier does nothing, and no signal is sent.
    components_.erase(id);
}

} // namespace ha
