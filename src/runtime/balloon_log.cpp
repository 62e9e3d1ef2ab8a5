/*
 * Turns a balloon into one log line, with CRLF pairs made blanks, for the set logger or else
 * qInfo.
 */
#include "runtime/balloon_log.h"

#include <QDebug>

namespace ha {

void BalloonLog::show(const BalloonNotice& notice)
{
    QString text = notice.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    const QString line = notice.title + QLatin1Char(' ') + text;
    if (logger_)
        logger_(line);
    else
        qInfo().noquote() << line;
}

} // namespace ha
