#include "engine/automation_engine.h"

#include "config/date_time_text.h"

#include <QCoreApplication>

#include <exception>
#include <stdexcept>

namespace ha {

namespace {

QString durationText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%d days, %d hours, %d min, %d sec", static_cast<int>(seconds / 86400),
                             static_cast<int>((seconds / 3600) % 24), static_cast<int>((seconds / 60) % 60),
                             static_cast<int>(seconds % 60));
}

bool parseWhole(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

void PassiveConditionLogic::ProveriUslove(AutomationEngine& engine, RelayObject& relay, int,
                                         RelayOutputDriver::Handle)
{
    const QString request = engine.pendingWebRequest();
    if (!request.isEmpty() && request == relay.name())
        engine.answerWebRequest(relay.name(), false, QStringLiteral("Status depend of conditions"));
}

AutomationEngine::AutomationEngine(RelayOutputDriver& driver, BoardSession& boards, Clock& clock,
                                   QObject* parent)
    : QObject(parent), driver_(driver), boards_(boards), clock_(clock),
      logic_(std::make_unique<PassiveConditionLogic>())
{
    webClickTimer_.setSingleShot(true);
    webClickTimer_.setInterval(200);
    connect(&webClickTimer_, &QTimer::timeout, this, &AutomationEngine::timerwebclickTimer);
    resumeTimer_.setInterval(500);
    connect(&resumeTimer_, &QTimer::timeout, this, &AutomationEngine::resumetimerTimer);
}

void AutomationEngine::setRunning(bool running)
{
    running_ = running;
    if (running)
        resumeTimer_.start();
    else
        resumeTimer_.stop();
}

void AutomationEngine::resumetimerTimer()
{
    const bool sensorsShown = settings_.mode != ApplicationMode::RelaysOnly;
    if (!sensorsShown || !sensors_ || !sensors_->threadExists())
        return;
    FSensorError = sensors_->errorFlag();
    if (FSensorError && settings_.mode == ApplicationMode::SensorsOnly) {
        // Without relays a dead 1-Wire net ends the running state. No tick
        // and no reading arms the restarter any more: arm it here.
        setRestarterEnabled(true);
        setRunning(false);
        emit runStateChanged();
    }
}

void AutomationEngine::sensorWatchRestarted()
{
    // With relays the watch runs for as long as the automation does.
    if (settings_.mode != ApplicationMode::SensorsOnly || running_)
        return;
    setRunning(true);
    emit runStateChanged();
}

void AutomationEngine::sensorMessageArrived()
{
    setRestarterEnabled(FSensorError || FBoardError);
}

AutomationEngine::~AutomationEngine()
{
    if (tickSource_)
        tickSource_->stop();
}

void AutomationEngine::setConditionLogic(std::unique_ptr<ConditionLogic> logic)
{
    logic_ = logic ? std::move(logic) : std::make_unique<PassiveConditionLogic>();
}

// ---------------------------------------------------------------- relays

RelayObject* AutomationEngine::relay(int number)
{
    return isRelayNumber(number) ? relays_[number].get() : nullptr;
}

const RelayObject* AutomationEngine::relay(int number) const
{
    return isRelayNumber(number) ? relays_[number].get() : nullptr;
}

RelayObject* AutomationEngine::relayByName(const QString& name)
{
    if (!name.startsWith(QLatin1String("Relay")))
        return nullptr;
    return relay(relayNumberOfText(QStringView(name).mid(5)));
}

RelayTimerState& AutomationEngine::timer(int number)
{
    static RelayTimerState scratch; // out-of-range numbers write here, harmlessly
    if (!isRelayNumber(number)) {
        scratch = {};
        return scratch;
    }
    return timers_[number];
}

int AutomationEngine::relayNumberOfCell(int row) const
{
    return relayNumberOfText(table_.cell(row, 1));
}

void AutomationEngine::CreateRelays(int relayCount)
{
    relayCount = std::clamp(relayCount, 0, kMaxRelays);
    FNumberOfAssignedRelays = 0;
    for (int n = 1; n <= relayCount; ++n)
        if (!relays_[n])
            relays_[n] = std::make_unique<RelayObject>(n);
    for (int n = 1; n <= kMaxRelays; ++n) {
        RelayObject* r = relays_[n].get();
        if (!r)
            continue;
        if (r->ftNaziv().isEmpty() || r->ftNaziv() == QLatin1String("[naziv relea]"))
            r->SetftNaziv(r->name());
        const int device = boards_.FindFTDIBoardbyLastRelay(r->tag());
        if (device >= 0) {
            r->ftID = boards_.devices()[device].ID;
            ++FNumberOfAssignedRelays;
        } else {
            r->ftID.clear();
        }
        r->SetTipRelea(TtipRelea::rtSwitch);
        r->SetStatus(false);
        r->setPanelMode(RelayPanelMode::NoBoard);
    }
    if (loader_)
        loader_(*this);
    emit relaysRecreated();
}

// ---------------------------------------------------------------- texts

QString AutomationEngine::logTimestamp(const QDateTime& when)
{
    return DateTimeToStr(when);
}

void AutomationEngine::logError(const QString& text)
{
    appendLogLine(logTimestamp(clock_.now()) + text);
}

void AutomationEngine::appendLogLine(const QString& line)
{
    errorList_ << line;
    if (logAppender_)
        logAppender_(line);
    emit errorLogged(line);
}

void AutomationEngine::setPanel(int index, const QString& text)
{
    if (panels_.at(index) == text)
        return;
    panels_[index] = text;
    emit statusPanelChanged(index, text);
}

void AutomationEngine::setBoardStatus(const QString& text, std::uint32_t color)
{
    boardStatus_ = {text, color};
    emit boardStatusChanged();
}

QString AutomationEngine::relayHintText() const
{
    return QStringLiteral("There is a ") + QString::number(FBrojUredjaja)
        + QStringLiteral(" FTDI devices detected, but none defined as relay board...") + QStringLiteral("\r\n\r\n")
        + QStringLiteral("CLICK HERE to define connected devices.");
}

void AutomationEngine::answerWebRequest(const QString& relayName, bool statusOn, const QString& statusString)
{
    web_.answer(relayName, buildRelayAnswer(relayName, statusOn, statusString));
    if (tickRequest_ == relayName)
        tickRequest_.clear();
}

// ---------------------------------------------------------------- run state

void AutomationEngine::acStartExecute()
{
    // A second Start, or one while the manager detects, would replace the
    // device list under the work in progress.
    if (running_ || boardControl_.busy())
        return;
    BoardControl::BusyGuard busy(boardControl_);
    web_.setJsonResponse({});
    web_.setErrorServerResponse(QStringLiteral("Starting program..."));
    FStartTime = clock_.now();
    FSensorError = false;
    FBoardError = false;
    if (relayHint_) {
        relayHint_ = false;
        emit relayHintChanged();
    }

    if (settings_.mode == ApplicationMode::SensorsOnly) {
        startSensors();
        if (sensors_)
            web_.setErrorServerResponse(sensors_->errorText());
        emit runStateChanged();
        return;
    }

    if (!boardControl_.DetektujPloce()) {
        emit runStateChanged();
        return;
    }
    CreateRelays(FNumberOfRelays);
    if (settings_.mode == ApplicationMode::RelaysOnly) {
        setPanel(1, QStringLiteral("Assigned relays: ") + QString::number(FNumberOfRelays));
        setPanel(2, QStringLiteral("Active relays: ") + QString::number(FNumberOfAssignedRelays));
    } else {
        setPanel(1, QStringLiteral("Assigned:") + QString::number(FNumberOfRelays) + QStringLiteral(" Active:")
                        + QString::number(FNumberOfAssignedRelays) + QStringLiteral(" relays"));
    }
    if (FNumberOfRelays == 0 && FBrojUredjaja > 0) {
        relayHint_ = true;
        emit relayHintChanged();
    }
    if (FBrojUredjaja == 0) {
        setBoardStatus(QStringLiteral("Not detected FTDI devices..."), colors::black);
        web_.setErrorServerResponse(QStringLiteral("Not detected FTDI devices..."));
        // No board to open is no failed start: only a board that fails to
        // open abandons it. The sensors still run.
        if (settings_.mode == ApplicationMode::Both)
            startSensors();
        emit runStateChanged();
        return;
    }
    // Timers are primed before the first tick can run, so no relay flickers.
    primeTimers();
    if (!openBoards()) {
        emit runStateChanged();
        return;
    }
    if (settings_.mode == ApplicationMode::Both)
        startSensors();
    emit runStateChanged();
}

bool AutomationEngine::openBoards()
{
    if (tickSource_) {
        tickSource_->stop();
        tickSource_.reset();
    }
    tickSource_ = std::make_unique<TickSource>(this, tickPeriod_);
    const OpenResult result = boards_.open();
    if (!result.ok) {
        // Fail exactly like a lost board: nothing half-running.
        stopNow();
        boardControl_.reportOpenFailure(result);
        return false;
    }
    setRunning(true);
    threadStart_ = 0;
    if (startTickSource_)
        tickSource_->start();
    return true;
}

void AutomationEngine::primeTimers()
{
    for (int n = 1; n <= FNumberOfRelays; ++n) {
        RelayTimerState& t = timers_[n];
        t.SinglePulseArmed = 0;
        const QString& enabled = table_.cell(n, 52);
        const QString& kind = table_.cell(n, 53);
        if (enabled == QLatin1String("1") && kind == QLatin1String("0")) {
            t.PulsePhaseActive.fill(false);
            for (int k = 0; k < 4; ++k) {
                int v = 0;
                if (parseWhole(table_.cell(n, 41 + 3 * k), &v))
                    t.PulseCountdown[2 * k] = v;
                if (parseWhole(table_.cell(n, 42 + 3 * k), &v))
                    t.PulseCountdown[2 * k + 1] = v;
            }
        } else if (enabled == QLatin1String("1") && kind == QLatin1String("2")) {
            int v = 0;
            if (parseWhole(table_.cell(n, 30), &v)) {
                t.DelayTimer.Remaining = v;
                t.DelayTimer.Running = 1;
            }
        }
    }
}

void AutomationEngine::startSensors()
{
    if (!sensors_)
        return;
    sensors_->start();
    sensors_->resetRounds();
    setRunning(true);
    setPanel(3, sensors_->errorText());
}

void AutomationEngine::stopSensors()
{
    if (!sensors_ || !sensors_->threadExists())
        return;
    setPanel(3, sensors_->errorText());
    sensors_->stop();
}

void AutomationEngine::shutdownBoards()
{
    setBoardStatus(QStringLiteral("Closing hardware connections.."), boardStatus_.color);
    if (tickSource_) {
        setRunning(false);
        // Stop the ticks first so none runs against closing boards.
        tickSource_->stop();
        tickSource_.reset();
        boards_.shutdown(true);
        setBoardStatus(QStringLiteral("Connection aborted"), colors::black);
    }
}

void AutomationEngine::acStopExecute()
{
    if (boardControl_.busy()) {
        boardControl_.deferStop();
        return;
    }
    stopNow();
}

void AutomationEngine::stopNow()
{
    const bool relaysShown = settings_.mode != ApplicationMode::SensorsOnly;
    const bool sensorsShown = settings_.mode != ApplicationMode::RelaysOnly;
    if (sensorsShown)
        stopSensors();
    setRunning(false);
    if (relaysShown) {
        shutdownBoards();
        for (auto& r : relays_) {
            if (!r)
                continue;
            r->SetStatus(false);
            r->setPanelMode(RelayPanelMode::Stopped);
            emit relayChanged(r->tag());
        }
    }
    flushRepeatedErrors();
    webClickTimer_.stop();
    FNumberOfRelays = 0;
    setPanel(1, QStringLiteral("STOPPED"));
    setPanel(2, QStringLiteral("Duration: ") + durationText(FStartTime.isValid() ? FStartTime.secsTo(clock_.now()) : 0));
    FBrojUredjaja = 0;
    web_.setJsonResponse({});
    web_.setErrorServerResponse(QStringLiteral("Program is stopped"));
    emit runStateChanged();
}

void AutomationEngine::setRestarterEnabled(bool enabled)
{
    if (restarterEnabled_ == enabled)
        return;
    restarterEnabled_ = enabled;
    emit restarterEnabledChanged(enabled);
}

void AutomationEngine::removeAllRelays()
{
    for (auto& r : relays_)
        r.reset();
    emit relaysRecreated();
}

void AutomationEngine::acpauseExecute()
{
    toggleIncludeConditions();
    setPanel(1, includeConditions_ ? QStringLiteral("RUNS") : QStringLiteral("PAUSED"));
}

void AutomationEngine::toggleIncludeConditions()
{
    includeConditions_ = !includeConditions_;
    emit runStateChanged();
}

// ---------------------------------------------------------------- the tick

void AutomationEngine::customEvent(QEvent* event)
{
    if (event->type() == TickEvent::kType) {
        auto* tick = static_cast<TickEvent*>(event);
        onTick(tick->sourceId(), tick->counter());
        return;
    }
    QObject::customEvent(event);
}

void AutomationEngine::onTick(std::uint32_t sourceId, std::uint32_t counter)
{
    // 1. The restarter runs while a hardware failure is known.
    setRestarterEnabled(FSensorError || FBoardError);
    // 2. Only the current tick source counts.
    if (!tickSource_ || tickSource_->id() != sourceId)
        return;
    threadStart_ = counter;

    // 3. Sensor pacing.
    if (sensors_ && sensors_->threadExists()) {
        if (sensors_->completedRounds() == 0)
            sensors_->setPauseMs(1000);
        else
            sensors_->setPauseMs(settings_.sensorIntervalSeconds * 1000);
    }

    driver_.beginTick();
    // One look at the web request per tick: a request written meanwhile waits
    // for the next tick instead of being settled against another relay's board.
    tickRequest_ = web_.selectRelay();

    // 4. Conditions.
    if (includeConditions_) {
        ++ticksHandled_;
        runConditions();
        closeQuietErrors();
    }

    // 5. A request for a relay whose board is not running.
    if (!tickRequest_.isEmpty()) {
        if (RelayObject* r = relayByName(tickRequest_); r && r->hasNoRunningBoard()) {
            web_.answer(tickRequest_, buildRelayAnswer(r->name(), false, kRelayBoardNA));
            tickRequest_.clear();
        }
    }

    // 6. Status pass and snapshot.
    statusPassAndSnapshot();
    driver_.endTick();

    // 7. Paused: no snapshot for the web.
    if (!includeConditions_) {
        web_.setJsonResponse({});
        web_.setErrorServerResponse(QStringLiteral("Program is paused"));
    }
}

void AutomationEngine::runConditions()
{
    try {
        // 4.1 The board of the requested relay.
        int boardIndex = -1;
        RelayObject* requested = tickRequest_.isEmpty() ? nullptr : relayByName(tickRequest_);
        if (requested)
            boardIndex = boards_.FindFTDIBoard(requested->ftID);
        // 4.2 A relay without condition is toggled straight away.
        if (requested && boardIndex >= 0 && !table_.hasCondition(requested->tag())) {
            timers_[requested->tag()].SinglePulseArmed = 0;
            driver_.SetStatusIzlaza(requested->tag(), boards_.devices()[boardIndex].ContactMode,
                                    boards_.handle(boardIndex));
            FCurrentRelay = tickRequest_;
            web_.clearSelectRelayIf(tickRequest_);
            tickRequest_.clear();
            webClickTimer_.start();
        }
        // 4.3 The relay pass.
        relayPass();
    } catch (const std::exception& e) {
        reportRelayError(0, QString::fromUtf8(e.what()));
    }
}

void AutomationEngine::relayPass()
{
    const auto& devices = boards_.devices();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const TFTDIinterface& device = devices[d];
        for (int n = 1; n <= FNumberOfRelays; ++n) {
            const int number = relayNumberOfCell(n);
            if (number == 0)
                continue;
            RelayObject* r = relays_[number].get();
            if (!r || r->ftID != device.ID)
                continue;
            // One failing relay must not stop the relays after it.
            try {
                contactMode_ = device.ContactMode;
                if (threadStart_ >= 10)
                    logic_->ReadTDelayTimer(*this, *r, n);
                logic_->ReadTimerweeklyStatuses(*this, *r, n);
                if (static_cast<std::int64_t>(threadStart_) >= r->Interval)
                    logic_->ReadTimerPulseStatuses(*this, *r, n);
                logic_->ProveriUslove(*this, *r, n, boards_.handle(static_cast<int>(d)));
            } catch (const std::exception& e) {
                reportRelayError(number, QString::fromUtf8(e.what()));
            }
        }
    }
}

