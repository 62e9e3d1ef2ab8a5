#pragma once

// The scene of the web page without windows (the headless run): the tabs,
// pictures and places come from the saved layout, the relays and sensor
// objects from the running program.

#include "workspace/layout_file.h"
#include "workspace/workspace_scene.h"

#include <vector>

namespace ha {

struct LayoutSceneInput {
    QString imagesFolder;
    std::vector<SceneRelay> relays;      // every relay object, by number
    std::vector<SceneSensor> sensors;    // every sensor object, in the order they were made
    std::vector<SceneSensorRow> sensorRows;
    QString title;
    bool sensorMode = false;
    bool relayMode = false;
};

// Whether `name` is a control the saved layout makes: a tab's scroll box or
// the relay area.
bool layoutParentExists(const WorkspaceLayout& layout, const QString& name);

// The main tab's picture when none is stored: relayboards.png in the images folder.
QString fallbackMainPicture(const QString& imagesFolder);

// The picture of tab `index` as start-up loads it; null when there is none.
QImage storedTabPicture(const WorkspaceLayout& layout, int index, const QString& imagesFolder, QString* error = nullptr);

WorkspaceScene sceneFromLayout(const WorkspaceLayout& layout, const LayoutSceneInput& input);

} // namespace ha
