#pragma once

// A row of the main window's sensor list as the authoring windows read it.

#include <QList>
#include <QString>

namespace ha {

struct SensorListEntry {
    QString id;          // the caption: the sensor's ROM identifier
    QString name;        // sub-item 0
    QString temperature; // sub-item 1: value text with its two-character unit, or "-100er"

    // As the wizard's sensor lists show it: "Living (28A2B3C4D5E6F701)".
    QString listText() const { return name + QStringLiteral(" (") + id + u')'; }
};

using SensorList = QList<SensorListEntry>;

inline const SensorListEntry* findSensor(const SensorList& sensors, const QString& id)
{
    for (const SensorListEntry& s : sensors)
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace ha
