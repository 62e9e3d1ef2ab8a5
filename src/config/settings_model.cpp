#include "config/settings_model.h"

#include <QMutexLocker>

namespace ha {

SettingsModel::SettingsModel(Settings initial, QObject* parent)
    : QObject(parent), current_(std::move(initial)), published_(std::make_shared<const Settings>(current_))
{
}

void SettingsModel::update(const std::function<void(Settings&)>& change)
{
    Settings next = current_;
    change(next);
    replace(next);
}

void SettingsModel::replace(const Settings& settings)
{
    if (settings == current_)
        return;
    const Settings previous = current_;
    current_ = settings;
    auto published = std::make_shared<const Settings>(current_);
    {
        QMutexLocker lock(&mutex_);
        published_.swap(published);
    }
    emit changed(previous);
}

std::shared_ptr<const Settings> SettingsModel::snapshot() const
{
    QMutexLocker lock(&mutex_);
    return published_;
}

} // namespace ha
