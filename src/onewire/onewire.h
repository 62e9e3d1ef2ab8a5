#pragma once

// Public entry of the 1-Wire subsystem.
//
//   SensorAcquisition   start/stop the acquisition thread on a TmexBackend
//   TSensorThread       the thread; status() and passSnapshot() for the main thread
//   SensorReadingEvent  the sensor message, posted per device with the reading
//   SensorReadingHandler, SensorListModel   the sensor list and what readings do
//   SensorErrorMonitor  the error panel; buildOneWireStatus the status window

#include "onewire/onewire_status.h"
#include "onewire/sensor_acquisition.h"
#include "onewire/sensor_error_monitor.h"
#include "onewire/sensor_handler_host.h"
#include "onewire/sensor_json.h"
#include "onewire/sensor_list_model.h"
#include "onewire/sensor_reading.h"
#include "onewire/sensor_reading_handler.h"
#include "onewire/sensor_thread.h"
#include "onewire/temperature.h"