void AutomationEngine::reportRelayError(int relayNumber, const QString& message)
{
    setPanel(3, message);
    // A failure repeats ten times a second: log it once, count the rest.
    auto [it, first] = relayErrors_.try_emplace({relayNumber, message});
    it->second.lastTick = ticksHandled_;
    if (!first) {
        ++it->second.repeats;
        return;
    }
    logError(QStringLiteral(": Software (relay conditions) error(") + message + QLatin1Char(')'));
}

void AutomationEngine::logRepeats(const QString& message, int repeats)
{
    if (repeats > 0)
        logError(QStringLiteral(": Software (relay conditions) error(") + message + QStringLiteral(") repeated ")
                 + QString::number(repeats) + QStringLiteral(" times"));
}

void AutomationEngine::closeQuietErrors()
{
    // A step that runs once a second may fail only then: a failure counts as
    // over when a whole counter cycle of ten ticks passed without it.
    for (auto it = relayErrors_.begin(); it != relayErrors_.end();) {
        if (ticksHandled_ - it->second.lastTick <= 10) {
            ++it;
            continue;
        }
        logRepeats(it->first.second, it->second.repeats);
        it = relayErrors_.erase(it);
    }
}

void AutomationEngine::flushRepeatedErrors()
{
    for (const auto& [key, error] : relayErrors_)
        logRepeats(key.second, error.repeats);
    relayErrors_.clear();
}

