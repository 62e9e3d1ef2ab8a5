/*
 * Copies the web files embedded under kWebFilesResource into the web folder. A SHA-1 over each
 * file's relative name and content, in name order, is the stamp kept in tpl/.installed. When the
 * stamp matches, only missing files are written; otherwise all are rewritten.
 */
#include "runtime/web_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <map>

namespace ha {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool installWebFiles(const QString& webFolder, QString* error)
{
    // Name order makes the stamp independent of the iterator's order.
    std::map<QString, QByteArray> files; // relative path → content, in name order
    QDirIterator it(kWebFilesResource, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A resource that cannot be opened is left out of both the files and the stamp.
        if (f.open(QIODevice::ReadOnly))
            files[path.mid(kWebFilesResource.size() + 1)] = f.readAll();
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto& [name, bytes] : files) {
        hash.addData(name.toUtf8());
        hash.addData(bytes);
    }
    const QByteArray stamp = hash.result().toHex();
    const QString stampFile = webFolder + QStringLiteral("/tpl/.installed");
    QFile old(stampFile);
    const bool sameSet = old.open(QIODevice::ReadOnly) && old.readAll().trimmed() == stamp;
    old.close();
    for (const auto& [name, bytes] : files) {
        const QString target = webFolder + u'/' + name;
        if (sameSet && QFileInfo::exists(target))
            continue;
        if (!writeFile(target, bytes, error))
            return false;
    }
    // The stamp is written last, after every file succeeded. An interrupted install therefore
    // leaves a mismatched stamp, and the next call rewrites everything.
    return sameSet || writeFile(stampFile, stamp + '\n', error);
}

} // namespace ha
