#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <optional>

class QAction;
class QLabel;
class QScrollArea;
class QSplitter;
class QWidget;

namespace ha {

class AutomationEngine;
class ConditionCommands;
class RelayWidget;
class ProgramBinding;
class ProgramCommands;
class SensorListView;
class SensorStation;

// The main window: relay objects in the relay area, the Start/Stop/Pause
// actions, the relay menus and the four status bar panels.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AutomationEngine& engine, SensorStation* sensors = nullptr,
                        ProgramBinding* program = nullptr, QWidget* parent = nullptr);
    ProgramCommands* programCommands() const { return programCommands_; }
    ConditionCommands* conditionCommands() const { return conditionCommands_; }

    QAction* acStart() const { return acStart_; }
    QAction* acStop() const { return acStop_; }
    QAction* acpause() const { return acpause_; }
    QAction* includeConditionsAction() const { return mnUkljuciuslove_; }
    QAction* allOnAction() const { return allOn_; }
    QAction* allOffAction() const { return allOff_; }
    RelayWidget* relayWidget(int number) const;
    QString statusPanelText(int index) const;
    QString boardStatusText() const;
    QWidget* relayArea() const;
    // The workspace: the tabs with the pictures of the installation.
    class WorkspaceView* workspace() const { return workspace_; }
    // Width of the sensor and relay panel left of the workspace.
    int panelWidth() const;
    void setPanelWidth(int width);
    // "Refresh web page": generates the page and says true while the web
    // server runs; false (or unset) gives "Web server is not activated".
    std::function<bool()> refreshWebPage;
    std::function<void(const QString& text)> showInformation;
    void Refreshwebpage1Click();
    // Asked before Stop from the toolbar while relays are shown; tests answer it.
    void setConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }
    QMenu* settingsMenu() const { return settingsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    SensorListView* sensorList() const { return sensorList_; }
    class SensorWidget* sensorWidget(const QString& id) const;
    void openSensorProperties(int row);
    void openOneWireStatus();

    // The application mode's layout, menus and caption. In "Both" the sensor
    // list is `sensorListHeight` high over the relays, a splitter between.
    void applyApplicationMode(int sensorListHeight);
    // The sensor list's height in "Both"; -1 in the other modes.
    int sensorListHeight() const;
    QSplitter* splitter() const { return splitter_; }
    QWidget* relayGroup() const { return relayGroup_; }
    QWidget* sensorGroup() const { return sensorGroup_; }
    QMenu* relaysMenu() const { return relaysMenu_; }
    QMenu* sensorsMenu() const { return sensorsMenu_; }
    // The first four columns of the sensor list.
    void setSensorColumnWidths(const std::array<int, 4>& widths);
    std::optional<std::array<int, 4>> sensorColumnWidths() const;
    // Closing the window runs this instead of only stopping the automation.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // A double click on a sensor row runs this instead of the properties dialog.
    void setSensorPropertiesHandler(std::function<void(int row)> handler)
    {
        sensorPropertiesHandler_ = std::move(handler);
    }

    static QString stopQuestion();

    // "Open Log.." → "Errors": the error log with the system's default program,
    // or "Error log doesn''t exists!". Tests replace the two hooks.
    void setErrorLogPath(const QString& path) { errorLogPath_ = path; }
    void Errors1Click();
    std::function<void(const QString& path)> openWithDefaultProgram;
    std::function<void(const QString& text)> showError;

signals:
    // The 1-Wire status window's "Save" (the delay is already on the running thread).
    void delaytimeSaved(int ms);
    // Sensors -> "1-wire settings".
    void oneWireSettingsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void rebuildRelays();
    void refreshRelay(int number);
    void refreshActions();
    void refreshHint();
    void showRelayMenu(int number, const QPoint& globalPos);
    void stopFromToolbar();
    void buildSensorSide();
    void buildWorkspaceMenus();
    void refreshSensorObject(const QString& id);

    AutomationEngine& engine_;
    SensorStation* sensors_ = nullptr;
    SensorListView* sensorList_ = nullptr;
    ProgramCommands* programCommands_ = nullptr;
    ConditionCommands* conditionCommands_ = nullptr;
    QAction* acStart_ = nullptr;
    QAction* acStop_ = nullptr;
    QAction* acStopToolbar_ = nullptr;
    QAction* acpause_ = nullptr;
    QAction* mnUkljuciuslove_ = nullptr;
    QAction* allOn_ = nullptr;
    QAction* allOff_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* relaysMenu_ = nullptr;
    QMenu* sensorsMenu_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* relayGroup_ = nullptr;
    QWidget* sensorGroup_ = nullptr;
    std::function<void()> closeHandler_;
    std::function<void(int)> sensorPropertiesHandler_;
    QScrollArea* SB_ = nullptr;
    class DropCanvas* relayContainer_ = nullptr;
    QSplitter* panelSplitter_ = nullptr;
    class WorkspaceView* workspace_ = nullptr;
    bool relaysRestored_ = false;
    QLabel* lbreleji_ = nullptr;
    QLabel* relaylabela_ = nullptr;
    QLabel* panels_[4] = {};
    std::map<int, RelayWidget*> relayWidgets_;
    std::function<bool(const QString&)> confirm_;
    QString errorLogPath_;
};

} // namespace ha
