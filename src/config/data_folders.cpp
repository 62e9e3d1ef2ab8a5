#include "config/data_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ha {

namespace {

bool makePath(const QString& dir, QString* error)
{
    if (QDir().mkpath(dir))
        return true;
    if (error)
        *error = QStringLiteral("Cannot create the folder %1").arg(dir);
    return false;
}

} // namespace

QString DataFolders::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/home-automation");
}

DataFolders::DataFolders(QString root) : root_(std::move(root)) {}

bool DataFolders::createLogFolder(QString* error) const
{
    return makePath(log(), error);
}

bool DataFolders::createStartFolders(QString* error) const
{
    if (!makePath(data(), error))
        return false;
    if (!QFile::setPermissions(data(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        if (error)
            *error = QStringLiteral("Cannot restrict the folder %1 to its owner").arg(data());
        return false;
    }
    return makePath(images(), error) && makePath(db(), error);
}

bool DataFolders::createWebTmp(QString* error) const
{
    return makePath(webTmp(), error);
}

bool DataFolders::restrictToOwner(const QString& file)
{
    return !QFileInfo::exists(file) || QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace ha
