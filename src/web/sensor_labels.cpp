#include "web/sensor_labels.h"

namespace ha::web {

void SensorLabels::publish(Names names)
{
    auto copy = std::make_shared<const Names>(std::move(names));
    std::lock_guard lock(mutex_);
    names_ = std::move(copy);
}

QString SensorLabels::label(const QString& id) const
{
    std::shared_ptr<const Names> names;
    {
        std::lock_guard lock(mutex_);
        names = names_;
    }
    const QString name = names->value(id);
    return name.isEmpty() ? id : name;
}

} // namespace ha::web
