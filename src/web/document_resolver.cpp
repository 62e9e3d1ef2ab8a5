#include "web/document_resolver.h"

#include <QDir>
#include <QFileInfo>

namespace ha::web {

namespace {

const QString kIndex = QStringLiteral("index.html");

bool inside(const QString& canonical, const QString& canonicalRoot)
{
    return canonical == canonicalRoot
        || (canonical.startsWith(canonicalRoot) && canonical.size() > canonicalRoot.size()
            && canonical.at(canonicalRoot.size()) == QLatin1Char('/'))
        || (canonicalRoot == QLatin1String("/") && canonical.startsWith(QLatin1Char('/')));
}

// The canonical form of `path`, following links; for a path that does not
// exist, that of its deepest existing folder with the missing names appended.
QString canonicalOrParent(const QString& path)
{
    QString existing = path;
    QString rest;
    while (!existing.isEmpty()) {
        const QFileInfo info(existing);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return {};
            return rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest;
        }
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return {};
        const QString name = existing.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        existing = existing.left(slash);
    }
    return {};
}

} // namespace

ResolvedDocument resolveDocument(const QString& root, std::string_view decodedPath)
{
    ResolvedDocument result;
    const QString canonicalRoot = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !QFileInfo(canonicalRoot + QLatin1Char('/') + kIndex).isFile()) {
        result.kind = DocumentKind::RootWithoutIndex;
        return result;
    }

    const std::optional<std::vector<std::string>> names = documentNames(decodedPath);
    if (!names) {
        result.kind = decodedPath.find('\0') != std::string_view::npos ? DocumentKind::NotFound
                                                                        : DocumentKind::Forbidden;
        return result;
    }
    QString local = canonicalRoot;
    for (const std::string& name : *names)
        local += QLatin1Char('/') + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));

    QString canonical = canonicalOrParent(local);
    if (canonical.isEmpty() || !inside(canonical, canonicalRoot)) {
        result.kind = DocumentKind::Forbidden;
        return result;
    }
    QFileInfo info(canonical);
    if (info.isDir()) {
        // A folder is served as its index.html, which must itself stay inside.
        canonical = canonicalOrParent(canonical + QLatin1Char('/') + kIndex);
        if (canonical.isEmpty() || !inside(canonical, canonicalRoot)) {
            result.kind = DocumentKind::Forbidden;
            return result;
        }
        info = QFileInfo(canonical);
    }
    if (!info.isFile()) {
        result.kind = DocumentKind::NotFound;
        return result;
    }
    result.kind = DocumentKind::File;
    result.localPath = canonical;
    return result;
}

} // namespace ha::web
