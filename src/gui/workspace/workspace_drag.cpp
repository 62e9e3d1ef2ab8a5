/*
 * Carries workspace drags between placed relay and sensor objects, the sensor list and the drop
 * canvases. makeDragData packs a payload into a private MIME type together with the process id.
 * readDragData unpacks it and rejects malformed data, kinds out of range and data from any other
 * process, because the source pointer only has meaning inside this process. ObjectDragStarter
 * watches presses on objects and starts a drag once the threshold is passed. SensorListDragSupport
 * does the same for list rows and also takes drops on the list. PlacedObjectDropFilter lets
 * objects accept drops and reposts them onto their canvas. Every accepted drop ends in
 * DropHandler::handleDrop, with a canvas and a point.
 */
#include "gui/workspace/workspace_drag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace ha {

namespace {

const QString kMime = QStringLiteral("application/x-ha-workspace-object");

// The canvas a placed object sits on, if any.
DropCanvas* canvasOf(QWidget* object)
{
    return object ? qobject_cast<DropCanvas*>(object->parentWidget()) : nullptr;
}

} // namespace

QMimeData* makeDragData(const DragPayload& payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The field order and types must match the reads in readDragData exactly; the source object
    // travels as a pointer-sized integer.
    out << int(payload.kind) << payload.name << payload.grab << quintptr(payload.source)
        << qint64(QCoreApplication::applicationPid());
    auto* data = new QMimeData;
    data->setData(kMime, bytes);
    data->setText(payload.name);
    return data;
}

std::optional<DragPayload> readDragData(const QMimeData* data)
{
    if (!data || !data->hasFormat(kMime))
        return std::nullopt;
    QDataStream in(data->data(kMime));
    int kind = 0;
    DragPayload p;
    quintptr source = 0;
    qint64 pid = 0;
    in >> kind >> p.name >> p.grab >> source >> pid;
    // The stream status catches truncated or foreign data. The kind must lie between 0 and
    // SensorRow, and the pid must be this process's own.
    if (in.status() != QDataStream::Ok || kind < 0 || kind > int(DragKind::SensorRow)
        || pid != QCoreApplication::applicationPid())
        return std::nullopt;
    p.kind = DragKind(kind);
    // The integer is turned back into the object pointer that makeDragData stored, which is why
    // payloads from other processes were refused above.
    p.source = reinterpret_cast<QObject*>(source);
    return p;
}

// ---------------------------------------------------------------- canvas

DropCanvas::DropCanvas(DropSite site, DropHandler& handler, QWidget* parent)
    : QWidget(parent), site_(site), handler_(handler)
{
    setAcceptDrops(true);
}

void DropCanvas::setPicture(const QImage& picture)
{
    picture_ = picture;
    fitContents(area_);
    update();
}

void DropCanvas::fitContents(QSize area)
{
    area_ = area;
    QSize size = area;
    // The picture is drawn at (1,1), so its size plus one pixel covers it. A child at x 10 with
    // width 75 has right() 84, so it needs a width of 86.
    if (!picture_.isNull())
        size = size.expandedTo(picture_.size() + QSize(1, 1));
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            size = size.expandedTo(QSize(child->geometry().right() + 2, child->geometry().bottom() + 2));
    // A minimum size rather than a fixed one lets a surrounding scroll area show scroll bars once
    // the contents exceed the viewport.
    setMinimumSize(size);
}

QPoint DropCanvas::scrollPosition() const
{
    // Walks up the parents to the first QScrollArea; (0,0) when there is none.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
    return {};
}

void DropCanvas::dropAt(const DragPayload& payload, QPoint at)
{
    handler_.handleDrop(*this, payload, at);
}

void DropCanvas::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(1, 1), picture_);
}

void DropCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the enter event checks dropAccepted for this site; Qt sends move and drop events only
    // after an enter has been accepted, so dragMoveEvent checks just the payload.
    if (readDragData(event->mimeData()) && dropAccepted(site_, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    if (readDragData(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropCanvas::dropEvent(QDropEvent* event)
{
    const std::optional<DragPayload> payload = readDragData(event->mimeData());
    if (!payload) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    handler_.handleDrop(*this, *payload, event->position().toPoint());
}

// ---------------------------------------------------------------- relay and sensor objects

ObjectDragStarter::ObjectDragStarter(std::function<ClickSetting()> clickMode, std::function<void(const QString&)> hint,
                                     QObject* parent)
    : QObject(parent), clickMode_(std::move(clickMode)), hint_(std::move(hint))
{
    // The default drag, replaceable through the public member. exec runs a nested event loop until
    // the drag ends. Using the press point as hot spot keeps the object's picture under the cursor
    // where it was grabbed.
    runDrag = [](QWidget* source, const DragPayload& payload) {
        auto* drag = new QDrag(source);
        drag->setMimeData(makeDragData(payload));
        drag->setPixmap(source->grab());
        drag->setHotSpot(payload.grab);
        drag->exec(Qt::MoveAction);
    };
}

void ObjectDragStarter::watch(QWidget* object, DragKind kind, const QString& name)
{
    // Kind and name are stored as properties, so one filter can serve any number of objects.
    object->setProperty("ha_drag_kind", int(kind));
    object->setProperty("ha_drag_name", name);
    object->installEventFilter(this);
}

bool ObjectDragStarter::eventFilter(QObject* watched, QEvent* event)
{
    auto* object = qobject_cast<QWidget*>(watched);
    if (!object)
        return false;
    const auto kind = DragKind(object->property("ha_drag_kind").toInt());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
        // A sensor always drags. A relay drags only when relayLeftButtonDrags allows it for the
        // current click mode and Ctrl state.
        press_ = {object, e->position().toPoint(),
                  kind == DragKind::Sensor || relayLeftButtonDrags(clickMode_(), ctrl)};
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!(e->buttons() & Qt::LeftButton) || press_.object != object)
            break;
        if (!press_.drags) {
            // The hint can be shown again on every move while the button stays down.
            if (kind == DragKind::Relay
                && relayDragNeedsCtrlHint(clickMode_(), e->modifiers().testFlag(Qt::ControlModifier)))
                hint_(ctrlFirstHint());
            break;
        }
        if (!dragThresholdPassed(press_.at, e->position().toPoint(), kObjectDragThreshold))
            break;
        const QPoint grab = press_.at;
        // The press is cleared before runDrag, because its nested event loop delivers further
        // events that must not start a second drag.
        press_ = {};
        runDrag(object, {kind, object->property("ha_drag_name").toString(), grab, object});
        // Should the release that ended the drag still arrive, it is no click.
        swallowRelease_ = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Any release ends the press, whether or not it is swallowed below.
        press_ = {};
        // The release that ends a drag is no click.
        if (std::exchange(swallowRelease_, false))
            return true;
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------- sensor list

SensorListDragSupport::SensorListDragSupport(QAbstractItemView& list, std::function<QString(int row)> idOfRow,
                                             DropHandler& handler, DropCanvas& proxy, QObject* parent)
    : QObject(parent), list_(list), idOfRow_(std::move(idOfRow)), handler_(handler), proxy_(proxy)
{
    list_.viewport()->setAcceptDrops(true);
    list_.viewport()->installEventFilter(this);
}

bool SensorListDragSupport::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a left press arms a drag; the position is kept for every button.
        pressed_ = e->button() == Qt::LeftButton;
        pressAt_ = e->position().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(e->buttons() & Qt::LeftButton))
            break;
        // While the button is down the selection stays on the pressed row.
        if (!dragThresholdPassed(pressAt_, e->position().toPoint(), kSensorListDragThreshold))
            return true;
        pressed_ = false;
        const QModelIndexList selected =
            list_.selectionModel() ? list_.selectionModel()->selectedRows() : QModelIndexList();
        if (selected.isEmpty())
            return true; // a drop needs a selected row
        auto* drag = new QDrag(&list_);
        // A list drag carries the first selected row's id, with no grab point and no source
        // object.
        drag->setMimeData(makeDragData({DragKind::SensorRow, idOfRow_(selected.first().row()), {}, nullptr}));
        drag->exec(Qt::CopyAction | Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (readDragData(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const std::optional<DragPayload> payload = readDragData(e->mimeData());
        if (!payload)
            return true;
        e->acceptProposedAction();
        // The list takes no input while the drop is handled.
        list_.setEnabled(false);
        // The drop point is in list-viewport coordinates and is handed over with the proxy canvas,
        // since the list is no canvas of its own.
        handler_.handleDrop(proxy_, *payload, e->position().toPoint());
        list_.setEnabled(true);
        return true;
    }
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------- placed objects

void PlacedObjectDropFilter::watch(QWidget* object)
{
    object->setAcceptDrops(true);
    object->installEventFilter(this);
}

bool PlacedObjectDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    // All other events pass through to the object unchanged.
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return false;
    auto* object = qobject_cast<QWidget*>(watched);
    auto* e = static_cast<QDropEvent*>(event);
    const std::optional<DragPayload> payload = readDragData(e->mimeData());
    // True when the dragged object is dropped onto itself; dropAccepted decides whether that
    // counts.
    const bool itself = payload && payload->source == watched;
    DropCanvas* canvas = canvasOf(object);
    // An object whose parent is not a DropCanvas refuses every drop.
    if (!canvas || !dropAccepted(DropSite::PlacedObject, itself)) {
        e->ignore();
        return true;
    }
    e->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // A short move of the object on its own canvas, once the object is
        // out of its own event.
        const QPoint at = object->mapTo(canvas, e->position().toPoint());
        // The queued call runs after this handler has returned; the QPointer skips it if the
        // canvas has been destroyed by then.
        QPointer<DropCanvas> target(canvas);
        QMetaObject::invokeMethod(
            canvas,
            [target, p = *payload, at] {
                if (target)
                    target->dropAt(p, at);
            },
            Qt::QueuedConnection);
    }
    return true;
}

} // namespace ha
