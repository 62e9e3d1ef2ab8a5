/*
 * Derives tab names and captions from a tab's index, and maps scroll box names back to that index.
 */
#include "workspace/tab_naming.h"

namespace ha {

TabNames tabNames(int index)
{
    return {QStringLiteral("Page") + QString::number(index), QStringLiteral("ScrollBox") + QString::number(index),
            QStringLiteral("Image") + QString::number(index + 1), index + 1};
}

QString defaultTabCaption(int index)
{
    return QStringLiteral("Image ") + QString::number(index + 1);
}

QString renumberedCaption(const QString& caption, int index)
{
    // The check is case-sensitive, and a user caption such as "Images of garden" is also reset.
    return caption.startsWith(QLatin1String("Image")) ? defaultTabCaption(index) : caption;
}

int tabCountFromStored(int stored)
{
    return stored < 1 ? 1 : stored;
}

int tabIndexOfScrollBox(const QString& name)
{
    static const QString prefix = QStringLiteral("ScrollBox");
    if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size())
        return -1;
    const QStringView digits = QStringView(name).mid(prefix.size());
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok ? index : -1;
}

} // namespace ha
