#pragma once

// The engine's side of the relay boards: detection with its log lines, mails
// and notices, the start-up failure path, and the reaction to USB arrivals and
// removals. A busy guard keeps a Stop, an unplug or a second Start from
// replacing the device list while detection or start-up works on it; events
// that arrive meanwhile are handled when the work ends.

#include "boards/board_detection.h"
#include "boards/usb_device_change.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>

namespace ha {

class AutomationEngine;
struct OpenResult;

// Mails a hardware notification (notify/mail_service.h sends it on a worker thread).
struct MailNotifier {
    std::function<bool()> isActive;                                          // "Activate"
    std::function<void(const QString& subject, const QString& body)> SendMailWarning;
};

class BoardControl : public QObject {
    Q_OBJECT
public:
    explicit BoardControl(AutomationEngine& engine);

    void setMailNotifier(MailNotifier notifier) { mail_ = std::move(notifier); }
    const MailNotifier& mailNotifier() const { return mail_; }
    // Sends when a notifier is set and active; the subject gets the date and time.
    void mailHardware(const QString& subjectSuffix, const QString& body);

    // DetektujPloce with everything the caller of the bare detection does.
    // False when refused, before anything is touched: the automation runs or
    // boards are open.
    bool DetektujPloce();
    const DetectionReport& lastDetection() const { return last_; }
    bool errorLabelVisible() const { return errorLabel_; } // "errorlabel"

    // The start failed with a status (FT_OpenEx, FT_SetBitMode, first write):
    // the same report as a lost board, after the automation has stopped.
    void reportOpenFailure(const OpenResult& result);

    // A USB device came or went (from udev or the simulated boards).
    void USBDeviceChange(quint16 vid, quint16 pid, const QString& serial, bool inserted);

    // Board work in progress: Start is refused, hot-plug events wait.
    bool busy() const { return busy_ > 0; }
    class BusyGuard {
    public:
        explicit BusyGuard(BoardControl& control) : control_(control) { ++control_.busy_; }
        ~BusyGuard() { control_.release(); }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        BoardControl& control_;
    };
    void hold() { ++busy_; }   // for work that spans timer steps
    void release();
    // A Stop asked for while busy: it runs when the work ends.
    void deferStop();

signals:
    void balloonRequested(const ha::BalloonNotice& notice);
    void showDevicesManager();
    void errorLabelChanged(bool visible);
    void detectionFinished();

private:
    struct PendingChange {
        quint16 vid = 0;
        quint16 pid = 0;
        QString serial;
        bool inserted = false;
        bool stop = false; // a deferred Stop rather than a device change
    };
    void handleChange(const PendingChange& change);

    AutomationEngine& engine_;
    MailNotifier mail_;
    DetectionReport last_;
    bool errorLabel_ = false;
    int busy_ = 0;
    bool flushing_ = false;
    QSet<QString> loggedFileProblems_;
    std::deque<PendingChange> pending_;
};

} // namespace ha
