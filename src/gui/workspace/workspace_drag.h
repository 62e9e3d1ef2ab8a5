#pragma once

// Drag and drop between the relay area, the sensor list and the tabs'
// pictures: what a drag carries, the starters that begin a drag once the
// pointer has moved far enough (and, for relays, only in the click mode that
// lets the left button drag), and the canvases that take a drop.

#include "workspace/drag_rules.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QAbstractItemView;

namespace ha {

struct DragPayload {
    DragKind kind = DragKind::Relay;
    QString name;   // the relay's component name, or the sensor's identifier
    QPoint grab;    // where the pointer holds the object (FStartX, FStarty)
    QObject* source = nullptr; // the dragged object; only valid inside this program
};

QMimeData* makeDragData(const DragPayload& payload);
std::optional<DragPayload> readDragData(const QMimeData* data);

class DropCanvas;

// Where drops end up: the workspace decides what they do.
class DropHandler {
public:
    virtual ~DropHandler() = default;
    virtual void handleDrop(DropCanvas& canvas, const DragPayload& payload, QPoint at) = 0;
};

// A tab's picture (drawn at 1, 1 and sized to it), or the relay area. Both
// hold their placed objects as children, in unscrolled coordinates.
class DropCanvas : public QWidget {
    Q_OBJECT
public:
    DropCanvas(DropSite site, DropHandler& handler, QWidget* parent = nullptr);

    DropSite site() const { return site_; }
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // At least the picture (or `area`), and room for every visible child.
    void fitContents(QSize area = {});
    // The scroll position of the scroll box around it.
    QPoint scrollPosition() const;
    void dropAt(const DragPayload& payload, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DropSite site_;
    DropHandler& handler_;
    QImage picture_;
    QSize area_;
};

// Begins drags of relay and sensor objects (threshold 5 px). A relay drags
// only as the click mode says; in "Drag relays" mode moving without Ctrl
// shows the hint in status panel 3 instead.
class ObjectDragStarter : public QObject {
    Q_OBJECT
public:
    ObjectDragStarter(std::function<ClickSetting()> clickMode, std::function<void(const QString&)> hint,
                      QObject* parent = nullptr);

    // `kind` Relay or Sensor; `name` is what the payload carries.
    void watch(QWidget* object, DragKind kind, const QString& name);
    // Runs the drag (QDrag::exec, which blocks until the drop); tests record it instead.
    std::function<void(QWidget* source, const DragPayload& payload)> runDrag;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press {
        QWidget* object = nullptr;
        QPoint at;
        bool drags = false;
    };
    std::function<ClickSetting()> clickMode_;
    std::function<void(const QString&)> hint_;
    Press press_;
    bool swallowRelease_ = false;
};

// The sensor list as drag source (a selected row, after 100 px) and drop
// target (a sensor object dropped there is taken off its picture).
class SensorListDragSupport : public QObject {
    Q_OBJECT
public:
    SensorListDragSupport(QAbstractItemView& list, std::function<QString(int row)> idOfRow, DropHandler& handler,
                          DropCanvas& proxy, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& list_;
    std::function<QString(int)> idOfRow_;
    DropHandler& handler_;
    DropCanvas& proxy_;
    QPoint pressAt_;
    bool pressed_ = false;
};

// A placed object takes a drop only of itself: it goes to the canvas under it,
// as a short move.
class PlacedObjectDropFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void watch(QWidget* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ha
