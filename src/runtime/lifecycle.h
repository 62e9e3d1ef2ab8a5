#pragma once

// The order in which the program with windows starts, shows its main window
// and closes. Each step is one named function of the shell
// (gui/shell/app_shell.h); the order lives here alone, and tests check it
// with recording fakes. The steps before the windows (error log, data
// folders, settings, devices, program file) are the Runtime's, in its
// constructor.

namespace ha {

// Creating the main window, after the runtime has read the settings.
class WindowStartupSteps {
public:
    virtual ~WindowStartupSteps() = default;
    virtual void createSettingsWindow() = 0;
    virtual void restoreWindowBounds() = 0;     // Form/Width, Height, Left, Top, State
    virtual void readSettingsIntoControls() = 0; // and Defaultskin, then the skin
    virtual void applyApplicationMode() = 0;    // layout, menus, caption, unit choice
    virtual void createWorkspaceTabs() = 0;
};

// The main window shown: the timers that depend on settings.
class ShowSteps {
public:
    virtual ~ShowSteps() = default;
    virtual void startWebServerTimer() = 0;     // Web/auto
    virtual void startDatabaseConnect() = 0;    // Database/startup
    virtual void startAutomaticStart() = 0;     // Form2/Auto: Start 500 ms later
    virtual void minimizeOnStartup() = 0;       // Form2/Minimizeonstartup
    virtual void openSettingsOnFirstRun() = 0;  // Application/First: the settings window on "General"
};

// Closing the main window.
class ClosingSteps {
public:
    virtual ~ClosingSteps() = default;
    virtual void stopWebServer() = 0;
    virtual void disconnectDatabase() = 0;
    virtual void writeSettings() = 0;           // the "W" keys, First off
    virtual void saveWorkspaceLayout() = 0;
    virtual void saveHostList() = 0;
    virtual void showClosingCaption() = 0;      // "Closing application.."
    virtual void stopAutomationOrCloseDevices() = 0; // and with it the relay-board thread
};

inline void runWindowStartup(WindowStartupSteps& s)
{
    s.createSettingsWindow();
    s.restoreWindowBounds();
    s.readSettingsIntoControls();
    s.applyApplicationMode();
    s.createWorkspaceTabs();
}

inline void runShow(ShowSteps& s)
{
    s.startWebServerTimer();
    s.startDatabaseConnect();
    s.startAutomaticStart();
    s.minimizeOnStartup();
    s.openSettingsOnFirstRun();
}

inline void runClosing(ClosingSteps& s)
{
    s.stopWebServer();
    s.disconnectDatabase();
    s.writeSettings();
    s.saveWorkspaceLayout();
    s.saveHostList();
    s.showClosingCaption();
    s.stopAutomationOrCloseDevices();
}

} // namespace ha
