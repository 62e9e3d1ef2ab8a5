/*
 * A tabbed workspace where each tab is a page holding a scroll box that holds a DropCanvas
 * picture, and tabs_ keeps these three per tab in the tab widget's order. Tabs are created from
 * the layout, added, renamed, closed and renumbered here. Renumbering rewrites object names from
 * the index and reports renamed scroll boxes to the layout, because stored placements name their
 * parent by scroll box. Dialogs are function members set in the constructor. The save command
 * writes each tab's picture and every placement through layout_, which attachLayout sets.
 */
#include "gui/workspace/workspace_view.h"

#include "engine/automation_engine.h"
#include "gui/sensors/sensor_list_view.h"
#include "gui/workspace/relay_widget.h"
#include "gui/workspace/sensor_widget.h"
#include "runtime/sensor_station.h"
#include "workspace/layout_scene.h"
#include "workspace/picture_files.h"
#include "workspace/relay_grid.h"
#include "workspace/tab_naming.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace ha {

// Sets up the tab strip, the hidden parent for taken-off sensors, the drag starter, the drop
// filter and the default dialogs, each of which uses the window title as its caption. With a
// station, the view registers a restorer that reads a sensor's stored placement from the layout,
// and restores the widget when the station signals.
WorkspaceView::WorkspaceView(AutomationEngine& engine, SensorStation* sensors, QWidget* parent)
    : QTabWidget(parent), engine_(engine), sensors_(sensors)
{
    setObjectName(kPageControlName);
    setTabsClosable(true);
    setMovable(false);
    setDocumentMode(true);
    tabBar()->setFont(QFont(QStringLiteral("Arial"), 8));
    tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab:selected { color: navy; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 silver, stop:1 white); }"));
    // The strip accepts drags only so that eventFilter can switch tabs while something is dragged
    // over it.
    tabBar()->setAcceptDrops(true);
    tabBar()->installEventFilter(this);
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, this, &WorkspaceView::showTabMenu);
    connect(this, &QTabWidget::tabCloseRequested, this, &WorkspaceView::closeTab);
    connect(this, &QTabWidget::currentChanged, this, &WorkspaceView::refreshCloseButtons);

    // As a hidden child, offPicture_ keeps reparented sensors out of sight without deleting them,
    // and frees them with the view.
    offPicture_ = new QWidget(this);
    offPicture_->hide();
    // The click mode is read from the engine settings at each use, so a change there takes effect
    // on the next press.
    dragStarter_ = new ObjectDragStarter([this] { return clickMode(); },
                                         [this](const QString& hint) { status(3, hint); }, this);
    dropFilter_ = new PlacedObjectDropFilter(this);

    askYesNo = [this](const QString& q) {
        return QMessageBox::question(this, window()->windowTitle(), q) == QMessageBox::Yes;
    };
    askWarning = [this](const QString& q) {
        return QMessageBox::warning(this, window()->windowTitle(), q, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    inform = [this](const QString& text) { QMessageBox::information(this, window()->windowTitle(), text); };
    showError = [this](const QString& text) { QMessageBox::critical(this, window()->windowTitle(), text); };
    choosePictureFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open image"), imagesFolder_,
                                            pictureDialogFilters().join(QStringLiteral(";;")));
    };
    askTabCaption = [this](const QString& caption) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Rename image"),
                                                   QStringLiteral("New image name"), QLineEdit::Normal, caption, &ok);
        // Cancel gives nullopt and leaves the caption unchanged. Accepted text, even empty text,
        // becomes the new caption.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };

    if (sensors_) {
        sensors_->setComponentRestorer([this](const QString& id) -> std::optional<SensorPlacement> {
            return layout_->restoreSensor(id, [this](const QString& name) { return parentExists(name); });
        });
        connect(sensors_, &SensorStation::sensorObjectRestored, this, &WorkspaceView::restoreSensor);
    }
}

WorkspaceView::~WorkspaceView()
{
    // The restorer captures this, so it is cleared to leave the station without a callback into a
    // destroyed view.
    if (sensors_)
        sensors_->setComponentRestorer({});
}

QString WorkspaceView::closeTabQuestion()
{
    return QStringLiteral("Positions of all components(sensors and relays) will be deleted. Close opened tab? ");
}

QString WorkspaceView::resetQuestion()
{
    return QStringLiteral("Positions of all components(sensors and relays) will be deleted. Continue? ");
}

void WorkspaceView::attachLayout(WorkspaceLayout* layout, const QString& imagesFolder)
{
    // A null layout falls back on the view's own ownLayout_, so layout_ is non-null after any
    // call.
    layout_ = layout ? layout : &ownLayout_;
    imagesFolder_ = imagesFolder;
}

void WorkspaceView::attachRelayArea(DropCanvas* area)
{
    relayArea_ = area;
}

