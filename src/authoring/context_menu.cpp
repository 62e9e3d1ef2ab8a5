/*
 * Works out the context menu for one opening from a snapshot of inputs, with no stored state.
 * Every target gets Properties. A sensor adds Remove. A relay also gets a new ON-OFF caption, the
 * condition items and the editor items, chosen from its function, cells 29 and 53, and whether a
 * condition row exists. An Other target keeps the previous caption and shows only Properties.
 */
#include "authoring/context_menu.h"

namespace ha {

namespace {

MenuItemState item(bool visible, bool enabled)
{
    // A hidden item is never enabled, so enabled always implies visible.
    return {visible, visible && enabled};
}

} // namespace

ContextMenuState contextMenuState(const ContextMenuInput& in)
{
    ContextMenuState s;
    s.onOffCaption = in.previousCaption;
    s.properties = item(true, true);
    if (in.target == ContextTarget::Sensor) {
        s.remove = item(true, true);
        return s;
    }
    if (in.target != ContextTarget::Relay)
        return s;

    const QString n = QString::number(in.relay);
    // The caption changes only while the board tick runs and the device list has entries. With no
    // matched device (outputOn empty) it becomes "ON-OFF". Otherwise it names the toggle: an
    // output that is on gives "OFF Relay3" for relay 3.
    if (in.boardThreadExists && !in.deviceListEmpty)
        s.onOffCaption = !in.outputOn ? QStringLiteral("ON-OFF")
            : *in.outputOn            ? QStringLiteral("OFF Relay") + n
                                      : QStringLiteral("ON Relay") + n;

    const bool singlePulse = in.cell53 == QLatin1String("3");
    const bool thermostat = in.function == TtipRelea::rtThermostat;
    const bool timer = in.function == TtipRelea::rtTimer;
    // While a condition exists, ON-OFF stays enabled only for a single-pulse relay (cell 53 "3").
    s.onOff = item(true, !in.hasCondition || singlePulse);
    s.createCondition = item(true, !in.hasCondition);
    s.deleteCondition = item(true, in.hasCondition);
    // Cell 29 picks the thermostat editor: "0" normal, "1" differential, "2" average.
    s.editThermostat = item(thermostat && in.cell29 == QLatin1String("0"), true);
    s.editDifferential = item(thermostat && in.cell29 == QLatin1String("1"), true);
    s.editAverage = item(thermostat && in.cell29 == QLatin1String("2"), true);
    // Pulse and weekly editors show for those timer kinds but are enabled only once a condition
    // row exists.
    s.editPulse = item(timer && in.cell53 == QLatin1String("0"), in.hasCondition);
    s.editWeekly = item(timer && in.cell53 == QLatin1String("1"), in.hasCondition);
    s.editDelay = item(timer && in.cell53 == QLatin1String("2"), true);
    s.resetDelay = item(timer && in.cell53 == QLatin1String("2"), true);
    s.editSinglePulse = item(timer && singlePulse, true);
    return s;
}

} // namespace ha
