#pragma once

// The live settings of the run. The main thread reads and changes them (the
// settings window is bound to this model); other threads take snapshot(), an
// immutable copy that a change replaces but never alters.

#include "config/settings.h"

#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

namespace ha {

class SettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsModel(Settings initial = Settings{}, QObject* parent = nullptr);

    // Main thread only.
    const Settings& current() const { return current_; }
    // Applies `change`; emits changed() when anything differs.
    void update(const std::function<void(Settings&)>& change);
    void replace(const Settings& settings);

    // Any thread; never waits for the main thread.
    std::shared_ptr<const Settings> snapshot() const;

signals:
    // `previous` is the value before the change; current() the new one.
    void changed(const ha::Settings& previous);

private:
    Settings current_;
    mutable QMutex mutex_;
    std::shared_ptr<const Settings> published_;
};

} // namespace ha
