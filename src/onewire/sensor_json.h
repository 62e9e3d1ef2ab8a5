#pragma once

#include "onewire/sensor_list_model.h"

#include <QString>

#include <vector>

namespace ha {

// The "Sensors only" web answer: {"sensor":[["ID","Name","21.5&degC"],...]} with
// no blanks, every degree sign written "&deg". Names are JSON-escaped; ordinary
// names come out byte for byte as written. No rows give {"sensor":[]}.
QString buildSensorJson(const std::vector<SensorSnapshotEntry>& rows);

// Replaces every degree sign by "&deg" (no semicolon), as the web page expects.
QString degreeSignsToEntity(const QString& text);

} // namespace ha
