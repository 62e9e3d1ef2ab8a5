/*
 * Main-thread front of the measurement database. It owns a StorageWorker moved to its own QThread,
 * talks to it only through queued invokeMethod calls, and receives results through the worker's
 * signals. Connect requests are numbered and kept in requests_ with their reason and settings, so
 * onConnectFinished can act per reason and ignore an unknown number. Readings are counted in
 * pending_ when queued and uncounted when the worker reports them inserted or dropped. A failed
 * insert starts the reconnect timer, which keeps requesting connects until one succeeds. close
 * stops all of this, and the destructor calls it.
 */
#include "storage/measurement_storage.h"

#include "config/date_time_text.h"
#include "storage/day_number.h"
#include "storage/db_connection.h"
#include "storage/storage_worker.h"

namespace ha {

MeasurementStorage::MeasurementStorage(StoragePaths paths, std::function<ConnectionSettings()> settings,
                                       QObject* parent)
    : QObject(parent), paths_(std::move(paths)), settings_(std::move(settings)),
      trace_(std::make_shared<SqlTrace>(paths_.traceFile)), hosts_(paths_.hostsFile)
{
    // The host list is loaded only when a file is given; close saves it under the same condition.
    if (!paths_.hostsFile.isEmpty())
        hosts_.load();
    thread_.setObjectName(QStringLiteral("measurement storage"));
    // Created without a parent so it can be moved to the thread. close deletes it after the thread
    // has ended.
    worker_ = new StorageWorker(trace_, paths_.sqlFolder, kQueueLimit);
    worker_->moveToThread(&thread_);
    connect(worker_, &StorageWorker::connectFinished, this, &MeasurementStorage::onConnectFinished);
    connect(worker_, &StorageWorker::inserted, this, [this](const QStringList& ids, const QStringList& statuses) {
        // A success clears the failing state and resets failureLogged_, so the next failure is
        // logged again.
        pending_ -= int(ids.size());
        insertFailing_ = false;
        failureLogged_ = false;
        lastInsertError_.clear();
        for (qsizetype i = 0; i < ids.size(); ++i)
            emit recorded(ids[i], statuses.value(i));
    });
    connect(worker_, &StorageWorker::insertFailed, this, &MeasurementStorage::onInsertFailed);
    connect(worker_, &StorageWorker::maintenance, this, &MeasurementStorage::maintenance);
    connect(worker_, &StorageWorker::dropped, this, [this](int count, const QString& why) {
        pending_ -= count;
        // Only the first drop is logged, because the flag is set here and cleared nowhere in this
        // class.
        if (!dropLogged_)
            logError(QStringLiteral(": Database error(") + why + QLatin1Char(')'));
        dropLogged_ = true;
    });
    connect(worker_, &StorageWorker::tableCreated, this,
            [this](bool ok, const QString& status, const QString& databaseError) {
                // The database-creation error is shown first and then replaced by the table
                // outcome, so the label ends on the table status while statusChanged carries both.
                if (!databaseError.isEmpty())
                    setStatus(databaseError, false);
                setStatus(status, ok);
                emit tableCreated(ok);
            });

    startupTimer_.setInterval(kIntervalMs);
    connect(&startupTimer_, &QTimer::timeout, this, [this] {
        // A tick is skipped while any connect is unanswered, so requests do not pile up.
        if (!connectInFlight_)
            requestConnect(Reason::Startup, settings_());
    });
    reconnectTimer_.setInterval(kIntervalMs);
    // Each tick is a "Test connection".
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (connectInFlight_)
            return;
        setStatus(QStringLiteral("Connecting.."), false);
        requestConnect(Reason::Reconnect, settings_());
    });
    // Started last, after every connection to the worker's signals is in place.
    thread_.start();
}

MeasurementStorage::~MeasurementStorage()
{
    close();
}

void MeasurementStorage::close()
{
    if (closed_)
        return;
    closed_ = true;
    startupTimer_.stop();
    reconnectTimer_.stop();
    if (thread_.isRunning()) {
        StorageWorker* worker = worker_;
        // BlockingQueuedConnection waits until shutdown has finished on the worker thread. The
        // event loop is then quit and joined, so the worker is deleted only after its thread has
        // stopped.
        QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    delete worker_;
    worker_ = nullptr;
    if (!paths_.hostsFile.isEmpty())
        hosts_.save();
    connected_ = false;
}

void MeasurementStorage::setIntervals(int startupMs, int reconnectMs)
{
    startupTimer_.setInterval(startupMs);
    reconnectTimer_.setInterval(reconnectMs);
}

void MeasurementStorage::setStatus(const QString& text, bool ok)
{
    status_ = text;
    statusOk_ = ok;
    emit statusChanged(text, ok);
}

void MeasurementStorage::logError(const QString& text)
{
    if (errorLog_)
        errorLog_(text);
}

MeasurementStorage::Offer MeasurementStorage::InsertRecord(const QString& id, const QString& units,
                                                           double temperature, const QDateTime& when)
{
    if (closed_)
        return {false, kNotConnectedText};
    // While the reconnect timer runs, accepted readings wait in the worker's queue.
    const bool reconnecting = reconnectTimer_.isActive();
    // The first reading with the local back-end triggers one connect; attempted_ prevents a
    // repeat.
    if (!connected_ && !reconnecting && !attempted_) {
        const ConnectionSettings settings = settings_();
        if (settings.backend == DatabaseBackend::Local) {
            firstUse_ = true;
            requestConnect(Reason::FirstUse, settings);
        }
    }
    // For example, a local back-end with nothing attempted yet gets a connect request and its
    // reading accepted, while a server back-end that is not connected and not reconnecting is
    // refused.
    if (!connected_ && !reconnecting && !firstUse_)
        return {false, kNotConnectedText};
    // Counted before queuing; the inserted and dropped handlers subtract it.
    ++pending_;
    const PendingMeasurement m{id, units, temperature, toDayNumber(when)};
    StorageWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, m] { worker->enqueue(m); }, Qt::QueuedConnection);
    return {true, reconnecting ? lastInsertError_ : QString()};
}

