#pragma once

// TMessenger: sends one message over SMTP and records what happened as status
// lines. Sending blocks the calling thread until the exchange ends or a
// timeout hits, so it runs on a worker thread (mail_service.h), never on the
// thread of the automation tick.
//
// Security of the exchange: with "Authentication required" the session is
// upgraded by STARTTLS and fails when the server does not offer it; port 465
// speaks TLS from the first byte. TLS is 1.2 or newer, and the server's
// certificate and host name are verified. The login is sent only inside TLS:
// without TLS no AUTH is sent at all. Status lines never carry the password
// or an encoded login.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace ha {

struct MailTimeouts {
    int connectMs = 15000;   // TCP connect (and TLS handshake start)
    int stallSeconds = 30;   // a server that sends nothing for this long is given up
    int totalSeconds = 120;  // the whole exchange
};

class TMessenger {
public:
    enum class Tls { None, Explicit, Implicit };

    // `Auth` on: explicit TLS (STARTTLS) and the login; port 465: implicit TLS.
    TMessenger(bool Auth, QString SmtpHost, QString User, QString Pass, QString FromMail, std::uint16_t Port);
    ~TMessenger();
    TMessenger(const TMessenger&) = delete;
    TMessenger& operator=(const TMessenger&) = delete;

    // MessageList: status lines are appended here (owned by the caller).
    void setMessageList(QStringList* list) { FMessageList = list; }
    QString From;
    QString AlarmLogText; // added to the status list when the connection is made
    bool ErrorDetected() const { return FErrorDetected; }
    Tls tls() const { return Ftls; }

    // Certificates to trust instead of the system's (a private CA).
    void setCaFile(const QString& path) { caFile_ = path; }
    void setTimeouts(const MailTimeouts& timeouts) { timeouts_ = timeouts; }
    // The port that speaks TLS from the first byte (465; tests use a free one).
    void setImplicitTlsPort(std::uint16_t port);
    static constexpr std::uint16_t kImplicitTlsPort = 465;
    // Set from another thread to end a send early (the program is closing).
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // 1 when the server accepted the message, 0 otherwise (see the status list).
    // Missing attachment files are skipped.
    int SendEmail(const QStringList& sendTo, const QString& subject, const QString& body,
                  const QStringList& attachFiles = {});
    // Why the last send failed, without the "EMAIL_ERR: " prefix; empty after a success.
    QString lastError() const { return lastError_; }

    // Status line texts.
    static QString tlsNotAvailableText() { return QStringLiteral("SMTP TLS Not Available: not continuing"); }

private:
    friend struct MessengerSession;
    void addStatus(const QString& text); // text + "  " + date and time
    void addLine(const QString& line);   // scrubbed of secrets
    QString scrub(QString line) const;

    QString host_;
    QString user_;
    QString pass_;
    std::uint16_t port_;
    bool auth_;
    Tls Ftls;
    QStringList* FMessageList = nullptr;
    bool FErrorDetected = false;
    QString lastError_;
    QString caFile_;
    MailTimeouts timeouts_;
    const std::atomic<bool>* cancel_ = nullptr;
};

} // namespace ha
