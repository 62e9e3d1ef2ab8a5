#include "notify/error_log.h"

#include "config/date_time_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace ha {

namespace {

QStringList splitLines(const QByteArray& bytes)
{
    // UTF-8, or Windows-1252 (Latin-1 is close enough for reading) from an old log.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

ErrorLog::ErrorLog(QString path) : path_(std::move(path)) {}

QString ErrorLog::datedCopyName(const QDate& day)
{
    return day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".log");
}

ErrorLog::Opened ErrorLog::openAtStartup(const QDate& today)
{
    Opened result;
    lines_.clear();
    QFile file(path_);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() <= kRotateAbove) {
        lines_ = splitLines(bytes);
        return result;
    }
    // Move the whole file aside (no byte is rewritten), then start afresh.
    const QDir folder = QFileInfo(path_).absoluteDir();
    QString target = folder.filePath(datedCopyName(today));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder.filePath(today.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("_%1.log").arg(n));
    if (!QFile::rename(path_, target)) {
        result.error = QStringLiteral("Cannot move %1 to %2").arg(path_, target);
        lines_ = splitLines(bytes);
        return result;
    }
    QFile fresh(path_);
    if (!fresh.open(QIODevice::WriteOnly))
        result.error = QStringLiteral("Cannot create %1: %2").arg(path_, fresh.errorString());
    result.rotated = true;
    result.datedCopy = target;
    return result;
}

bool ErrorLog::append(const QString& line, QString* error)
{
    lines_ << line;
    QFile file(path_);
    QByteArray bytes = line.toUtf8();
    bytes.replace('\r', ' ').replace('\n', ' '); // one entry, one line
    bytes.append("\r\n");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString());
        return false;
    }
    return true;
}

bool ErrorLog::appendEntry(const QDateTime& when, const QString& text, QString* error)
{
    return append(DateTimeToStr(when) + text, error);
}

namespace log_entries {

QString mailError(const QString& message)
{
    return QStringLiteral(": Mail error..(") + message + QLatin1Char(')');
}

QString logMissingMessage()
{
    return QStringLiteral("Error log doesn''t exists!");
}

} // namespace log_entries

} // namespace ha