void WorkspaceView::attachSensorList(SensorListView* list)
{
    sensorList_ = list;
    if (!list)
        return;
    // Drops on the list go through a canvas of its own kind.
    sensorListProxy_ = new DropCanvas(DropSite::SensorList, *this, offPicture_);
    new SensorListDragSupport(
        *list,
        [this](int row) { return sensors_ ? sensors_->model().row(row).id : QString(); }, *this, *sensorListProxy_,
        this);
}

void WorkspaceView::status(int panel, const QString& text)
{
    // Without a status_ callback the text is dropped.
    if (status_)
        status_(panel, text);
}

ClickSetting WorkspaceView::clickMode() const
{
    return engine_.settings().click;
}

void WorkspaceView::logTabError(const QString& message)
{
    status(2, message);
    engine_.logError(QStringLiteral(": Tabs error(") + message + QLatin1Char(')'));
}

// ---------------------------------------------------------------- tabs

void WorkspaceView::createTabsFromLayout()
{
    // Tags are one-based: tab 0 gets tag 1. The default caption is passed on, and
    // layout_->tabCaption decides the caption actually shown.
    const int count = layout_->tabCount();
    for (int i = 0; i < count; ++i)
        CreateTab(defaultTabCaption(i), i + 1);
    refreshCloseButtons();
}

// Builds the chain page, layout, scroll box and canvas, with both scroll bars always shown. It
// never fails in this code and always returns true.
bool WorkspaceView::CreateTab(const QString& caption, int tag)
{
    const int index = count();
    const TabNames names = tabNames(index);
    Tab tab;
    tab.page = new QWidget;
    tab.page->setObjectName(names.page);
    tab.page->setProperty("tag", tag);
    auto* pageLayout = new QVBoxLayout(tab.page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    tab.box = new QScrollArea(tab.page);
    tab.box->setObjectName(names.scrollBox);
    tab.box->setProperty("tag", index + 1);
    tab.box->setFrameShape(QFrame::NoFrame);
    tab.box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tab.box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tab.box->setWidgetResizable(true);
    tab.box->setBackgroundRole(QPalette::Base);
    tab.canvas = new DropCanvas(DropSite::Picture, *this);
    tab.canvas->setObjectName(names.image);
    tab.canvas->setProperty("tag", index + 1);
    tab.canvas->setToolTip(QStringLiteral("Load image which is represent controlled system"));
    tab.box->setWidget(tab.canvas);
    pageLayout->addWidget(tab.box);
    // The tab must be in tabs_ before loadPictureInto, which checks the index against
    // tabs_.size().
    tabs_.push_back(tab);
    addTab(tab.page, layout_->tabCaption(index, caption));

    // The stored picture; the main tab falls back on relayboards.png.
    QString file = layout_->pictureFile(index);
    if (file.isEmpty() || !QFileInfo::exists(file))
        file = index == 0 ? fallbackMainPicture(imagesFolder_) : QString();
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        // A picture that cannot be read leaves the tab without one: its
        // objects keep their places.
        const QString error = loadPictureInto(index, file);
        if (!error.isEmpty())
            logTabError(error);
        else if (QFileInfo(file) == QFileInfo(WorkspaceLayout::pictureFileFor(imagesFolder_, index)))
            tabs_.back().savedAs = file;
    }
    refreshCloseButtons();
    return true;
}

QString WorkspaceView::loadPictureInto(int index, const QString& file)
{
    // An out-of-range index or a read error leaves the canvas with its old picture. Success clears
    // savedAs because the canvas no longer matches the saved file.
    if (index < 0 || index >= static_cast<int>(tabs_.size()))
        return QStringLiteral("No tab is active.");
    const LoadedPicture loaded = loadPicture(file);
    if (!loaded.error.isEmpty())
        return loaded.error;
    Tab& tab = tabs_[static_cast<std::size_t>(index)];
    tab.canvas->setPicture(loaded.image);
    tab.savedAs.clear();
    return {};
}

// Recomputes every tab's names and tags from its position. After closing tab 1 of three, the old
// tab 2 is at index 1 and its scroll box takes tabNames(1).scrollBox. Only changed scroll box
// names go into the old-to-new map, so the layout can move stored placements to the new name.
void WorkspaceView::renumberTabs(bool captions)
{
    std::map<QString, QString> renamed;
    for (int j = 0; j < static_cast<int>(tabs_.size()); ++j) {
        Tab& tab = tabs_[static_cast<std::size_t>(j)];
        const TabNames names = tabNames(j);
        if (tab.box->objectName() != names.scrollBox)
            renamed[tab.box->objectName()] = names.scrollBox;
        tab.page->setObjectName(names.page);
        tab.page->setProperty("tag", names.tag);
        tab.box->setObjectName(names.scrollBox);
        tab.box->setProperty("tag", names.tag);
        tab.canvas->setObjectName(names.image);
        tab.canvas->setProperty("tag", names.tag);
        if (captions)
            setTabText(j, renumberedCaption(tabText(j), j));
    }
    if (!renamed.empty())
        layout_->renameParents(renamed);
}

