#pragma once

// The settings window ("Settings", TForm2): every preference of the program on
// its pages, bound to the settings model. A change of a control changes the
// model at once (the model's "W" keys reach settings.ini at close); the
// "Save" and "Apply" buttons write their keys at once. Lives for the whole run.

#include "config/settings_model.h"
#include "config/settings_store.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;

namespace ha {

class ConditionManagerPanel;
class MailService;
class ProgramBinding;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    enum class Page { General, Conditions, Component, DataStorage, WebServer, Notifications, OneWire };
    enum class StoragePage { Database, Statistic };

    SettingsWindow(SettingsModel& model, SettingsStore& store, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // What the pages act on, when the program has it.
    void setMailService(MailService* mail) { mail_ = mail; }
    void setProgram(ProgramBinding* program);
    // The mode of this run (unit choice disabled in "Relays only"; the
    // "Conditions" page only with relays) and whether skins are in use.
    void setRunMode(AppMode mode);
    void setSkinsActive(bool active) { skinsActive_ = active; }
    // The 1-Wire "Save": the new delay for a running acquisition thread.
    void setDelaytimeApplier(std::function<void(int ms)> apply) { applyDelaytime_ = std::move(apply); }
    // The 1-Wire adapter's "Save": the program reads the new net at once.
    void setOneWireAdapterApplier(std::function<void(const QString& devicePath, int baud)> apply)
    {
        applyAdapter_ = std::move(apply);
    }
    // Where the adapter choice list looks for serial devices.
    void setDeviceFolder(const QString& devRoot);
    // A line under the adapter field (the demo reads its simulated net).
    void setAdapterNote(const QString& note);
    // Where "View log" finds the database's SQL trace.
    void setSqlTracePath(const QString& path) { sqlTracePath_ = path; }
    // The database's status line under the buttons (`ok`: the success picture).
    void showDatabaseStatus(const QString& text, bool ok);
    // The host names offered in the host field (DB/hosts.txt).
    void setDatabaseHosts(const QStringList& hosts);

    // Opening on a page.
    void showPage(Page page);
    void showStoragePage(StoragePage page);
    Page currentPage() const;
    void setPageVisible(Page page, bool visible);
    bool pageVisible(Page page) const;
    // Modal on `page`; returns when the window closes.
    int openModal(Page page);

    // The Component page for a sensor list row or a relay ("Properties").
    struct Component {
        enum class Kind { None, Sensor, Relay } kind = Kind::None;
        QString type;           // "Type: ..." lines
        QString hardwareId;
        QString hardwareLine;   // "Adapter Type: ..." or "Hardware Type: ..."
        QString name;
        QString description;    // a relay's condition description
        bool showDragHint = false;
        std::function<bool(const QString& newName, QString* error)> rename; // "Apply"
    };
    void showComponent(const Component& component);
    // The "Conditions" page (null until a program is attached).
    ConditionManagerPanel* conditionManager() const { return conditions_; }

    // "Close" (Button1Click): "Restart program to accept changes!" once when a
    // change needs a restart, then the window closes and the mark is cleared.
    void Button1Click();
    bool restartMarked() const { return restartMark_; }

    // Messages go through these; tests replace them.
    std::function<void(const QString&)> inform; // information box
    std::function<void(const QString&)> fail;   // error box
    std::function<void(const QString& path)> openWithDefaultProgram;
    std::function<int(QDialog&)> runPasswordDialog; // shows the password dialog (modal)

    // Notifications page
    void btnTestmailClick();
    void btnSavemaildataClick();
    QPlainTextEdit* mailMemo() const { return memo_; }
    // Data storage page
    void acSavesettingsExecute();
    // Web page
    void Button5Click(); // "Password"
    // The Password dialog with `logins` (made for a fresh profile) shown above its fields, once.
    void showGeneratedLogins(const QString& logins);
    void DisplayMessage(const QString& Msg); // appends a line to the server log
    // 1-Wire page
    void saveDelaytime();
    void saveOneWireAdapter();

    // The web server, the database and the statistics window attach to these
    // buttons once they exist; until then they stay disabled.
    QPushButton* button(const QString& objectName) const;

signals:
    // The skin of the list or "Use default skin" changed (skins apply at once).
    void skinChanged(int index);
    void statisticStartDateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildConditionsPage();
    QWidget* buildComponentPage();
    QWidget* buildStoragePage();
    QWidget* buildDatabasePage();
    QWidget* buildStatisticPage();
    QWidget* buildWebPage();
    QWidget* buildMailPage();
    QWidget* buildOneWirePage();
    void loadControls();       // the model's values into the controls
    void updateDatabaseControls(); // Updatedatabasecontrols
    void updateWebAddress();
    std::function<bool(bool guest, const QString& password, QString* error)> passwordStore();
    void markChanged(bool needsRestart);
    void change(const std::function<void(Settings&)>& edit, bool needsRestart = false);
    MailSettings mailFromControls() const;

    SettingsModel& model_;
    SettingsStore& store_;
    MailService* mail_ = nullptr;
    ProgramBinding* program_ = nullptr;
    std::function<void(int)> applyDelaytime_;
    std::function<void(const QString&, int)> applyAdapter_;
    QString sqlTracePath_;
    bool skinsActive_ = true;
    bool restartMark_ = false;
    bool loading_ = false;
    AppMode runMode_ = AppMode::Both;

    QTabWidget* pages_ = nullptr;
    QTabWidget* storagePages_ = nullptr;
    QList<QWidget*> pageWidgets_;
    QList<bool> pageShown_; // hidden pages are taken out of the tab bar (Ctrl+Tab would still reach them)
    // General
    QComboBox* cbMode_ = nullptr;
    QComboBox* cbUnit_ = nullptr;
    QSpinBox* seInterval_ = nullptr;
    QCheckBox* cbAuto_ = nullptr;
    QCheckBox* cbMinimize_ = nullptr;
    QComboBox* cbClick_ = nullptr;
    QCheckBox* cbSensorStatus_ = nullptr;
    QCheckBox* cbThermType_ = nullptr;
    QListWidget* lbSkins_ = nullptr;
    QCheckBox* cbDefaultSkin_ = nullptr;
    // Conditions
    QWidget* conditionsPage_ = nullptr;
    ConditionManagerPanel* conditions_ = nullptr;
    // Component
    QLabel* compType_ = nullptr;
    QLabel* compId_ = nullptr;
    QLabel* compHardware_ = nullptr;
    QLineEdit* compName_ = nullptr;
    QLabel* compDescription_ = nullptr;
    QLabel* compHint_ = nullptr;
    QPushButton* compApply_ = nullptr;
    Component component_;
    // Data storage: database
    QComboBox* cbdatabases_ = nullptr;
    QLabel* lbHost_ = nullptr;
    QComboBox* edHost_ = nullptr;
    QSpinBox* edDbPort_ = nullptr;
    QLineEdit* edDbUser_ = nullptr;
    QLineEdit* edDbPassword_ = nullptr;
    QCheckBox* cbwindows_ = nullptr;
    QCheckBox* cbTcp_ = nullptr;
    QCheckBox* cbDbStartup_ = nullptr;
    QSpinBox* seChangesDeg_ = nullptr;
    QSpinBox* seChangesDec_ = nullptr;
    QSpinBox* seChangesDec2_ = nullptr;
    QCheckBox* cbEachMeasurement_ = nullptr;
    QLabel* lbDbStatus_ = nullptr;
    // Data storage: statistic
    QCheckBox* cbLegend_ = nullptr;
    QComboBox* cbDecimals_ = nullptr;
    QComboBox* cbStartDate_ = nullptr;
    QSpinBox* sePenWidth_ = nullptr;
    QCheckBox* cbDrawChart_ = nullptr;
    QCheckBox* cbDeleteUnchecked_ = nullptr;
    // Web server
    QLineEdit* edPort_ = nullptr;
    QLineEdit* edProject_ = nullptr;
    QLabel* lbroot_ = nullptr;
    QLabel* lbweb_ = nullptr;
    QCheckBox* cbWebAuto_ = nullptr;
    QCheckBox* cbAuthentication_ = nullptr;
    QListWidget* lbLog_ = nullptr;
    // Notifications
    QLineEdit* edSmtp_ = nullptr;
    QLineEdit* edMailPort_ = nullptr;
    QPlainTextEdit* edSendTo_ = nullptr;
    QLineEdit* edFrom_ = nullptr;
    QLineEdit* edMailUser_ = nullptr;
    QLineEdit* edMailPassword_ = nullptr;
    QCheckBox* cbMailAuth_ = nullptr;
    QCheckBox* cbActivate_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* btnTestmail_ = nullptr;
    // 1-Wire
    QSpinBox* seDelaytime_ = nullptr;
    QLabel* lbDelaySaved_ = nullptr;
    QComboBox* cbAdapter_ = nullptr;
    QComboBox* cbAdapterBaud_ = nullptr;
    QLabel* lbAdapterSaved_ = nullptr;
    QLabel* lbAdapterNote_ = nullptr;
};

// Texts of the window.
QString restartNotice();     // "Restart program to accept changes!"
QString mailHelpText();      // the notifications page's help memo

} // namespace ha
