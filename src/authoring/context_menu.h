#pragma once

// The context menu of relay and sensor objects: which items it shows and
// enables, and the caption of "ON-OFF", worked out from what the main window
// knows when the menu opens.

#include "engine/relay_object.h"

#include <QString>

#include <optional>

namespace ha {

enum class ContextTarget { Relay, Sensor, Other };

struct ContextMenuInput {
    ContextTarget target = ContextTarget::Other;
    int relay = 0;                         // the relay's number
    TtipRelea function = TtipRelea::rtSwitch;
    bool hasCondition = false;             // some row 1..96 has the relay's number in cell 1
    QString cell29;                        // of the relay's own row
    QString cell53;
    bool boardThreadExists = false;        // the relay-board tick runs
    bool deviceListEmpty = true;
    std::optional<bool> outputOn;          // the matching device's answer; none when no device matched
    QString previousCaption = QStringLiteral("ON-OFF");
};

struct MenuItemState {
    bool visible = false;
    bool enabled = false;
};

struct ContextMenuState {
    QString onOffCaption;
    MenuItemState onOff, properties, remove, createCondition, deleteCondition;
    MenuItemState editThermostat, editPulse, editWeekly, editDelay, resetDelay, editDifferential, editSinglePulse,
        editAverage;
};

ContextMenuState contextMenuState(const ContextMenuInput& in);

} // namespace ha
