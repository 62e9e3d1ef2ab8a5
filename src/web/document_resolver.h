#pragma once

// Which file of the web root a request path names. The path is taken apart
// into names ("\" counts as a separator too, as browsers on other systems may
// send it), ".." steps are applied, and the result must lie inside the root
// after every symbolic link is followed: compared case-sensitively against
// the root's canonical path plus "/", and checked before anything is said
// about whether the file exists, so nothing outside the root can be probed.

#include "web/request_target.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ha::web {

enum class DocumentKind {
    File,             // `localPath` is the canonical path of a regular file inside the root
    RootWithoutIndex, // the root holds no index.html: every request is 404
    NotFound,
    Forbidden,        // outside the root
};

struct ResolvedDocument {
    DocumentKind kind = DocumentKind::NotFound;
    QString localPath;
};

ResolvedDocument resolveDocument(const QString& root, std::string_view decodedPath);

} // namespace ha::web
