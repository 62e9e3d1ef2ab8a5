#pragma once

// A test CA and a server certificate signed by it, made by the
// openssl command in a private temporary folder, for the TLS servers the
// tests start (SMTP, HTTPS). Tests that need them fail when openssl is missing.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace ha::testing {

// A CA and a certificate signed by it for the names in `subjectAltName`.
class TestCertificates {
public:
    bool make(QString* error, const QString& subjectAltName = QStringLiteral("DNS:localhost"))
    {
        const QString d = dir_.path();
        const QString ext = d + QStringLiteral("/server.ext");
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write ") + ext);
        f.write("subjectAltName=" + subjectAltName.toUtf8() + "\nextendedKeyUsage=serverAuth\n");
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

} // namespace ha::testing
