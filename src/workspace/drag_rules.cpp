/*
 * Pure functions decide when a workspace drag starts, which drops are taken, what a drop does and
 * where the dropped object lands. The mouse handlers only supply positions, scroll offsets, the
 * click setting and the Ctrl state. No state is kept between calls.
 */
#include "workspace/drag_rules.h"

#include <cmath>
#include <cstdlib>

namespace ha {

bool dragThresholdPassed(QPoint pressedAt, QPoint now, int threshold)
{
    // Either axis alone is enough: with threshold 5, a move of (4, 5) starts a drag and (4, 4)
    // does not.
    return std::abs(now.x() - pressedAt.x()) >= threshold || std::abs(now.y() - pressedAt.y()) >= threshold;
}

bool relayLeftButtonDrags(ClickSetting mode, bool ctrlHeld)
{
    // The two settings mirror each other: OnOffWithCtrl drags only without Ctrl, and any other
    // setting drags only with Ctrl held.
    return mode == ClickSetting::OnOffWithCtrl ? !ctrlHeld : ctrlHeld;
}

bool relayDragNeedsCtrlHint(ClickSetting mode, bool ctrlHeld)
{
    return mode == ClickSetting::DragWithCtrl && !ctrlHeld;
}

QString ctrlFirstHint()
{
    return QStringLiteral("Press CTRL key first, and then start to move relays!").toUpper();
}

bool dropAccepted(DropSite site, bool overDraggedObjectItself)
{
    return site != DropSite::PlacedObject || overDraggedObjectItself;
}

DropAction dropAction(DragKind kind, DropSite site, bool sensorObjectExists, bool rowSelected)
{
    switch (site) {
    case DropSite::Picture:
    case DropSite::PlacedObject: // the object itself: a short move on its picture
        if (kind == DragKind::SensorRow) {
            // With no selected row there is no sensor to place, so the drop does nothing.
            if (!rowSelected)
                return DropAction::None;
            return sensorObjectExists ? DropAction::ShowExistingSensor : DropAction::CreateSensor;
        }
        return DropAction::PlaceOnPicture;
    case DropSite::RelayArea:
        return kind == DragKind::Relay ? DropAction::MoveToRelayArea : DropAction::None;
    case DropSite::SensorList:
        return kind == DragKind::Sensor ? DropAction::TakeSensorOff : DropAction::None;
    }
    // Reached only for a DropSite value outside the four handled cases.
    return DropAction::None;
}

QPoint droppedObjectClientPos(QPoint dropInPicture, QPoint grabOffset, QPoint scroll)
{
    // Example: a drop at (200, 150), a grab offset of (10, 5) and a scroll of (0, 40) give (190,
    // 105).
    return dropInPicture - grabOffset - scroll;
}

QPoint newSensorClientPos(QPoint dropInPicture, QPoint scroll)
{
    return dropInPicture - scroll;
}

QPoint shownSensorClientPos(QPoint dropInPicture, QPoint scroll)
{
    // The same spot as a new object: the drop point on the picture, wherever
    // the box is scrolled.
    return dropInPicture - scroll;
}

QPoint clientToContent(QPoint client, QPoint scroll)
{
    return client + scroll;
}

QSize blinkSize(QSize size)
{
    // Under the default rounding mode a 100 × 40 object blinks at 110 × 44.
    return {static_cast<int>(std::nearbyint(size.width() * 1.1)), static_cast<int>(std::nearbyint(size.height() * 1.1))};
}

} // namespace ha