void WorkspaceView::refreshCloseButtons()
{
    // The close button shows on the active tab only.
    for (int i = 0; i < count(); ++i) {
        // The button is looked for on both sides, since the style decides which side holds it.
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabBar()->tabButton(i, side))
                button->setVisible(i == currentIndex());
    }
}

void WorkspaceView::ab1Click()
{
    // Renumbering first makes the existing names match their indices before the new tab takes
    // index n, tag n + 1 and becomes current.
    renumberTabs(true);
    const int n = count();
    if (CreateTab(defaultTabCaption(n), n + 1))
        setCurrentIndex(count() - 1);
}

void WorkspaceView::mnSlikaClick()
{
    // The picture goes into the current tab; a cancelled dialog returns an empty name and changes
    // nothing, though the renumbering has already run.
    renumberTabs(true);
    const QString file = choosePictureFile ? choosePictureFile() : QString();
    if (file.isEmpty() || currentIndex() < 0)
        return;
    const QString error = loadPictureInto(currentIndex(), file);
    if (!error.isEmpty())
        showError(error);
}

void WorkspaceView::Rename1Click()
{
    if (currentIndex() < 0 || !askTabCaption)
        return;
    if (const std::optional<QString> caption = askTabCaption(tabText(currentIndex())))
        setTabText(currentIndex(), *caption);
}

void WorkspaceView::closeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Asked before closing (BeforeCloseTab).
    if (index == 0) {
        inform(QStringLiteral("Main tab cannot be deleted"));
        return;
    }
    if (!askYesNo(closeTabQuestion()))
        return;
    // The order matters: the layout forgets the tab, then its relays are moved out and its sensors
    // freed, and only then is the page deleted. Relays still on the canvas would be deleted with
    // the page. The Tab is copied because the erase below invalidates the element.
    layout_->forgetTabs(count(), index);
    // Done before the tab is freed (PitajPrezatvaranja): its relays go back to
    // the relay area, its sensor objects go with it.
    Tab tab = tabs_[static_cast<std::size_t>(index)];
    // findChildren returns a list by value, so reparenting relays inside the loop is fine.
    for (RelayWidget* relay : tab.canvas->findChildren<RelayWidget*>(Qt::FindDirectChildrenOnly))
        toRelayArea(relay);
    freeSensorsOn(tab.canvas);
    tabs_.erase(tabs_.begin() + index);
    removeTab(index);
    delete tab.page;
    renumberTabs(false);
    refreshCloseButtons();
}

void WorkspaceView::showTabMenu(const QPoint& pos)
{
    const int at = tabBar()->tabAt(pos);
    // A right click on a tab makes it current, so Insert and Rename act on it. A click on empty
    // strip acts on the tab already current.
    if (at >= 0)
        setCurrentIndex(at);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Insert Image"), this, &WorkspaceView::mnSlikaClick);
    menu.addAction(QStringLiteral("Rename Image"), this, &WorkspaceView::Rename1Click);
    if (refreshWebPage_) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Refresh web page"), this, [this] { refreshWebPage_(); })
            ->setObjectName(QStringLiteral("Refreshwebpage2"));
    }
    menu.exec(tabBar()->mapToGlobal(pos));
}

void WorkspaceView::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are refused on the tab widget itself; drops land only on canvases, and the strip is
    // handled in eventFilter.
    event->ignore();
}

