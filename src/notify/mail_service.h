#pragma once

// SendMailWarning and the notifications page's "Test": each message is sent by
// its own TMessenger on a worker thread, so the thread that runs the automation
// tick never waits for a mail server. A notice that fails is logged as
// ": Mail error..(" + why + ")" once its exchange has ended.

#include "config/settings.h"
#include "notify/messenger.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ha {

// The port text as a number; the reason in `error` when it is none (an empty
// field included) or lies outside 1 to 65535.
std::optional<std::uint16_t> parseMailPort(const QString& text, QString* error = nullptr);

class MailService : public QObject {
    Q_OBJECT
public:
    using CurrentSettings = std::function<MailSettings()>;
    using Logger = std::function<void(const QString& entryText)>; // text after the date and time

    MailService(CurrentSettings settings, Logger log, QObject* parent = nullptr);
    // Ends sends still under way (within about a second) and waits for them.
    ~MailService() override;

    // "Activate".
    bool isActive() const;

    // One notification with the current settings (the caller checks "Activate").
    // 1 when it was handed to a worker; 0 when nothing is sent: no recipient,
    // or a port that is not a number (that one is logged).
    int SendMailWarning(const QString& subjecttext, const QString& text);

    // A message of the user's own (the statistics report) with files attached,
    // with the current settings; `done` gets the outcome. 0 when nothing is
    // sent (no recipient, or a port that is not a number).
    using Done = std::function<void(int result, const QStringList& status)>;
    int SendMailReport(const QString& subjecttext, const QString& text, const QStringList& attachFiles, Done done);

    // "Test" with the page's values (not yet saved).
    struct TestStart {
        enum class Kind { Started, NoRecipients, Invalid } kind = Kind::Started;
        QString error; // Invalid: why (shown in an error box)
    };
    using TestDone = std::function<void(int result, const QStringList& status)>;
    TestStart startTest(const MailSettings& settings, TestDone done);
    static QString testSubject() { return QStringLiteral("E-mail settings test"); }
    static QString testBody() { return QStringLiteral("Body text"); }

    // For tests and private servers: trust this CA file, use these timeouts.
    void setCaFile(const QString& path) { caFile_ = path; }
    void setTimeouts(const MailTimeouts& timeouts) { timeouts_ = timeouts; }
    void setImplicitTlsPort(std::uint16_t port) { implicitTlsPort_ = port; }

    int sendsUnderWay() const { return underWay_.load(); }

signals:
    // A notification's exchange ended (on the thread that owns the service).
    void warningFinished(int result, const QStringList& status);

private:
    struct Job;
    void run(std::shared_ptr<Job> job);

    CurrentSettings settings_;
    Logger log_;
    QString caFile_;
    MailTimeouts timeouts_;
    std::uint16_t implicitTlsPort_ = TMessenger::kImplicitTlsPort;
    std::atomic<bool> cancel_{false};
    std::atomic<int> underWay_{0};
    QThreadPool pool_;
};

} // namespace ha
