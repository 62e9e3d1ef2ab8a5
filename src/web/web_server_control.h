#pragma once

// The "Web server" page's side without widgets: Start and Stop, the
// automatic start, the server log list and the local page address. The
// settings window binds its controls to this; the headless run prints the
// log.

#include "config/data_folders.h"
#include "config/settings_model.h"
#include "web/sensor_labels.h"
#include "web/web_server.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace ha::web {

class WebServerControl : public QObject {
    Q_OBJECT
public:
    // `readyToStart` says whether the automatic start may happen now (the
    // first sensor round done, or the relay-board thread running).
    WebServerControl(WebExchange& exchange, SettingsModel& settings, DataFolders folders,
                     std::function<bool()> readyToStart, QObject* parent = nullptr);
    ~WebServerControl() override;

    // Start and Stop ("Start" is enabled while the server is stopped).
    void acstartExecute();
    void acstopExecute();
    bool acstartEnabled() const { return !server_.isRunning(); }
    bool acstopEnabled() const { return server_.isRunning(); }

    // The automatic start: every second until the server runs.
    void enableAutomaticStart();
    void TimerserverTimer();
    bool automaticStartPending() const { return autoTimer_.isActive(); }

    // lbLog: the server log.
    void DisplayMessage(const QString& msg);
    const QStringList& log() const { return log_; }

    // The port from the port field, 8080 when that is not a number; a
    // command-line choice overrides it for the run (0: any free port).
    int configuredPort() const;
    void setPortOverride(std::optional<int> port) { portOverride_ = port; }
    void setBindAddress(const QString& address) { bindAddress_ = address; }
    // "Open page at:": the page on this machine.
    QString localPageAddress() const;
    static QString localPageAddress(const QString& portText);

    WebServer& server() { return server_; }
    // The names that label the chart series; the sensor list publishes them.
    SensorLabels& sensorLabels() { return *labels_; }

signals:
    void runningChanged(bool running);
    void messageAdded(const QString& line);

private:
    SettingsModel& settings_;
    DataFolders folders_;
    std::function<bool()> readyToStart_;
    std::shared_ptr<SensorLabels> labels_ = std::make_shared<SensorLabels>(); // before the server that reads it
    WebServer server_;
    QTimer autoTimer_;
    QStringList log_;
    std::optional<int> portOverride_;
    QString bindAddress_ = QStringLiteral("0.0.0.0");
};

// The port field's text as a port: 8080 when it is not a number from 0 to 65535.
int webPortFromText(const QString& text);

// Writes the server's own small status page as the root's index.html when
// the root has none; returns false with the reason when it cannot.
bool ensureDefaultPage(const QString& root, QString* error);

// FAuthorizationerror and FNotFound: the files' texts, or empty.
QString readPageFile(const QString& path);

} // namespace ha::web
