#pragma once

// The 100 ms automation cycle and the run states around it: Start, Stop,
// Pause, hand switching and the web relay requests. Everything here runs on
// the main thread; the web server only touches the WebExchange.

#include "boards/board_session.h"
#include "boards/relay_output_driver.h"
#include "boards/tick_source.h"
#include "engine/board_control.h"
#include "engine/clock.h"
#include "engine/condition_logic.h"
#include "engine/condition_table.h"
#include "engine/relay_object.h"
#include "engine/sensor_side.h"
#include "engine/timer_state.h"
#include "engine/web_exchange.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <memory>

namespace ha {

enum class ApplicationMode { SensorsOnly, RelaysOnly, Both };

// "On CTRL key pressed..", stored as ClickMode 0 or 1.
enum class ClickSetting {
    OnOffWithCtrl = 0, // "ON-OFF relays(on click)": Ctrl+click toggles
    DragWithCtrl = 1,  // "Drag relays(On-OFF on click with no CTRL key)": plain click toggles
};

struct EngineSettings {
    ApplicationMode mode = ApplicationMode::RelaysOnly;
    int sensorIntervalSeconds = 5; // seInterval, 1..86400
    bool autoStart = false;        // "Start communication with hardware automatically"
    // A plain click never switches a load unless the user chose so.
    ClickSetting click = ClickSetting::OnOffWithCtrl;
};

// Text and colour of the board status label (lbreleji).
struct BoardStatusLabel {
    QString text;
    std::uint32_t color = colors::black;
};

class AutomationEngine : public QObject {
    Q_OBJECT
public:
    AutomationEngine(RelayOutputDriver& driver, BoardSession& boards, Clock& clock,
                     QObject* parent = nullptr);
    ~AutomationEngine() override;

    // Wiring
    void setConditionLogic(std::unique_ptr<ConditionLogic> logic);
    void setSensorSide(SensorSide* sensors) { sensors_ = sensors; }
    // Definitions of chips the registry does not define (the simulated demo boards).
    void setDeviceDefinitions(DeviceDefinitionLookup lookup) { boards_.setFallbackDefinitions(std::move(lookup)); }
    // The registry file (devices.ini); read again at every detection.
    void setDeviceRegistryPath(const QString& path) { boards_.setRegistryPath(path); }
    // Loads every condition of the current program into the table (and the
    // relays' functions and timer texts); called at the end of CreateRelays.
    void setConditionLoader(std::function<void(AutomationEngine&)> loader) { loader_ = std::move(loader); }
    // Appends one line to the error log file; the engine also keeps the run's lines in ErrorList.
    void setErrorLogAppender(std::function<void(const QString& line)> appender) { logAppender_ = std::move(appender); }
    // Period of the tick source (100 ms; tests may start none and call onTick).
    void setTickPeriod(std::chrono::milliseconds period) { tickPeriod_ = period; }
    void setStartTickSource(bool start) { startTickSource_ = start; }

    EngineSettings& settings() { return settings_; }

    // Run state
    void acStartExecute();
    void acStopExecute(); // while board work is under way, runs once it ends
    void acpauseExecute();       // toggles "Include conditions" and says so in panel 1
    void toggleIncludeConditions(); // the menu item itself: no panel text
    bool isRunning() const { return running_; }   // resumetimer enabled
    void resumetimerTimer();                      // every 500 ms while running: watch the sensor thread
    // The 1-Wire net was restarted from its error panel: the watch runs again
    // ("Sensors only", where the error had ended the running state).
    void sensorWatchRestarted();
    // First step of every sensor message: the restarter runs while a hardware failure is known.
    void sensorMessageArrived();
    bool includeConditions() const { return includeConditions_; }
    bool acStartEnabled() const { return !running_; }
    bool acStopEnabled() const { return running_; }
    bool acpauseEnabled() const { return running_; }

    // The tick (message 1029): source ID and the counter it carries.
    void onTick(std::uint32_t sourceId, std::uint32_t counter);
    std::uint32_t currentTickSourceId() const { return tickSource_ ? tickSource_->id() : 0; }
    std::uint32_t ThreadStart() const { return threadStart_; }

    // Hand switching
    bool toggleRelay(int relayNumber);        // click, double-click, "ON-OFF"
    void relayClicked(int relayNumber, bool ctrlHeld);
    // A double-click is one gesture, one toggle: when its first click already
    // toggled (by the click setting), the double-click itself does nothing.
    void relayDoubleClicked(int relayNumber, bool ctrlHeld);
    bool clickToggles(bool ctrlHeld) const;
    void SverelejiON1Click();                 // "All relays ON"
    void SvirelejiOFF1Click();                // "All relays OFF"
    bool mnresetClick(int relayNumber);       // "Reset Delay Timer"
    void timerwebclickTimer();                // 200 ms after a web toggle

    // Relays
    void CreateRelays(int relayCount);
    RelayObject* relay(int number);
    const RelayObject* relay(int number) const;
    RelayObject* relayByName(const QString& name); // "Relay" + number
    int relayCount() const { return FNumberOfRelays; }
    void notifyRelayChanged(int number) { emit relayChanged(number); }