bool WorkspaceView::eventFilter(QObject* watched, QEvent* event)
{
    // Dragging over the tab strip makes the tab under the pointer active.
    if (watched == tabBar() && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both event types.
        // Drags with no readable payload are passed on unhandled.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!readDragData(e->mimeData()))
            return false;
        const int at = tabBar()->tabAt(e->position().toPoint());
        if (at >= 0 && at != currentIndex())
            setCurrentIndex(at);
        if (event->type() == QEvent::DragEnter)
            e->acceptProposedAction(); // to hear the moves; nothing is dropped on the strip
        else
            e->ignore();
        return true;
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void WorkspaceView::Resetkomponenti1Click()
{
    // Relays go back to the relay area and sensors are taken off. Nothing is deleted, and the
    // layout is only changed on disk by a later save.
    if (!askWarning(resetQuestion()))
        return;
    for (const QPointer<QWidget>& object : components_) {
        if (auto* relay = qobject_cast<RelayWidget*>(object.data()))
            toRelayArea(relay);
        else if (auto* sensor = qobject_cast<SensorWidget*>(object.data()))
            takeSensorOff(sensor);
    }
}

void WorkspaceView::Savecomponentslayout1Click()
{
    const IniStatus saved = Sacuvajkomponente();
    if (!saved) {
        showError(QStringLiteral("Components layout has not been saved: ") + saved.error);
        return;
    }
    inform(QStringLiteral("Components layout has been saved!"));
}

IniStatus WorkspaceView::Sacuvajkomponente()
{
    // Renumbering first makes the names saved below match the current indices. A picture is
    // written only if savedAs differs from its target file. Only the first picture error is kept,
    // and the placements are still written. A good layout write with a picture error still returns
    // failure, and layoutSaved is emitted only when both succeed.
    renumberTabs(true);
    LayoutSnapshot snapshot;
    snapshot.imagesFolder = imagesFolder_;
    for (int i = 0; i < count(); ++i)
        snapshot.tabCaptions.append(tabText(i));
    // The pictures first: a bitmap per tab, named after its image.
    QString pictureError;
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
        Tab& tab = tabs_[static_cast<std::size_t>(i)];
        const QString file = WorkspaceLayout::pictureFileFor(imagesFolder_, i);
        if (tab.savedAs == file)
            continue;
        QString error;
        if (savePictureFile(tab.canvas->picture(), file, &error))
            tab.savedAs = file;
        else if (pictureError.isEmpty())
            pictureError = error;
    }
    for (const QPointer<QWidget>& object : components_) {
        if (auto* sensor = qobject_cast<SensorWidget*>(object.data())) {
            SensorPlacement s;
            s.id = sensor->property("dsID").toString();
            s.parent = parentName(sensor);
            // A taken-off sensor's parent is offPicture_, not a canvas, so its parent is empty and
            // it is saved as not visible.
            s.visible = !sensor->isHidden() && !s.parent.isEmpty();
            s.pos = sensor->pos();
            s.naziv = sensor->nameText();
            s.tag = sensor->property("tag").toInt();
            snapshot.sensors.push_back(s);
        } else if (auto* relay = qobject_cast<RelayWidget*>(object.data())) {
            const RelayObject* r = engine_.relay(relay->number());
            LayoutRelay l;
            l.number = relay->number();
            // Without an engine relay, the widget's own text is saved as the name and the type
            // falls back to rtSwitch.
            l.place = {parentName(relay), !relay->isHidden(), relay->pos(), r ? r->ftNaziv() : relay->nameText()};
            l.type = r ? r->TipRelea() : TtipRelea::rtSwitch;
            snapshot.relays.push_back(l);
        }
    }
    IniStatus saved = layout_->write(snapshot);
    if (saved && !pictureError.isEmpty())
        saved = IniStatus::failure(pictureError);
    if (saved)
        emit layoutSaved();
    return saved;
}

DropCanvas* WorkspaceView::canvas(int tab) const
{
    // Out-of-range indices, including -1, give null.
    return tab >= 0 && tab < static_cast<int>(tabs_.size()) ? tabs_[static_cast<std::size_t>(tab)].canvas : nullptr;
}

QScrollArea* WorkspaceView::scrollBox(int tab) const
{
    return tab >= 0 && tab < static_cast<int>(tabs_.size()) ? tabs_[static_cast<std::size_t>(tab)].box : nullptr;
}

int WorkspaceView::tabOfCanvas(const DropCanvas* canvas) const
{
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i)
        if (tabs_[static_cast<std::size_t>(i)].canvas == canvas)
            return i;
    return -1;
}

int WorkspaceView::tabOf(const QWidget* object) const
{
    // A hidden object, or one whose parent is not a tab canvas (the relay area or offPicture_),
    // gives -1.
    if (!object || object->isHidden())
        return -1;
    return tabOfCanvas(qobject_cast<const DropCanvas*>(object->parentWidget()));
}

QString WorkspaceView::parentName(const QWidget* object) const
{
    const auto* canvas = qobject_cast<const DropCanvas*>(object->parentWidget());
    if (canvas && canvas == relayArea_)
        return kRelayAreaName;
    const int tab = tabOfCanvas(canvas);
    // The name is built from the index, so it matches the box's objectName once renumberTabs has
    // run since the last change.
    return tab >= 0 ? tabNames(tab).scrollBox : QString();
}

DropCanvas* WorkspaceView::canvasNamed(const QString& scrollBoxName) const
{
    // Names are compared without case. The relay area's name returns relayArea_, which is null
    // until one is attached.
    if (scrollBoxName.compare(kRelayAreaName, Qt::CaseInsensitive) == 0)
        return relayArea_;
    for (const Tab& tab : tabs_)
        if (tab.box->objectName().compare(scrollBoxName, Qt::CaseInsensitive) == 0)
            return tab.canvas;
    return nullptr;
}

bool WorkspaceView::parentExists(const QString& name) const
{
    return canvasNamed(name) != nullptr;
}

} // namespace ha
