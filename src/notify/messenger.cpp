#include "notify/messenger.h"

#include "config/date_time_text.h"
#include "notify/mail_message.h"
#include "notify/recipients.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace ha {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// A host name or address literal, nothing that could change the URL.
bool acceptableHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':' || c == u'[' || c == u']'))
            return false;
    }
    return true;
}

} // namespace

// The state of one curl exchange, reached from curl's callbacks.
struct MessengerSession {
    TMessenger& messenger;
    QByteArray payload;
    qsizetype sent = 0;
    bool inRecipient = false; // the last command was RCPT TO
    QByteArray pendingIn;

    static size_t read(char* buffer, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<MessengerSession*>(user);
        const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), s->payload.size() - s->sent);
        std::memcpy(buffer, s->payload.constData() + s->sent, static_cast<size_t>(n));
        s->sent += n;
        return static_cast<size_t>(n);
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* s = static_cast<MessengerSession*>(user);
        return s->messenger.cancel_ && s->messenger.cancel_->load() ? 1 : 0;
    }

    // The exchange as curl sees it. Outgoing commands are never recorded (they
    // carry the login); only whether one was a recipient.
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* s = static_cast<MessengerSession*>(user);
        const QByteArray bytes(data, static_cast<qsizetype>(size));
        switch (type) {
        case CURLINFO_TEXT: s->text(QString::fromUtf8(bytes).trimmed()); break;
        case CURLINFO_HEADER_OUT:
            s->inRecipient = bytes.left(8).compare("RCPT TO:", Qt::CaseInsensitive) == 0;
            break;
        case CURLINFO_HEADER_IN: s->reply(bytes); break;
        default: break;
        }
        return 0;
    }

    void text(const QString& line)
    {
        if (line.startsWith(QLatin1String("Connected to"))) {
            if (!messenger.AlarmLogText.isEmpty())
                messenger.addLine(messenger.AlarmLogText);
            messenger.addStatus(QStringLiteral("Connected."));
        } else if (line.startsWith(QLatin1String("SSL connection using"))) {
            messenger.addStatus(QStringLiteral("TLS negotiated: ") + line.mid(21));
        }
    }

    void reply(const QByteArray& bytes)
    {
        pendingIn += bytes;
        qsizetype end;
        while ((end = pendingIn.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pendingIn.left(end)).trimmed();
            pendingIn.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            messenger.addStatus(line);
            // The last line of a reply ("250 ..." rather than "250-...").
            const bool final = line.size() < 4 || line[3] != u'-';
            if (final && inRecipient && (line.startsWith(u'4') || line.startsWith(u'5')))
                messenger.addLine(QStringLiteral("FAILED: ") + DateTimeToStr(QDateTime::currentDateTime()));
            if (final)
                inRecipient = false;
        }
    }
};

TMessenger::TMessenger(bool Auth, QString SmtpHost, QString User, QString Pass, QString FromMail, std::uint16_t Port)
    : From(std::move(FromMail)), host_(std::move(SmtpHost).trimmed()), user_(std::move(User)), pass_(std::move(Pass)),
      port_(Port), auth_(Auth)
{
    initCurlOnce();
    setImplicitTlsPort(kImplicitTlsPort);
}

void TMessenger::setImplicitTlsPort(std::uint16_t port)
{
    Ftls = port_ == port ? Tls::Implicit : auth_ ? Tls::Explicit : Tls::None;
}

TMessenger::~TMessenger() = default;

void TMessenger::addLine(const QString& line)
{
    if (FMessageList)
        FMessageList->append(scrub(line));
}

void TMessenger::addStatus(const QString& text)
{
    addLine(text + QStringLiteral("  ") + DateTimeToStr(QDateTime::currentDateTime()));
}

