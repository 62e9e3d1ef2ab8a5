#pragma once

// Drag and drop on the workspace as plain rules, so they can be checked
// without a mouse: when a drag starts, what a drop is allowed on, what a drop
// does, and where the dropped object lands.
//
// Coordinates: a scroll box shows its content shifted by its scroll position
// (h, v). "Client" positions are relative to the visible corner, as the box's
// children are placed; "content" positions are relative to the unscrolled
// picture, as the layout file keeps them (it is saved with every box scrolled
// back to 0, 0).

#include "engine/automation_engine.h"

#include <QPoint>
#include <QSize>

namespace ha {

// A drag starts once the pointer has moved this far with the left button down.
inline constexpr int kObjectDragThreshold = 5;       // relay and sensor objects
inline constexpr int kSensorListDragThreshold = 100; // a row of the sensor list

// Moved at least `threshold` pixels across or down since the press.
bool dragThresholdPassed(QPoint pressedAt, QPoint now, int threshold);

// Whether the left button drags a relay object (else a click may switch it):
// "ON-OFF relays(on click)" drags without Ctrl, "Drag relays(On-OFF on click
// with no CTRL key)" drags with Ctrl.
bool relayLeftButtonDrags(ClickSetting mode, bool ctrlHeld);
// Moving with the button down in the second mode without Ctrl shows the hint.
bool relayDragNeedsCtrlHint(ClickSetting mode, bool ctrlHeld);
QString ctrlFirstHint(); // status panel 3, in capitals

enum class DragKind { Relay, Sensor, SensorRow };
enum class DropSite { Picture, RelayArea, SensorList, PlacedObject };

// Over a placed relay or sensor object only the dragged object itself takes
// the drop; a picture, the relay area and the sensor list take any.
bool dropAccepted(DropSite site, bool overDraggedObjectItself);

enum class DropAction {
    None,
    PlaceOnPicture,      // a relay or sensor object moves onto the picture
    ShowExistingSensor,  // the row's sensor object: put on this tab if hidden, then shown and blinked
    CreateSensor,        // a new sensor object for the row
    MoveToRelayArea,     // a relay back to its grid position
    TakeSensorOff,       // a sensor object hidden and taken off its picture
};

// What a drop does. `sensorObjectExists`: a sensor object exists for the
// dragged row; `rowSelected`: the sensor list has a selected row.
DropAction dropAction(DragKind kind, DropSite site, bool sensorObjectExists, bool rowSelected = true);

// Where a dragged relay or sensor object lands, in client coordinates:
// (X - FStartX - h, Y - FStarty - v), with (X, Y) the drop point in the
// picture and (FStartX, FStarty) where the pointer held the object.
QPoint droppedObjectClientPos(QPoint dropInPicture, QPoint grabOffset, QPoint scroll);
// A new sensor object: (X - h, Y - v).
QPoint newSensorClientPos(QPoint dropInPicture, QPoint scroll);
// A hidden sensor object shown again lands at the drop point itself.
QPoint shownSensorClientPos(QPoint dropInPicture, QPoint scroll);
QPoint clientToContent(QPoint client, QPoint scroll);

// The blink of a sensor object that is found again: 110 % of its size,
// rounded half to even.
QSize blinkSize(QSize size);
inline constexpr int kSensorBlinkFontPt = 16;
inline constexpr int kSensorFontPt = 12;
inline const QSize kSensorObjectSize{85, 55};

} // namespace ha
