/*
 * Gives every program folder as a path under one root, built on each call, and creates them all on
 * request, stopping at the first folder that cannot be made.
 */
#include "app/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace ha {

QString AppPaths::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/home-automation");
}

AppPaths::AppPaths(QString root) : root_(std::move(root)) {}

bool AppPaths::ensureFolders(QString* error) const
{
    // Order is Data, Log, DB, Images, web; mkpath also succeeds for folders that already exist.
    for (const QString& dir : {data(), log(), db(), images(), web()}) {
        if (!QDir().mkpath(dir)) {
            if (error)
                *error = QStringLiteral("Cannot create the folder %1").arg(dir);
            return false;
        }
    }
    return true;
}

} // namespace ha