void AutomationEngine::setRelayStatus(RelayObject& r, bool on)
{
    const bool changed = r.Status() != on || r.panelMode() != RelayPanelMode::Live;
    r.SetStatus(on);
    if (changed)
        emit relayChanged(r.tag());
}

void AutomationEngine::statusPassAndSnapshot()
{
    std::vector<RelayEntry> entries;
    const auto& devices = boards_.devices();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const TFTDIinterface& device = devices[d];
        const auto handle = boards_.handle(static_cast<int>(d));
        for (int n = 1; n <= FNumberOfRelays; ++n) {
            RelayObject* r = relays_[n].get();
            if (!r)
                continue;
            if (r->ftID == device.ID)
                setRelayStatus(*r, driver_.GetStatusIzlaza(n, device.ContactMode, handle));
            // A delay restarts on every tick while its reset relay is on.
            if (RelayObject* reset = relayByName(table_.cell(n, 32)); reset && reset->ftID == device.ID) {
                setRelayStatus(*reset, driver_.GetStatusIzlaza(reset->tag(), device.ContactMode, handle));
                if (reset->Status())
                    restartDelay(n);
            }
            entries.push_back({r->name(), r->Status(), !table_.cell(n, 40).isEmpty()});
        }
    }
    std::vector<SensorEntry> sensorRows;
    const bool sensorsVisible = settings_.mode == ApplicationMode::Both && sensors_;
    if (sensorsVisible)
        sensorRows = sensors_->listRows();
    web_.setJsonResponse(buildStatusSnapshot(entries, FNumberOfRelays == 0, sensorsVisible ? &sensorRows : nullptr));
}