QString TMessenger::scrub(QString line) const
{
    if (pass_.isEmpty())
        return line;
    const QByteArray user = user_.toUtf8();
    const QByteArray pass = pass_.toUtf8();
    const QByteArray secrets[] = {
        pass,
        pass.toBase64(),
        (QByteArray(1, '\0') + user + QByteArray(1, '\0') + pass).toBase64(),
        (user + QByteArray(1, '\0') + user + QByteArray(1, '\0') + pass).toBase64(),
    };
    for (const QByteArray& secret : secrets)
        line.replace(QString::fromUtf8(secret), QStringLiteral("****"));
    return line;
}

int TMessenger::SendEmail(const QStringList& sendTo, const QString& subject, const QString& body,
                          const QStringList& attachFiles)
{
    lastError_.clear();
    const auto fail = [this](const QString& why) {
        lastError_ = why;
        addLine(QStringLiteral("EMAIL_ERR: ") + why);
        FErrorDetected = true;
        return 0;
    };
    if (!acceptableHost(host_))
        return fail(QStringLiteral("\"%1\" is not a valid SMTP server name").arg(host_));

    MailMessage message;
    message.from = From;
    message.to = sendTo;
    message.subject = subject;
    message.htmlBody = body;
    const QString hostName = QSysInfo::machineHostName();
    if (!hostName.isEmpty() && acceptableHost(hostName))
        message.messageIdDomain = hostName;
    for (const QString& path : attachFiles) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            message.attachments.append({QFileInfo(path).fileName(), f.readAll()});
    }

    std::unique_ptr<curl_slist, SlistDeleter> recipients;
    for (const QString& r : sendTo) {
        const QString address = envelopeAddress(r);
        if (address.isEmpty())
            return fail(QStringLiteral("\"%1\" is not a valid address").arg(r.trimmed()));
        curl_slist* next = curl_slist_append(recipients.get(), ("<" + address.toUtf8() + ">").constData());
        if (!next)
            return fail(QStringLiteral("Out of memory"));
        recipients.release();
        recipients.reset(next);
    }
    if (!recipients)
        return fail(QStringLiteral("No recipient"));
    const QString sender = From.trimmed().isEmpty() ? QString() : envelopeAddress(From);
    if (!From.trimmed().isEmpty() && sender.isEmpty())
        return fail(QStringLiteral("\"%1\" is not a valid sender address").arg(From.trimmed()));

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("The mail library could not start"));
    MessengerSession session{*this, buildMailMessage(message), 0, false, {}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();

    const QByteArray scheme = Ftls == Tls::Implicit ? "smtps://" : "smtp://";
    const QByteArray host = host_.contains(u':') && !host_.startsWith(u'[') ? "[" + host_.toUtf8() + "]" : host_.toUtf8();
    const QByteArray url = scheme + host + ":" + QByteArray::number(port_);
    const QByteArray from = "<" + sender.toUtf8() + ">";
    const QByteArray user = user_.toUtf8();
    const QByteArray pass = pass_.toUtf8();
    const QByteArray caFile = caFile_.toLocal8Bit();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    // Deliver to the recipients the server takes; the refused ones are listed.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &MessengerSession::read);
    curl_easy_setopt(c, CURLOPT_READDATA, &session);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(session.payload.size()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &MessengerSession::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &session);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &MessengerSession::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.stallSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeouts_.totalSeconds));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(Ftls == Tls::Explicit ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (Ftls != Tls::None && !user.isEmpty()) {
        // The login travels only inside TLS.
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }

    addStatus(QStringLiteral("Connecting to %1:%2.").arg(host_).arg(port_));
    const CURLcode result = curl_easy_perform(c);
    // Replies still buffered (a last line without its line break).
    if (!session.pendingIn.isEmpty())
        session.reply("\n");
    addStatus(QStringLiteral("Disconnected."));
    if (result == CURLE_USE_SSL_FAILED) {
        lastError_ = tlsNotAvailableText();
        addLine(tlsNotAvailableText());
        FErrorDetected = true;
        return 0;
    }
    if (result != CURLE_OK) {
        QString why = QString::fromUtf8(curl_easy_strerror(result));
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (!detail.isEmpty() && detail != why)
            why += QStringLiteral(": ") + detail;
        return fail(scrub(why));
    }
    return 1;
}

} // namespace ha
