#pragma once

// A real SMTP server for the mail tests: smtp_test_server.py (aiosmtpd) on
// 127.0.0.1 and a free port; its certificate comes from test_certificates.h.
// Tests that use them fail when python3-aiosmtpd or openssl is missing.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_certificates.h"

#ifndef HA_SMTP_SERVER_SCRIPT
#error HA_SMTP_SERVER_SCRIPT must name smtp_test_server.py
#endif

namespace ha::testing {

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
