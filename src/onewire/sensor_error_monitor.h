#pragma once

// The 1-Wire error panel: the 500 ms check of the thread's error flag, the panel's
// lines, the single report (mail, log, web texts) per error occurrence and the
// restart by click.

#include "onewire/sensor_acquisition.h"
#include "onewire/sensor_handler_host.h"

#include <QString>

#include <vector>

namespace ha {

struct ErrorPanelLine {
    int x = 0;
    int y = 0;
    QString text;
    bool red = false;  // the message line
};

class SensorErrorMonitor {
public:
    explicit SensorErrorMonitor(SensorHandlerHost& host) : host_(host) {}

    // `FSensorError` := the thread reports a session error. The failure is
    // reported once, when it first appears; repainting the panel reports nothing.
    bool check(const TSensorThread* thread);
    bool sensorError() const { return error_; }  // `FSensorError`
    // The adapter line for adapters the port types do not name (the kernel's masters).
    void setAdapterText(QString text) { adapterText_ = std::move(text); }

    // Lines of the panel drawn over the list while the error is set (Arial 8 point).
    std::vector<ErrorPanelLine> panelLines() const;

    // A click on the panel: clears the error, starts a new acquisition thread and
    // resets its pass count. The caller re-enables its error check 500 ms later.
    TSensorThread& restart(SensorAcquisition& acquisition, const SensorAcquisitionSettings& settings,
                           QObject* receiver);
    // The panel goes without a new thread (the automation is stopped).
    void clear() { error_ = false; }

private:
    void report();

    SensorHandlerHost& host_;
    bool error_ = false;
    QString message_;
    std::int16_t portType_ = 0;
    std::int16_t portNum_ = 0;
    QString adapterText_;
};

} // namespace ha