// ---------------------------------------------------------------- hand switching

void AutomationEngine::toggleHand(RelayObject& r)
{
    const int device = boards_.FindFTDIBoard(r.ftID);
    if (device < 0)
        return;
    driver_.SetStatusIzlaza(r.tag(), boards_.devices()[device].ContactMode, boards_.handle(device));
    if (table_.cell(r.tag(), 53) == QLatin1String("3")) {
        timers_[r.tag()].SinglePulseArmed = 1;
        logic_->ReadSinglePulse(*this, r, r.tag());
        timers_[r.tag()].SinglePulseArmed = 0;
    }
}

bool AutomationEngine::toggleRelay(int number)
{
    if (!tickSource_)
        return false; // hand switching needs running boards
    RelayObject* r = relay(number);
    if (!r)
        return false;
    toggleHand(*r);
    return true;
}

bool AutomationEngine::clickToggles(bool ctrlHeld) const
{
    return (ctrlHeld && settings_.click == ClickSetting::OnOffWithCtrl)
        || (!ctrlHeld && settings_.click == ClickSetting::DragWithCtrl);
}

void AutomationEngine::relayClicked(int number, bool ctrlHeld)
{
    if (clickToggles(ctrlHeld))
        toggleRelay(number);
}

void AutomationEngine::relayDoubleClicked(int number, bool ctrlHeld)
{
    if (!clickToggles(ctrlHeld))
        toggleRelay(number);
}

