#pragma once

#include <QByteArray>
#include <QString>

namespace ha {

// Writes `bytes` as the whole file at `path`: into a temporary file in the same
// folder, which is synced and renamed over the old file; then the folder is
// synced, so that the rename itself survives a power cut. When anything fails
// the old file stays whole and no temporary file is left. Returns an empty
// text on success, else why (with the file's name).
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace ha
