// The workspace's relay and sensor objects: where they are placed, what a
// drop does with them, and the scene the web page is drawn from.
#include "gui/workspace/workspace_view.h"

#include "engine/automation_engine.h"
#include "gui/sensors/sensor_list_view.h"
#include "gui/workspace/relay_widget.h"
#include "gui/workspace/sensor_widget.h"
#include "runtime/sensor_station.h"
#include "workspace/relay_grid.h"
#include "workspace/tab_naming.h"

#include <QMenu>
#include <QScrollArea>
#include <QTimer>

namespace ha {

// Registers a relay widget with the workspace: it is kept in components_, made draggable, and set
// to take a drop of itself. Without restoreFromLayout, a relay with no parent or one already in
// the relay area is lined up there, and a relay placed anywhere else stays where it is. With
// restoreFromLayout, the layout decides the parent, position and visibility. A stored name that
// differs from the engine's replaces it, and the engine is notified.
void WorkspaceView::adoptRelay(RelayWidget* relay, bool restoreFromLayout)
{
    components_.emplace_back(relay);
    dragStarter_->watch(relay, DragKind::Relay, relay->objectName());
    dropFilter_->watch(relay);
    if (!restoreFromLayout) {
        if (!relay->parentWidget() || relay->parentWidget() == relayArea_)
            toRelayArea(relay);
        return;
    }
    // UcitajReleje: the stored parent, place and display name.
    RelayObject* r = engine_.relay(relay->number());
    // This is the fallback placement for the layout: the relay area, visible, at the widget's
    // current position, with the engine's name. The name is empty when the engine has no relay
    // with this number.
    const RelayPlacement present{kRelayAreaName, true, relay->pos(), r ? r->ftNaziv() : QString()};
    // The callback lets the layout check a stored parent name against the canvases that exist now.
    const RelayPlacement place =
        layout_->restoreRelay(relay->number(), present, [this](const QString& name) { return parentExists(name); });
    // An empty stored name keeps the engine's name, so only a different, non-empty name is written
    // back.
    if (r && !place.naziv.isEmpty() && place.naziv != r->ftNaziv()) {
        r->SetftNaziv(place.naziv);
        engine_.notifyRelayChanged(relay->number());
    }
    // An unknown parent name (canvasNamed returns null) and the relay area both end in
    // toRelayArea, which snaps the relay to its grid slot. Only a tab picture keeps the stored
    // position and visibility.
    DropCanvas* target = canvasNamed(place.parent);
    if (!target || target == relayArea_) {
        toRelayArea(relay);
        return;
    }
    placeOn(relay, target, place.pos);
    relay->setVisible(place.visible);
}

// When relayGridPosition has no slot for this number and size, the relay keeps its current
// position.
void WorkspaceView::Poravnajreleje(RelayWidget* relay)
{
    if (const std::optional<QPoint> at = relayGridPosition(relay->number(), relay->size()))
        relay->move(*at);
}

// The object is reparented only when needed. It is then shown and raised above its siblings, and
// the canvas is grown so the object stays inside the scrollable area. pos is in the canvas's
// unscrolled coordinates.
void WorkspaceView::placeOn(QWidget* object, DropCanvas* canvas, QPoint pos)
{
    if (object->parentWidget() != canvas)
        object->setParent(canvas);
    object->move(pos);
    object->show();
    object->raise();
    canvas->fitContents();
}

// With no relay area attached, the relay is only hidden and keeps its parent. Otherwise the area
// is sized to at least relayGridExtent of the highest number among its direct child relays. For
// example, if relays 3 and 12 are there, the extent for 12 is used.
void WorkspaceView::toRelayArea(RelayWidget* relay)
{
    if (!relayArea_) {
        relay->hide();
        return;
    }
    placeOn(relay, relayArea_, relay->pos());
    Poravnajreleje(relay);
    int highest = 0;
    for (RelayWidget* r : relayArea_->findChildren<RelayWidget*>(Qt::FindDirectChildrenOnly))
        highest = std::max(highest, r->number());
    relayArea_->fitContents(relayGridExtent(highest));
}

// Nothing is deleted here. The sensor is hidden and moved under the hidden offPicture_, so it
// stays in components_ and sensorWidgets_ and can be shown again by a later drop of the same id.
// parentName then gives an empty string, and the save records it as not visible.
void WorkspaceView::takeSensorOff(SensorWidget* sensor)
{
    sensor->hide();
    sensor->setParent(offPicture_);
}

// Creates the sensor object for id on canvas and registers it everywhere it is looked up:
// components_ for save and scene, sensorWidgets_ by id, the drag starter and the drop filter. An
// earlier entry for the same id in sensorWidgets_ would be overwritten. The tag is stored and
// written to the layout on save.
SensorWidget* WorkspaceView::makeSensorWidget(const QString& id, DropCanvas* canvas, QPoint pos, int tag)
{
    auto* sensor = new SensorWidget(id, canvas);
    sensor->setProperty("dsID", id);
    sensor->setProperty("tag", tag);
    sensor->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt drops this connection when the sensor is destroyed, so the captured raw pointer is only
    // used while the sensor exists.
    connect(sensor, &QWidget::customContextMenuRequested, this,
            [this, sensor](const QPoint& at) { showSensorMenu(sensor, sensor->mapToGlobal(at)); });
    dragStarter_->watch(sensor, DragKind::Sensor, id);
    dropFilter_->watch(sensor);
    components_.emplace_back(sensor);
    sensorWidgets_[id] = sensor;
    placeOn(sensor, canvas, pos);
    return sensor;
}

// Called when the station restores a sensor object. Nothing is made when the stored parent names
// no canvas or a widget for the id already exists, so a repeated restore makes no duplicate.
void WorkspaceView::restoreSensor(const QString& id, const SensorPlacement& place)
{
    DropCanvas* target = canvasNamed(place.parent);
    if (!target || sensorWidget(id))
        return;
    SensorWidget* sensor = makeSensorWidget(id, target, place.pos, place.tag);
    sensor->setVisible(place.visible);
}

SensorWidget* WorkspaceView::sensorWidget(const QString& id) const
{
    auto it = sensorWidgets_.find(id);
    return it == sensorWidgets_.end() ? nullptr : it->second.data();
}

// Used when a tab closes. Each sensor directly on the canvas is removed from the lookup, removed
// from the station's sensor objects, and deleted. Sensors already taken off sit under offPicture_
// and are left alone.
void WorkspaceView::freeSensorsOn(DropCanvas* canvas)
{
    for (SensorWidget* sensor : canvas->findChildren<SensorWidget*>(Qt::FindDirectChildrenOnly)) {
        const QString id = sensor->property("dsID").toString();
        sensorWidgets_.erase(id);
        if (sensors_)
            sensors_->removeSensorObject(id);
        delete sensor;
    }
}

void WorkspaceView::blink(SensorWidget* sensor)
{
    // Once, larger and in a larger font, then back to its own size.
    sensor->showEnlarged(true);
    // repaint draws the enlarged state at once instead of waiting for the next queued paint.
    sensor->repaint();
    // The guard stops the 400 ms callback from touching a sensor deleted in the meantime, for
    // example by closing its tab. Because the timer's context is this view, it never fires after
    // the view is gone.
    QPointer<SensorWidget> guard(sensor);
    QTimer::singleShot(400, this, [guard] {
        if (guard)
            guard->showEnlarged(false);
    });
}

void WorkspaceView::showSensorMenu(SensorWidget* sensor, const QPoint& globalPos)
{
    QMenu menu(this);
    // menu.exec runs a nested event loop, so the sensor could be deleted before the action is
    // chosen.
    QPointer<SensorWidget> guard(sensor);
    menu.addAction(QStringLiteral("Remove"), this, [this, guard] {
        if (guard)
            takeSensorOff(guard);
    });
    menu.exec(globalPos);
}

// A linear search by object name, because the drag payload carries a relay's name, not its number.
// Entries whose widget is gone give null and are skipped.
RelayWidget* WorkspaceView::relayByName(const QString& name) const
{
    for (const QPointer<QWidget>& object : components_)
        if (auto* relay = qobject_cast<RelayWidget*>(object.data()); relay && relay->objectName() == name)
            return relay;
    return nullptr;
}

// The DropHandler entry point for every canvas, including the sensor list's proxy. dropAction
// picks the case from the payload kind, the canvas site, and whether a widget for the sensor id
// already exists; a relay never counts as existing.
void WorkspaceView::handleDrop(DropCanvas& canvas, const DragPayload& payload, QPoint at)
{
    const SensorWidget* existing = payload.kind == DragKind::Relay ? nullptr : sensorWidget(payload.name);
    const bool rowSelected = !payload.name.isEmpty();
    const DropAction action = dropAction(payload.kind, canvas.site(), existing != nullptr, rowSelected);
    const QPoint scroll = canvas.scrollPosition();
    switch (action) {
    case DropAction::None:
        return;
    case DropAction::PlaceOnPicture: {
        QWidget* object = payload.kind == DragKind::Relay ? static_cast<QWidget*>(relayByName(payload.name))
                                                           : sensorWidget(payload.name);
        if (!object)
            return;
        // The drop point is in the picture's own (unscrolled) coordinates.
        const QPoint client = droppedObjectClientPos(at, payload.grab, scroll);
        placeOn(object, &canvas, clientToContent(client, scroll));
        return;
    }
    // A sensor already on a picture keeps its place, and only a hidden or taken-off one is put at
    // the drop point. Its tab is then made current and it blinks, so dropping its row shows where
    // it is.
    case DropAction::ShowExistingSensor: {
        SensorWidget* sensor = sensorWidget(payload.name);
        if (sensor->isHidden() || !qobject_cast<DropCanvas*>(sensor->parentWidget()))
            placeOn(sensor, &canvas, clientToContent(shownSensorClientPos(at, scroll), scroll));
        // tabOf gives -1 for a hidden sensor or one outside a tab picture, and the current tab
        // then stays.
        const int tab = tabOf(sensor);
        if (tab >= 0)
            setCurrentIndex(tab);
        blink(sensor);
        return;
    }
    // The row index sets the default name, so row 0 gives "Sensor1". The tag records the tab that
    // is current at the drop.
    case DropAction::CreateSensor: {
        if (!sensors_)
            return;
        const int row = sensors_->model().findRow(payload.name);
        if (row < 0)
            return;
        const SensorListRow& r = sensors_->model().row(row);
        SensorWidget* sensor = makeSensorWidget(payload.name, &canvas,
                                                clientToContent(newSensorClientPos(at, scroll), scroll),
                                                currentIndex());
        const QString naziv = QStringLiteral("Sensor") + QString::number(row + 1);
        sensors_->addSensorObject(payload.name, naziv, r.valueText);
        // showState is called only if the station now holds an object for this id.
        if (const auto it = sensors_->sensorObjects().find(payload.name); it != sensors_->sensorObjects().end())
            sensor->showState(it->second);
        return;
    }
    case DropAction::MoveToRelayArea:
        if (RelayWidget* relay = relayByName(payload.name))
            toRelayArea(relay);
        return;
    case DropAction::TakeSensorOff:
        if (SensorWidget* sensor = sensorWidget(payload.name))
            takeSensorOff(sensor);
        return;
    }
}

// Collects what the web page is drawn from: each tab's caption and picture in tab order, then each
// tracked relay and sensor with its tab and position, then the sensor list rows. Relays unknown to
// the engine are left out, and tab is -1 for hidden objects and for those in the relay area.
WorkspaceScene WorkspaceView::scene(const QString& title, bool sensorMode, bool relayMode) const
{
    WorkspaceScene s;
    s.title = title;
    s.version = programVersion();
    s.sensorMode = sensorMode;
    s.relayMode = relayMode;
    for (int i = 0; i < count(); ++i)
        s.tabs.push_back({tabText(i), tabs_[static_cast<std::size_t>(i)].canvas->picture()});
    for (const QPointer<QWidget>& object : components_) {
        SceneComponent c;
        if (auto* relay = qobject_cast<RelayWidget*>(object.data())) {
            const RelayObject* r = engine_.relay(relay->number());
            if (!r)
                continue;
            c.kind = SceneComponent::Kind::Relay;
            c.relay = sceneRelay(*r, engine_.table());
        } else if (auto* sensor = qobject_cast<SensorWidget*>(object.data())) {
            c.kind = SceneComponent::Kind::Sensor;
            c.sensor = {sensor->property("dsID").toString(), sensor->nameText()};
        } else {
            continue;
        }
        c.tab = tabOf(object.data());
        c.pos = object->pos();
        s.components.push_back(c);
    }
    if (sensors_)
        for (const SensorSnapshotEntry& row : sensors_->model().snapshotRows())
            s.sensorRows.push_back({row.id, row.name, row.valueText});
    return s;
}

} // namespace ha
