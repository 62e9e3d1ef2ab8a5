#pragma once

// Restart after a hardware failure (TimerREstarterTimer): while a board or
// sensor failure is known, the program starts itself again once the timer
// runs out, when "Start communication with hardware automatically" is on.
// The wait doubles with every restart in a row (1, 2, 4 ... 60 minutes) and
// the count is kept on disk, so a board that is gone for good does not switch
// every other relay off and on each minute; only the first restart of a run
// of failures is mailed.

#include "config/ini_file.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace ha {

class AutomationEngine;
class BoardControl;

// The back-off count on disk: restarts in a row without a healthy start.
class RestartBackoffStore {
public:
    explicit RestartBackoffStore(QString path) : ini_(std::move(path)) {}

    int count() const;
    QDateTime lastRestart() const;
    IniStatus recordRestart(const QDateTime& when); // count + 1
    IniStatus reset();                               // count 0

    // The wait before the next restart: 1 minute doubled per restart, at most 60.
    static int delayMinutes(int count);

private:
    IniFile load() const;
    IniFile ini_;
};

class HardwareRestarter : public QObject {
    Q_OBJECT
public:
    HardwareRestarter(AutomationEngine& engine, BoardControl& boards, const QString& statePath,
                      QObject* parent = nullptr);

    // How the program starts itself again and ends; the defaults relaunch by
    // absolute path and quit the application.
    void setRelauncher(std::function<bool(QString* error)> relaunch) { relaunch_ = std::move(relaunch); }
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

    bool timerActive() const { return timer_.isActive(); }
    int intervalMs() const { return timer_.interval(); }
    const RestartBackoffStore& store() const { return store_; }

    void TimerREstarterTimer();

private:
    void enabledChanged(bool enabled);
    void runStateChanged();

    AutomationEngine& engine_;
    BoardControl& boards_;
    RestartBackoffStore store_;
    QTimer timer_;
    std::function<bool(QString*)> relaunch_;
    std::function<void()> quit_;
};

} // namespace ha
