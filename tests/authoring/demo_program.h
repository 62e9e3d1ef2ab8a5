#pragma once

#include <QByteArray>

namespace ha {

// The demo's program file (resources/demo/demo.prg), built through the row
// builder from wizard states: one condition of every kind on relays 1..12 and the
// three sensors of the simulated 1-Wire net.
QByteArray demoProgramBytes();

} // namespace ha
