#pragma once

// The sensor names that label the chart series. The main thread publishes the
// sensor list's names whenever they change; server threads read the latest
// copy and never wait for the main thread.

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace ha::web {

class SensorLabels {
public:
    using Names = QHash<QString, QString>; // sensor id -> name

    void publish(Names names);
    // The sensor's name, or the id itself when the sensor is not in the list.
    QString label(const QString& id) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Names> names_ = std::make_shared<const Names>();
};

} // namespace ha::web
