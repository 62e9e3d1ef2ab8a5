#pragma once

// The measurement database as the rest of the program sees it (main thread):
// recording readings without waiting, "Test connection", "Create table", the
// start-up connect (every 10 s, at most 5 attempts, then one mail) and the
// reconnect after a failed insert (every 10 s until it works). The database
// work itself runs on a worker thread (storage_worker.h), so neither the 100 ms
// tick nor a window ever waits for a server.

#include "storage/connection_settings.h"
#include "storage/host_list.h"
#include "storage/sql_trace.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace ha {

class StorageWorker;

// Mails the database-failure notice; the mail subsystem provides it.
struct StorageMail {
    std::function<bool()> isActive; // "Activate"
    std::function<void(const QString& subject, const QString& body)> SendMailWarning;
};

struct StoragePaths {
    QString sqliteFile; // DB/cvhomeautomation.s3db
    QString traceFile;  // DB/log.txt
    QString hostsFile;  // DB/hosts.txt
    QString sqlFolder;  // the statement files (schema.h)
};

class MeasurementStorage : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;
    static constexpr int kStartupAttempts = 5;
    static constexpr int kQueueLimit = 100000;

    // `settings` gives the connection as the settings stand (read at each connect).
    MeasurementStorage(StoragePaths paths, std::function<ConnectionSettings()> settings, QObject* parent = nullptr);
    // Writes what is queued, disconnects and ends the worker.
    ~MeasurementStorage() override;
    // The same at close, while the rest of the program still stands: writes
    // what is queued, disconnects, ends the worker and saves the host list.
    // Readings offered afterwards are refused. Safe to call more than once.
    void close();
    bool isClosed() const { return closed_; }

    // Hands one reading over for storing; never waits. Refused with "NOT
    // connected to database" while not connected, except that the local
    // database is opened on first use and that readings arriving while a
    // reconnect is under way are kept for it. The final status of an accepted
    // reading comes with recorded().
    struct Offer {
        bool accepted = false;
        QString status; // refused: why; accepted: the last failure while reconnecting, else empty
    };
    Offer InsertRecord(const QString& id, const QString& units, double temperature, const QDateTime& when);

    // "Test connection" with the page's values (or the settings).
    void btnTestClick();
    void btnTestClick(const ConnectionSettings& settings);
    // "Create table" (enabled only while connected).
    void accreatetableExecute();
    // Start-up connect ("Connect to database on startup"): the first attempt one interval from now.
    void startStartupConnect();

    bool isConnected() const { return connected_; }
    bool connecting() const { return connectInFlight_; }
    // The database page's status label and whether it shows the success picture.
    const QString& statusText() const { return status_; }
    bool statusOk() const { return statusOk_; }
    const QString& lastError() const { return lastError_; } // `FLastError` of the last connect
    const QString& serverVersion() const { return version_; }

    int startupFailures() const { return startupFailures_; }
    bool startupTimerActive() const { return startupTimer_.isActive(); }
    bool reconnectTimerActive() const { return reconnectTimer_.isActive(); }
    int pendingReadings() const { return pending_; }

    HostList& hosts() { return hosts_; }
    std::shared_ptr<SqlTrace> trace() const { return trace_; }
    const StoragePaths& paths() const { return paths_; }

    void setMail(StorageMail mail) { mail_ = std::move(mail); }
    // Receives error-log entries (the text after the date and time).
    void setErrorLog(std::function<void(const QString&)> log) { errorLog_ = std::move(log); }
    // For tests: shorter timer intervals.
    void setIntervals(int startupMs, int reconnectMs);

signals:
    void statusChanged(const QString& text, bool ok);
    void connectionChanged(bool connected);
    // The outcome of one accepted reading: "Inserted temperature measurement to: ..." or the error.
    void recorded(const QString& id, const QString& status);
    void tableCreated(bool ok);
    // Progress of the hourly summaries' check and rebuild (also in the SQL trace).
    void maintenance(const QString& text);

private:
    enum class Reason { Test, Startup, Reconnect, FirstUse };
    struct Request {
        Reason reason;
        ConnectionSettings settings;
    };
    void requestConnect(Reason reason, const ConnectionSettings& settings);
    void onConnectFinished(int request, int result, const QString& version, const QString& error);
    void onInsertFailed(const QString& id, const QString& error);
    void setStatus(const QString& text, bool ok);
    void logError(const QString& text);

    StoragePaths paths_;
    std::function<ConnectionSettings()> settings_;
    std::shared_ptr<SqlTrace> trace_;
    HostList hosts_;
    QThread thread_;
    StorageWorker* worker_ = nullptr;
    QTimer startupTimer_;   // `Timerdatabase`
    QTimer reconnectTimer_; // `TimerReconnect`
    StorageMail mail_;
    std::function<void(const QString&)> errorLog_;

    bool closed_ = false;
    bool connected_ = false;
    bool attempted_ = false;       // any connect asked for in this run
    bool firstUse_ = false;        // the local file is being opened for the first reading
    bool connectInFlight_ = false;
    std::map<int, Request> requests_; // connects asked for and not answered yet
    int request_ = 0;
    int startupFailures_ = 0;      // for the whole run, never reset
    bool insertFailing_ = false;   // since the last failed insert, until one succeeds
    bool failureLogged_ = false;   // one error-log entry per failure, not one per reading
    bool dropLogged_ = false;
    QString lastInsertError_;
    QString status_;
    bool statusOk_ = false;
    QString lastError_;
    QString version_;
    int pending_ = 0;
};

} // namespace ha
