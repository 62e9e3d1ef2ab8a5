#pragma once

// What the web page is generated from: the tabs with their pictures, every
// relay and sensor object in the main window's component order with the
// picture it sits on, the sensor list and the page settings. A plain value,
// taken on the main thread (from the windows, or from the saved layout when
// there are none) and handed to the generator on its own thread.

#include "engine/condition_table.h"
#include "engine/relay_object.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

namespace ha {

struct SceneRelay {
    int number = 0;      // Tag
    QString name;        // "Relay" + number
    QString display;     // ftNaziv
    TtipRelea type = TtipRelea::rtSwitch;
    QString timerText;   // TajmerTekst
    QString description; // cell 40
    QString timerKind;   // cell 53
};

struct SceneSensor {
    QString id;   // dsID
    QString name; // dsNaziv
};

struct SceneComponent {
    enum class Kind { Relay, Sensor };
    Kind kind = Kind::Relay;
    int tab = -1; // the tab whose picture it sits on, -1 for none
    QPoint pos;   // on that picture
    SceneRelay relay;
    SceneSensor sensor;
};

struct SceneTab {
    QString caption;
    QImage picture; // null: the tab has no picture
};

struct SceneSensorRow {
    QString id;    // caption
    QString name;  // first sub-item
    QString value; // second sub-item: the last reading with its unit
};

struct WorkspaceScene {
    QString title;   // the "Project name:" of the web server page
    QString version; // the program's version, "major.minor.release.build" (missing parts are 0)
    bool sensorMode = false; // the sensor list is shown
    bool relayMode = false;  // the "Relays" group is shown
    std::vector<SceneTab> tabs;
    std::vector<SceneComponent> components;
    std::vector<SceneSensorRow> sensorRows;
};

// The relay's part of the scene, from its object and its condition row.
SceneRelay sceneRelay(const RelayObject& relay, const ConditionTable& table);

// This program's version, as the page shows it.
QString programVersion();

} // namespace ha