void MeasurementStorage::btnTestClick()
{
    btnTestClick(settings_());
}

void MeasurementStorage::btnTestClick(const ConnectionSettings& settings)
{
    setStatus(QStringLiteral("Connecting.."), false);
    requestConnect(Reason::Test, settings);
}

void MeasurementStorage::startStartupConnect()
{
    if (startupFailures_ < kStartupAttempts)
        startupTimer_.start();
}

void MeasurementStorage::accreatetableExecute()
{
    if (closed_)
        return;
    StorageWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker] { worker->createTable(); }, Qt::QueuedConnection);
}

void MeasurementStorage::requestConnect(Reason reason, const ConnectionSettings& settings)
{
    if (closed_)
        return;
    attempted_ = true;
    connectInFlight_ = true;
    // The settings are stored with the request number, so the answer is judged by the settings
    // that were actually used.
    const int request = ++request_;
    requests_[request] = {reason, settings};
    StorageWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, settings, request] { worker->connectTo(settings, request); },
                              Qt::QueuedConnection);
}

void MeasurementStorage::onConnectFinished(int request, int result, const QString& version, const QString& error)
{
    const auto it = requests_.find(request);
    if (it == requests_.end())
        return;
    const auto [reason, settings] = it->second;
    requests_.erase(it);
    // Stays true while any other request is still unanswered.
    connectInFlight_ = !requests_.empty();

    if (reason == Reason::FirstUse)
        firstUse_ = false;
    const bool wasConnected = connected_;
    connected_ = result == kConnected;
    lastError_ = error;
    version_ = version;
    if (connected_) {
        // The version is shown only for server back-ends, and not when it is empty or "0".
        const bool showVersion = settings.backend != DatabaseBackend::Local && !version.isEmpty()
            && version != QLatin1String("0");
        setStatus(QStringLiteral("Connected to ") + databaseBackendText(settings.backend)
                      + (showVersion ? QLatin1Char(' ') + version : QString()) + QLatin1Char('!'),
                  true);
        startupTimer_.stop();
        reconnectTimer_.stop();
        // Only "Test connection" and reconnects add the host to the list.
        if (reason == Reason::Test || reason == Reason::Reconnect)
            hosts_.add(settings.host);
    } else {
        setStatus(error, false);
        // The count is never reset, so after the fifth failed start-up attempt the timer stops and
        // at most one mail goes out, and startStartupConnect no longer restarts it.
        if (reason == Reason::Startup && ++startupFailures_ >= kStartupAttempts) {
            startupTimer_.stop();
            // Both callbacks must be set and the mail subsystem must report itself active.
            if (mail_.SendMailWarning && mail_.isActive && mail_.isActive())
                mail_.SendMailWarning(DateTimeToStr(QDateTime::currentDateTime())
                                          + QStringLiteral(": CV_Home_Automation database failure"),
                                      QStringLiteral("Connecting to database aborted after 5 retries! \r\n") + error);
        }
        if (reason == Reason::FirstUse) {
            // The readings handed over wait for the file: keep trying.
            if (!failureLogged_)
                logError(QStringLiteral(": Database error(") + error + QLatin1Char(')'));
            failureLogged_ = true;
            reconnectTimer_.start();
        }
    }
    // Emitted only when the connected state actually changes.
    if (connected_ != wasConnected)
        emit connectionChanged(connected_);
}

void MeasurementStorage::onInsertFailed(const QString& id, const QString& error)
{
    insertFailing_ = true;
    lastInsertError_ = error;
    emit recorded(id, error);
    if (!failureLogged_)
        logError(QStringLiteral(": Database error(") + error + QLatin1Char(')'));
    failureLogged_ = true;
    // A running timer is left alone, so its interval keeps its phase.
    if (!reconnectTimer_.isActive())
        reconnectTimer_.start();
}

} // namespace ha