template <typename Fn>
void AutomationEngine::forEachOpenRelayBoard(Fn fn)
{
    if (!tickSource_)
        return;
    const auto& devices = boards_.devices();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const auto handle = boards_.handle(static_cast<int>(d));
        if (handle != 0 && !devices[d].isDontCare())
            fn(devices[d], handle);
    }
}

void AutomationEngine::SverelejiON1Click()
{
    forEachOpenRelayBoard([this](const TFTDIinterface& d, RelayOutputDriver::Handle h) { driver_.SviOutputiON(d.ContactMode, h); });
}

void AutomationEngine::SvirelejiOFF1Click()
{
    forEachOpenRelayBoard([this](const TFTDIinterface& d, RelayOutputDriver::Handle h) { driver_.SviOutputiOFF(d.ContactMode, h, 0); });
}

void AutomationEngine::restartDelay(int row)
{
    // Runs again from the full delay (cell 30) when that reads as a number.
    timers_[row].DelayTimer.Running = 1;
    int seconds = 0;
    if (parseWhole(table_.cell(row, 30), &seconds))
        timers_[row].DelayTimer.Remaining = seconds;
}

bool AutomationEngine::mnresetClick(int number)
{
    const RelayObject* r = relay(number);
    if (!r)
        return false;
    for (int n = 1; n <= FNumberOfRelays; ++n) {
        if (QStringLiteral("Relay") + table_.cell(n, 1) != r->name())
            continue;
        restartDelay(n);
        FTempEdit = n;
        return true;
    }
    return false;
}

void AutomationEngine::timerwebclickTimer()
{
    webClickTimer_.stop();
    RelayObject* r = relayByName(FCurrentRelay);
    if (!r)
        return;
    const QString text = r->ftNaziv()
        + (r->Status() ? QStringLiteral(" is <strong>ON</strong>") : QStringLiteral(" is <strong>OFF</strong>"));
    web_.setRelayResponse(buildRelayAnswer(r->name(), r->Status(), text));
}

} // namespace ha
