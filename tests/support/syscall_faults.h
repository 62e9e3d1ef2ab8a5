#pragma once

// Fault injection and call recording at the system-call boundary, for tests of
// what no ordinary file can show: a file that exists but cannot be read (as
// root, permissions do not stop a read), and whether a folder is synced.
//
// The test program that links syscall_faults.cpp replaces open, open64 and
// fsync for the whole process; while nothing is armed they pass straight
// through. Link it only into test programs that need it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ha::testing {

// Opening `path` for reading fails with EACCES ("Permission denied") until
// the object is destroyed.
class FailReadsOf {
public:
    explicit FailReadsOf(const QString& path);
    ~FailReadsOf();
    FailReadsOf(const FailReadsOf&) = delete;
    FailReadsOf& operator=(const FailReadsOf&) = delete;
};

// Records every fsync of a folder until destroyed: the folder's path and what
// `watched` held at that moment (so a test can tell whether the sync came
// after the file was renamed into place).
class FolderSyncRecorder {
public:
    explicit FolderSyncRecorder(const QString& watched);
    ~FolderSyncRecorder();
    FolderSyncRecorder(const FolderSyncRecorder&) = delete;
    FolderSyncRecorder& operator=(const FolderSyncRecorder&) = delete;

    struct Sync {
        QString folder;
        QByteArray watchedBytes;
    };
    QList<Sync> syncs() const;
};

} // namespace ha::testing