    // Model
    ConditionTable& table() { return table_; }
    TimerStates& timers() { return timers_; }
    RelayTimerState& timer(int relay);
    WebExchange& web() { return web_; }
    BoardSession& boards() { return boards_; }
    RelayOutputDriver& driver() { return driver_; }
    Clock& clock() { return clock_; }

    // Context of the relay being evaluated (for the condition logic)
    const QString& FContactmode() const { return contactMode_; }
    bool FOnWeekly = false;
    QString pendingWebRequest() const { return tickRequest_; } // this tick's snapshot of FSelectRelay
    void answerWebRequest(const QString& relayName, bool statusOn, const QString& statusString);
    void GetrelayStatustoJson(const QString& text) { web_.setRelayResponse(text); }

    // Flags and texts
    bool FSensorError = false;
    bool FBoardError = false;
    int FTempEdit = 0;
    int FNumberOfAssignedRelays = 0;
    std::uint32_t FBrojUredjaja = 0;
    bool restarterEnabled() const { return restarterEnabled_; }
    void setRestarterEnabled(bool enabled);

    // Relay boards: detection, hot-plug, notices (board_control.h).
    BoardControl& boardControl() { return boardControl_; }
    bool DetektujPloce() { return boardControl_.DetektujPloce(); }
    void USBDeviceChange(quint16 vid, quint16 pid, const QString& serial, bool inserted)
    {
        boardControl_.USBDeviceChange(vid, pid, serial, inserted);
    }
    QString statusPanel(int index) const { return panels_.at(index); }
    // A notice of a window command in a status panel (0 to 3).
    void showStatusText(int index, const QString& text) { setPanel(index, text); }
    BoardStatusLabel boardStatus() const { return boardStatus_; }
    const QStringList& ErrorList() const { return errorList_; }
    bool relayHintVisible() const { return relayHint_; } // "relaylabela"
    QString relayHintText() const;

    // Logs "date time" + text: one line appended to the log.
    void logError(const QString& text);
    // Logs a line that already carries its date and time.
    void appendLogLine(const QString& line);
    static QString logTimestamp(const QDateTime& when);

signals:
    void relayChanged(int number);
    void relaysRecreated();
    void runStateChanged();
    void statusPanelChanged(int index, const QString& text);
    void boardStatusChanged();
    void errorLogged(const QString& line);
    void relayHintChanged();
    void restarterEnabledChanged(bool enabled);

protected:
    void customEvent(QEvent* event) override;

private:
    friend class BoardControl;
    void stopNow();
    void removeAllRelays(); // the "errorlabel" notice leaves no relay
    void setPanel(int index, const QString& text);
    void setRunning(bool running);
    template <typename Fn>
    void forEachOpenRelayBoard(Fn fn); // every open board that is not "don't care"
    void setBoardStatus(const QString& text, std::uint32_t color);
    void startSensors();
    void stopSensors();
    bool openBoards();
    void shutdownBoards();
    void primeTimers();
    void runConditions();
    void relayPass();
    void statusPassAndSnapshot();
    void reportRelayError(int relayNumber, const QString& message);
    void closeQuietErrors();     // failures that stopped: their repeat count goes to the log
    void flushRepeatedErrors();  // every failure's repeat count (Stop)
    void logRepeats(const QString& message, int repeats);
    void setRelayStatus(RelayObject& relay, bool on);
    void toggleHand(RelayObject& relay);
    int relayNumberOfCell(int row) const; // cell 1 as a relay number, 0 when none
    void restartDelay(int row);

    RelayOutputDriver& driver_;
    BoardSession& boards_;
    Clock& clock_;
    std::unique_ptr<ConditionLogic> logic_;
    SensorSide* sensors_ = nullptr;
    std::function<void(AutomationEngine&)> loader_;
    std::function<void(const QString&)> logAppender_;
    std::chrono::milliseconds tickPeriod_{100};
    bool startTickSource_ = true;

    EngineSettings settings_;
    ConditionTable table_;
    TimerStates timers_{};
    std::array<std::unique_ptr<RelayObject>, kConditionRows> relays_{};
    WebExchange web_;
    std::unique_ptr<TickSource> tickSource_;

    int FNumberOfRelays = 0;
    bool running_ = false;
    bool includeConditions_ = true;
    bool restarterEnabled_ = false;
    bool relayHint_ = false;
    std::uint32_t threadStart_ = 0;
    QString contactMode_;
    QString tickRequest_;
    QString FCurrentRelay;
    QDateTime FStartTime;
    std::array<QString, 4> panels_;
    BoardStatusLabel boardStatus_;
    QStringList errorList_;
    // Failures of the relay pass by relay number (0: outside any relay) and
    // message. The first is logged; repeats are counted and their number is
    // logged once the failure has stayed away for a whole counter cycle, or at Stop.
    struct RepeatedError {
        int repeats = 0;
        std::uint64_t lastTick = 0;
    };
    std::map<std::pair<int, QString>, RepeatedError> relayErrors_;
    std::uint64_t ticksHandled_ = 0;
    QTimer webClickTimer_;
    QTimer resumeTimer_;
    BoardControl boardControl_{*this};
};

} // namespace ha
