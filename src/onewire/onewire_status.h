#pragma once

// The labels of the "1 wire status" window, refreshed every 200 ms while shown.

#include "onewire/sensor_thread.h"

#include <QString>

#include <optional>

namespace ha {

struct OneWireStatusLabels {
    enum class Light { Face, Red, Green };
    Light light = Light::Face;
    QString status;
    QString speed;
    QString adapter;
    QString reading;
    QString crc;
    QString time;
    QString resolution;
    // What the adapter wants the user to know (a USB-serial latency timer it
    // could not lower); empty for nothing, shown below the other labels.
    QString note;
};

// `thread` is null when no acquisition thread exists; `adapterNote` is the
// net's adapterNote().
OneWireStatusLabels buildOneWireStatus(const TSensorThread* thread, const QString& adapterText,
                                       const QString& adapterNote = {});
OneWireStatusLabels buildOneWireStatus(const std::optional<SensorThreadStatus>& status, const QString& adapterText,
                                       const QString& adapterNote = {});

// "Wait for sensor response" bounds (milliseconds).
inline constexpr int kMinDelaytimeMs = 600;
inline constexpr int kMaxDelaytimeMs = 5000;
inline constexpr int kDefaultDelaytimeMs = 750;

} // namespace ha
