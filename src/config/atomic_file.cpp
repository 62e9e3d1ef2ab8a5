#include "config/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace ha {

namespace {

// A rename is recorded in the folder; until the folder is synced, a power cut
// can bring back the old file (or none) even though the new one was synced.
// Best effort: the new file is in place either way, so a failure here is no
// reason to report the write as failed.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never write the target in place
    // Unbuffered, so a short write (full disk) shows in the count: a buffered
    // QSaveFile can commit a cut-off file and still report success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Cannot write %1: %2").arg(path, why);
    }
    syncFolderOf(path);
    return {};
}

} // namespace ha
