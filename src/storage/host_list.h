#pragma once

// DB/hosts.txt: the host names offered in the database page's host field, one
// per line. Loaded at start when the file exists, written back at close; a
// host that connected is added when it is new and not empty.

#include <QString>
#include <QStringList>

namespace ha {

class HostList {
public:
    explicit HostList(QString file = {}) : file_(std::move(file)) {}

    const QString& file() const { return file_; }
    const QStringList& hosts() const { return hosts_; }

    // A missing file is an empty list, not an error.
    bool load(QString* error = nullptr);
    bool save(QString* error = nullptr) const;
    // True when `host` was new and not empty.
    bool add(const QString& host);

private:
    QString file_;
    QStringList hosts_;
};

} // namespace ha
