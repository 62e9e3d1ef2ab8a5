#include "notify/mail_service.h"

#include "notify/error_log.h"
#include "notify/recipients.h"


namespace ha {

std::optional<std::uint16_t> parseMailPort(const QString& text, QString* error)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return std::nullopt;
    }
    if (port < 1 || port > 65535) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid port number").arg(text);
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

struct MailService::Job {
    MailSettings settings;
    std::uint16_t port = 0;
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachFiles;
    bool isWarning = true; // a notification (logged when it fails), not the "Test"
    std::function<void(int, const QStringList&)> done; // on the service's thread
};

MailService::MailService(CurrentSettings settings, Logger log, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), log_(std::move(log))
{
    pool_.setMaxThreadCount(4);
    pool_.setExpiryTimeout(5000);
}

MailService::~MailService()
{
    cancel_ = true;
    pool_.waitForDone();
}

bool MailService::isActive() const
{
    return settings_().activate;
}

int MailService::SendMailWarning(const QString& subjecttext, const QString& text)
{
    const MailSettings settings = settings_();
    QString error;
    const std::optional<std::uint16_t> port = parseMailPort(settings.port, &error);
    if (!port) {
        if (log_)
            log_(log_entries::mailError(error));
        return 0;
    }
    const QStringList recipients = splitRecipients(settings.sendTo);
    if (recipients.isEmpty())
        return 0;
    auto job = std::make_shared<Job>();
    job->settings = settings;
    job->port = *port;
    job->recipients = recipients;
    job->subject = subjecttext;
    job->body = text;
    job->done = [this](int result, const QStringList& status) { emit warningFinished(result, status); };
    run(job);
    return 1;
}

int MailService::SendMailReport(const QString& subjecttext, const QString& text, const QStringList& attachFiles,
                                Done done)
{
    const MailSettings settings = settings_();
    const std::optional<std::uint16_t> port = parseMailPort(settings.port);
    const QStringList recipients = splitRecipients(settings.sendTo);
    if (!port || recipients.isEmpty())
        return 0;
    auto job = std::make_shared<Job>();
    job->settings = settings;
    job->port = *port;
    job->recipients = recipients;
    job->isWarning = false; // the user sees the outcome
    job->subject = subjecttext;
    job->body = text;
    job->attachFiles = attachFiles;
    job->done = std::move(done);
    run(job);
    return 1;
}

MailService::TestStart MailService::startTest(const MailSettings& settings, TestDone done)
{
    QString error;
    const std::optional<std::uint16_t> port = parseMailPort(settings.port, &error);
    if (!port)
        return {TestStart::Kind::Invalid, error};
    const QStringList recipients = splitRecipients(settings.sendTo);
    if (recipients.isEmpty())
        return {TestStart::Kind::NoRecipients, {}};
    auto job = std::make_shared<Job>();
    job->settings = settings;
    job->port = *port;
    job->recipients = recipients;
    job->isWarning = false;
    job->subject = testSubject();
    job->body = testBody();
    job->done = std::move(done);
    run(job);
    return {};
}

void MailService::run(std::shared_ptr<Job> job)
{
    ++underWay_;
    const QString caFile = caFile_;
    const MailTimeouts timeouts = timeouts_;
    const std::uint16_t implicitTlsPort = implicitTlsPort_;
    pool_.start([this, job, caFile, timeouts, implicitTlsPort] {
        QStringList status;
        const MailSettings& s = job->settings;
        TMessenger messenger(s.auth, s.smtp, s.username, s.password, s.from, job->port);
        messenger.setMessageList(&status);
        messenger.setCaFile(caFile);
        messenger.setTimeouts(timeouts);
        messenger.setImplicitTlsPort(implicitTlsPort);
        messenger.setCancelFlag(&cancel_);
        const int result = messenger.SendEmail(job->recipients, job->subject, job->body, job->attachFiles);
        const QString why = messenger.lastError();
        // Back on the service's thread: the log and the caller are touched there only.
        QMetaObject::invokeMethod(
            this,
            [this, job, result, status, why] {
                --underWay_;
                if (result == 0 && job->isWarning && log_ && !cancel_)
                    log_(log_entries::mailError(why));
                if (job->done)
                    job->done(result, status);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ha
