#pragma once

// A real SMTP server for the mail tests: smtp_test_server.py (aiosmtpd) on
// 127.0.0.1 and a free port, and a test CA with a server certificate made by
// openssl. Tests that use them fail when python3-aiosmtpd or openssl is missing.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_SMTP_SERVER_SCRIPT
#error HA_SMTP_SERVER_SCRIPT must name smtp_test_server.py
#endif

namespace ha::testing {

// A CA and a certificate for "localhost" signed by it.
class TestCertificates {
public:
    bool make(QString* error)
    {
        const QString d = dir_.path();
        const QString ext = d + QStringLiteral("/server.ext");
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write ") + ext);
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n");
        f.close();
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        return run({QStringLiteral("req"), QStringLiteral("-x509")}, ec,
                   {QStringLiteral("-keyout"), caKey(), QStringLiteral("-out"), caFile(), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Home automation test CA")},
                   error)
            && run({QStringLiteral("req")}, ec,
                   {QStringLiteral("-keyout"), keyFile(), QStringLiteral("-out"), d + QStringLiteral("/server.csr"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                   error)
            && run({QStringLiteral("x509"), QStringLiteral("-req")}, {},
                   {QStringLiteral("-in"), d + QStringLiteral("/server.csr"), QStringLiteral("-CA"), caFile(),
                    QStringLiteral("-CAkey"), caKey(), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                    certFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext},
                   error);
    }
    QString caFile() const { return dir_.path() + QStringLiteral("/ca.crt"); }
    QString certFile() const { return dir_.path() + QStringLiteral("/server.crt"); }
    QString keyFile() const { return dir_.path() + QStringLiteral("/server.key"); }

private:
    QString caKey() const { return dir_.path() + QStringLiteral("/ca.key"); }
    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }
    bool run(const QStringList& command, const QStringList& key, const QStringList& rest, QString* error)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), command + key + rest);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(error, QStringLiteral("openssl ") + command.join(u' ') + QStringLiteral(" failed: ")
                                   + p.errorString() + QString::fromUtf8(p.readAllStandardError()));
        return true;
    }
    QTemporaryDir dir_;
};

class SmtpTestServer {
public:
    ~SmtpTestServer() { stop(); }

    // Starts the server with these options (see smtp_test_server.py); false
    // with the reason when it does not come up.
    bool start(const QStringList& options, QString* error)
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{QStringLiteral(HA_SMTP_SERVER_SCRIPT), QStringLiteral("--out"), out()}
                              + options);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            *error = QStringLiteral("cannot start /usr/bin/python3: ") + process_.errorString();
            return false;
        }
        QByteArray first;
        while (!first.contains('\n') && process_.waitForReadyRead(15000))
            first += process_.readAllStandardOutput();
        if (!first.startsWith("PORT ")) {
            process_.waitForFinished(2000);
            *error = QStringLiteral("the SMTP test server did not start (python3-aiosmtpd installed?): ")
                + QString::fromUtf8(first + process_.readAllStandardError());
            return false;
        }
        port_ = static_cast<std::uint16_t>(first.mid(5).trimmed().toUInt());
        return port_ != 0;
    }
    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }

    std::uint16_t port() const { return port_; }
    QString out() const { return dir_.path() + QStringLiteral("/out"); }

    // The decoded messages received so far, in order.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> result;
        for (int n = 1;; ++n) {
            QFile f(out() + QStringLiteral("/msg-%1.json").arg(n));
            if (!f.open(QIODevice::ReadOnly))
                return result;
            result << QJsonDocument::fromJson(f.readAll()).object();
        }
    }
    // The session events: "EHLO tls=False", "STARTTLS", "AUTH PLAIN ok tls=True", ...
    QStringList events() const
    {
        QFile f(out() + QStringLiteral("/events.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void clear()
    {
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    std::uint16_t port_ = 0;
};

} // namespace ha::testing
