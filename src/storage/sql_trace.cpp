/*
 * Keeps a bounded, time-stamped log of database activity with secrets masked, and writes it to a
 * file on demand. add redacts each text under mutex_ before storing it, so a secret registered
 * with addSecret masks only entries added after it. write takes a snapshot through entries() and
 * then holds only writeMutex_, so adding goes on while the file is written.
 */
#include "storage/sql_trace.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>

namespace ha {

SqlTrace::SqlTrace(QString file) : file_(std::move(file)) {}

void SqlTrace::addSecret(const QString& secret)
{
    QMutexLocker lock(&mutex_);
    if (!secret.isEmpty() && !secrets_.contains(secret))
        secrets_ << secret;
}

QString SqlTrace::redactLocked(const QString& text) const
{
    // A braced value ends at a single "}" ("}}" is an escaped brace).
    static const QRegularExpression attribute(
        QStringLiteral(R"(\b(PWD|Password)(\s*=\s*)(\{(?:[^}]|\}\})*\}?|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // The pattern only runs when one of the key words appears. For example "Server=x;PWD=abc;"
    // becomes "Server=x;PWD=***;", and a braced value such as "{a;b}" is masked whole.
    if (text.contains(QLatin1String("pwd"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("password"), Qt::CaseInsensitive))
        result.replace(attribute, QStringLiteral("\\1\\2***"));
    // Registered secrets are replaced after the pattern, so a secret found anywhere in the text is
    // masked too, not only after a key word.
    for (const QString& secret : secrets_)
        result.replace(secret, QStringLiteral("***"));
    return result;
}

QString SqlTrace::redact(const QString& text) const
{
    QMutexLocker lock(&mutex_);
    return redactLocked(text);
}

void SqlTrace::add(const QString& kind, const QString& text)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker lock(&mutex_);
    entries_.push_back({now, kind + QStringLiteral(": ") + redactLocked(text)});
    while (entries_.size() > size_t(kCapacity))
        entries_.pop_front();
}

QStringList SqlTrace::entries() const
{
    QMutexLocker lock(&mutex_);
    QStringList lines;
    lines.reserve(int(entries_.size()));
    for (const Entry& e : entries_)
        lines << QDateTime::fromMSecsSinceEpoch(e.msecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                + QLatin1Char(' ') + e.text;
    return lines;
}

bool SqlTrace::write(QString* error) const
{
    // With no file set, nothing is written and the call counts as a success.
    if (file_.isEmpty())
        return true;
    const QStringList lines = entries();
    QMutexLocker lock(&writeMutex_); // one writer at a time; adding goes on meanwhile
    QSaveFile out(file_);
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        // QSaveFile replaces the old log only on commit, so a failed write leaves the old log as
        // it was.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        for (const QString& line : lines)
            ok = ok && out.write(line.toUtf8() + "\n") >= 0;
        ok = ok && out.commit();
    }
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(file_, out.errorString());
    return ok;
}

} // namespace ha
