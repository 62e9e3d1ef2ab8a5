#pragma once

// The keys of settings.ini, one table: section, key, type, when the key is
// read and written, the range an integer must lie in, and where its value
// lives in Settings. Reading walks the table in its order; the close and the
// "Save" buttons write their own lists of these keys (settings_io.h).

#include "config/settings.h"

#include <QString>

#include <optional>
#include <span>

namespace ha {

enum class SettingType {
    Integer,         // decimal text
    Boolean,         // "1" / "0"; any whole number other than 0 reads as true
    Text,            // as typed, unquoted
    OptionalInteger, // an integer whose absence means "the window's own"
};

// When a key is read and written: at start-up, at close, by a "Save" button.
enum SettingWhen : unsigned {
    ReadAtStart = 1u,
    WrittenAtClose = 2u,
    WrittenBySave = 4u,
};

struct SettingKey {
    const char* section;
    const char* key;
    SettingType type;
    unsigned when;
    int min; // integers only, inclusive; no range when min > max
    int max;
    // Integer and Boolean keys
    int (*getInt)(const Settings&);
    void (*setInt)(Settings&, int);
    // Text keys
    QString (*getText)(const Settings&);
    void (*setText)(Settings&, const QString&);
    // OptionalInteger keys
    std::optional<int> (*getOptional)(const Settings&);
    void (*setOptional)(Settings&, std::optional<int>);

    bool hasRange() const { return min <= max; }
    bool inRange(int v) const { return !hasRange() || (v >= min && v <= max); }
    bool isSecret() const; // a password: never logged or shown
    QString name() const { return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(key); }
    // The value of `s` as it is stored ("1"/"0" for Booleans, "" for an unset optional).
    QString storedText(const Settings& s) const;
};

// Every key in the order of the settings table (Sensor_colors, a list of keys,
// is handled on its own).
std::span<const SettingKey> settingKeys();
const SettingKey* findSettingKey(const QString& section, const QString& key);

} // namespace ha
