#pragma once

// The workspace: the page control "PG" on the right of the main window, one
// tab per picture of the installation. Relay objects sit on the pictures or
// in the relay area's grid; sensor objects sit on the pictures. Everything is
// moved by drag and drop, kept in the layout file, and drawn into the web
// page's pictures (scene()).

#include "gui/workspace/workspace_drag.h"
#include "workspace/layout_file.h"
#include "workspace/workspace_scene.h"

#include <QPointer>
#include <QTabWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScrollArea;

namespace ha {

class AutomationEngine;
class RelayWidget;
class SensorListView;
class SensorStation;
class SensorWidget;

class WorkspaceView : public QTabWidget, public DropHandler {
    Q_OBJECT
public:
    WorkspaceView(AutomationEngine& engine, SensorStation* sensors, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    // Wiring by the main window.
    void attachLayout(WorkspaceLayout* layout, const QString& imagesFolder);
    WorkspaceLayout* layout() const { return layout_; }
    void attachRelayArea(DropCanvas* area);
    void attachSensorList(SensorListView* list);
    void setStatusSink(std::function<void(int panel, const QString& text)> sink) { status_ = std::move(sink); }
    // "Refresh web page" in the tabs' menu.
    void setRefreshWebPage(std::function<void()> refresh) { refreshWebPage_ = std::move(refresh); }

    // Start-up: the stored tabs ("Tabs" of section "PG", captions "Image 1", ...).
    void createTabsFromLayout();
    // CreateTab: a tab at the end; false (and logged) when it cannot be made.
    bool CreateTab(const QString& caption, int tag);

    // Menu commands.
    void ab1Click();        // "Insert" → "Tab"
    void mnSlikaClick();    // "Insert" → "Image.." and the tab menu's "Insert Image"
    void Rename1Click();    // the tab menu's "Rename Image"
    void closeTab(int index); // the close button: asked first, then done
    void Resetkomponenti1Click();        // "Settings" → "Reset components"
    void Savecomponentslayout1Click();   // "Settings" → "Save components layout"
    // Sacuvajkomponente: writes the layout file (once) and the pictures.
    IniStatus Sacuvajkomponente();

    // Loads a picture into tab `index`; the error text on failure.
    QString loadPictureInto(int index, const QString& file);

    // Relay objects: placed by the layout the first time (UcitajReleje),
    // else kept where they are; in the relay area they are lined up.
    void adoptRelay(RelayWidget* relay, bool restoreFromLayout);
    void Poravnajreleje(RelayWidget* relay);

    SensorWidget* sensorWidget(const QString& id) const;
    // The picture, tab and place of an object, for the tests and the page.
    DropCanvas* canvas(int tab) const;
    QScrollArea* scrollBox(int tab) const;
    int tabOf(const QWidget* object) const; // -1: not on a picture
    ObjectDragStarter& dragStarter() { return *dragStarter_; }
    // The web page's view of everything.
    WorkspaceScene scene(const QString& title, bool sensorMode, bool relayMode) const;

    // Dialogs; tests answer them.
    std::function<bool(const QString& question)> askYesNo;
    std::function<bool(const QString& question)> askWarning;
    std::function<void(const QString& text)> inform;
    std::function<void(const QString& text)> showError;
    std::function<QString()> choosePictureFile;
    std::function<std::optional<QString>(const QString& caption)> askTabCaption;

    // DropHandler
    void handleDrop(DropCanvas& canvas, const DragPayload& payload, QPoint at) override;

    static QString closeTabQuestion();
    static QString resetQuestion();

signals:
    void layoutSaved();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tab {
        QWidget* page = nullptr;
        QScrollArea* box = nullptr;
        DropCanvas* canvas = nullptr;
        QString savedAs; // the bitmap file that holds the picture as shown
    };

    void renumberTabs(bool captions);
    void refreshCloseButtons();
    void showTabMenu(const QPoint& pos);
    void status(int panel, const QString& text);
    void logTabError(const QString& message);
    ClickSetting clickMode() const;
    int tabOfCanvas(const DropCanvas* canvas) const;

    // Objects (workspace_objects.cpp).
    void placeOn(QWidget* object, DropCanvas* canvas, QPoint pos);
    void toRelayArea(RelayWidget* relay);
    void takeSensorOff(SensorWidget* sensor);
    SensorWidget* makeSensorWidget(const QString& id, DropCanvas* canvas, QPoint pos, int tag);
    void restoreSensor(const QString& id, const SensorPlacement& place);
    void blink(SensorWidget* sensor);
    void freeSensorsOn(DropCanvas* canvas);
    void showSensorMenu(SensorWidget* sensor, const QPoint& globalPos);
    RelayWidget* relayByName(const QString& name) const;
    QString parentName(const QWidget* object) const;
    DropCanvas* canvasNamed(const QString& scrollBoxName) const;
    bool parentExists(const QString& name) const;

    AutomationEngine& engine_;
    SensorStation* sensors_;
    WorkspaceLayout ownLayout_; // until the program's is attached
    WorkspaceLayout* layout_ = &ownLayout_;
    QString imagesFolder_;
    DropCanvas* relayArea_ = nullptr;
    SensorListView* sensorList_ = nullptr;
    DropCanvas* sensorListProxy_ = nullptr;
    std::function<void(int, const QString&)> status_;
    std::function<void()> refreshWebPage_;
    std::vector<Tab> tabs_;
    ObjectDragStarter* dragStarter_ = nullptr;
    PlacedObjectDropFilter* dropFilter_ = nullptr;
    // Every relay and sensor object in the order it was made (component order).
    std::vector<QPointer<QWidget>> components_;
    std::map<QString, QPointer<SensorWidget>> sensorWidgets_;
    QWidget* offPicture_ = nullptr; // holds sensor objects taken off their pictures
};

} // namespace ha
