/*
 * Locates the folder of shipped files relative to the executable's folder and builds paths of
 * single files below it. Every path is empty when no folder was found.
 */
#include "platform/shared_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ha {

SharedFiles SharedFiles::besideExecutable(const QString& executableDir)
{
    SharedFiles files;
    const QString share = QStringLiteral("share/") + QLatin1String(kSharedFolderName);
    // Installed (<prefix>/bin), then a build tree (build/src/app).
    for (const QString& relative : {QStringLiteral("../") + share, QStringLiteral("../../") + share}) {
        const QString candidate = QDir::cleanPath(executableDir + u'/' + relative);
        files.searched_ << candidate;
        if (QFileInfo(candidate + QStringLiteral("/DB/SQL")).isDir()) {
            files.root_ = candidate;
            break;
        }
    }
    return files;
}

SharedFiles SharedFiles::forThisProgram()
{
    return besideExecutable(QCoreApplication::applicationDirPath());
}

QString SharedFiles::path(const QString& relative) const
{
    // Empty rather than a path relative to the current folder when nothing was found.
    return root_.isEmpty() ? QString() : root_ + u'/' + relative;
}

QString SharedFiles::sqlStatement(const QString& backend) const
{
    // "sqlite" gives <root>/DB/SQL/sqlite_statement.sql.
    return path(QStringLiteral("DB/SQL/") + backend + QStringLiteral("_statement.sql"));
}

QString SharedFiles::notFoundPage() const
{
    return path(QStringLiteral("web/tpl/notfoundhtml.html"));
}

QString SharedFiles::webFolder() const
{
    return path(QStringLiteral("web"));
}

QStringList SharedFiles::requiredFiles()
{
    return {QStringLiteral("DB/SQL/mysql_statement.sql"), QStringLiteral("DB/SQL/mssql_statement.sql"),
            QStringLiteral("DB/SQL/sqlite_statement.sql"), QStringLiteral("web/tpl/notfoundhtml.html")};
}

QStringList SharedFiles::missing() const
{
    QStringList absent;
    for (const QString& file : requiredFiles())
        if (root_.isEmpty() || !QFileInfo(path(file)).isFile())
            absent << file;
    return absent;
}

} // namespace ha
