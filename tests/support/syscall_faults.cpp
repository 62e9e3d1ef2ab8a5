#include "support/syscall_faults.h"

#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::string g_failReads;          // empty: nothing armed
std::string g_watched;            // empty: folder syncs are not recorded
QList<ha::testing::FolderSyncRecorder::Sync>* g_syncs = nullptr;
thread_local bool g_inside = false; // the recorder's own file access passes through

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool failsRead(const char* path, int flags)
{
    if (g_inside || path == nullptr || (flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY))
        return false;
    std::lock_guard lock(g_mutex);
    return !g_failReads.empty() && g_failReads == path;
}

mode_t modeOf(int flags, va_list args)
{
    const bool takesMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return takesMode ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

void noteSync(int fd)
{
    if (g_inside)
        return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0)
        return;
    std::lock_guard lock(g_mutex);
    if (!g_syncs)
        return;
    g_inside = true;
    QFile watched(QString::fromStdString(g_watched));
    const QByteArray bytes = watched.open(QIODevice::ReadOnly) ? watched.readAll() : QByteArray();
    g_inside = false;
    g_syncs->append({QString::fromUtf8(target, n), bytes});
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (failsRead(path, flags)) {
        errno = EACCES;
        return -1;
    }
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (failsRead(path, flags)) {
        errno = EACCES;
        return -1;
    }
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

extern "C" int fsync(int fd)
{
    noteSync(fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

namespace ha::testing {

FailReadsOf::FailReadsOf(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_failReads = QFile::encodeName(path).toStdString();
}

FailReadsOf::~FailReadsOf()
{
    std::lock_guard lock(g_mutex);
    g_failReads.clear();
}

FolderSyncRecorder::FolderSyncRecorder(const QString& watched)
{
    std::lock_guard lock(g_mutex);
    g_watched = QFile::encodeName(watched).toStdString();
    g_syncs = new QList<Sync>;
}

FolderSyncRecorder::~FolderSyncRecorder()
{
    std::lock_guard lock(g_mutex);
    delete g_syncs;
    g_syncs = nullptr;
    g_watched.clear();
}

QList<FolderSyncRecorder::Sync> FolderSyncRecorder::syncs() const
{
    std::lock_guard lock(g_mutex);
    return g_syncs ? *g_syncs : QList<Sync>{};
}

} // namespace ha::testing
