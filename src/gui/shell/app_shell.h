#pragma once

// The program with windows: the main window and the settings window over a
// Runtime, started, shown and closed in the order of lifecycle.h. Parts that
// join later (web server, database, workspace) hang their steps on `hooks`.

#include "gui/settings/settings_window.h"
#include "runtime/lifecycle.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace ha {

class BoardWindowServices;
class MainWindow;
class Runtime;
class SoftwareUpdate;
class StatisticsWindow;

class AppShell : public QObject, private WindowStartupSteps, private ShowSteps, private ClosingSteps {
    Q_OBJECT
public:
    // Steps of other parts of the program; each is optional.
    struct Hooks {
        std::function<void()> startWebServerTimer;
        std::function<void()> startDatabaseConnect;
        std::function<void()> createWorkspaceTabs;
        std::function<void()> stopWebServer;
        std::function<void()> disconnectDatabase;
        std::function<void()> saveWorkspaceLayout;
        std::function<void()> saveHostList;
    };

    // Creates the main window and the settings window (not shown yet).
    explicit AppShell(Runtime& runtime, QObject* parent = nullptr);
    ~AppShell() override;

    // Shows the main window in its stored state, then the show steps.
    void show();
    // The web server starts by itself also without "Start automatically" (the demo).
    void setWebAutoStart(bool always) { webAutoStartAlways_ = always; }

    MainWindow& window() { return *window_; }
    SettingsWindow& settingsWindow() { return *settings_; }
    QSystemTrayIcon* tray() const { return tray_; }
    SoftwareUpdate& softwareUpdate() { return *update_; }
    StatisticsWindow& statisticsWindow();
    // "Measurements statistic": the statistics window shown and brought to the front.
    void acmeasurementExecute();
    Hooks hooks;
    // Opens the settings window modally on a page; tests replace it.
    std::function<void(SettingsWindow::Page page)> openSettingsModal;

private:
    // WindowStartupSteps
    void createSettingsWindow() override;
    void restoreWindowBounds() override;
    void readSettingsIntoControls() override;
    void applyApplicationMode() override;
    void createWorkspaceTabs() override;
    // ShowSteps
    void startWebServerTimer() override;
    void startDatabaseConnect() override;
    void startAutomaticStart() override;
    void minimizeOnStartup() override;
    void openSettingsOnFirstRun() override;
    // ClosingSteps
    void stopWebServer() override;
    void disconnectDatabase() override;
    void writeSettings() override;
    void saveWorkspaceLayout() override;
    void saveHostList() override;
    void showClosingCaption() override;
    void stopAutomationOrCloseDevices() override;

    void attachWebServer();
    void attachWebPage();
    void attachDatabase();
    void attachStatistics();
    void openSensorComponent(int row);
    void openRelayComponent(int relay);
    void openConditions(bool deleting, int relay);

    Runtime& runtime_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<BoardWindowServices> boardWindow_; // goes before the main window
    QPointer<SettingsWindow> settings_;
    QSystemTrayIcon* tray_ = nullptr;
    SoftwareUpdate* update_ = nullptr;
    QPointer<StatisticsWindow> statistics_;
    bool closed_ = false;
    bool webAutoStartAlways_ = false;
};

} // namespace ha
