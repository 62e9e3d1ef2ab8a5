#pragma once

// SIGTERM and SIGINT as a Qt signal on the main thread, so that a service
// stop or Ctrl+C runs the program's normal closing order. The handler only
// writes the signal's number into a socket pair (async-signal-safe); a socket
// notifier reads it in the event loop. The handler is one-shot: a second
// signal while closing takes its default action.

#include <QObject>

class QSocketNotifier;

namespace ha {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;  // the previous handlers come back

    bool installed() const { return installed_; }

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace ha
