#pragma once

#include "authoring/sensor_list_entry.h"
#include "authoring/wizard_state.h"
#include "engine/program_file.h"

#include <QByteArray>
#include <QList>

namespace ha {

// The demo's program file (resources/demo/demo.prg), built through the row
// builder from wizard states: one condition of every kind on relays 1..12 and the
// three sensors of the simulated 1-Wire net.
QByteArray demoProgramBytes();

// The demo program's rows as the file holds them, in file order.
QList<ProgramRow> demoProgramRows();
// The demo's relays 1..12 as the relay lists show them (6..8 unnamed).
QList<RelayRef> demoRelays();
// The demo's three sensors as the sensor list shows them, with readings.
SensorList demoSensorList();

} // namespace ha
