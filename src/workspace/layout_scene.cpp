/*
 * Builds the scene for the headless web page from the saved layout. Tab captions and pictures come
 * from WorkspaceLayout, and the relays and sensors come from LayoutSceneInput. Each relay or
 * sensor gets its tab and position by restoring its saved placement. layoutParentExists is the
 * check handed to those restore calls. storedTabPicture falls back to a default picture only for
 * the main tab.
 */
#include "workspace/layout_scene.h"

#include "workspace/picture_files.h"
#include "workspace/tab_naming.h"

#include <QFileInfo>

namespace ha {

bool layoutParentExists(const WorkspaceLayout& layout, const QString& name)
{
    // The comparison ignores case, so "sb" also counts as the relay area.
    if (name.compare(kRelayAreaName, Qt::CaseInsensitive) == 0)
        return true;
    const int index = tabIndexOfScrollBox(name);
    // With 3 tabs, "ScrollBox2" gives index 2, which exists, while "ScrollBox3" and "Image1" give
    // false.
    return index >= 0 && index < layout.tabCount();
}

QString fallbackMainPicture(const QString& imagesFolder)
{
    return imagesFolder + QStringLiteral("/relayboards.png");
}

QImage storedTabPicture(const WorkspaceLayout& layout, int index, const QString& imagesFolder, QString* error)
{
    QString file = layout.pictureFile(index);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        // Only tab 0 falls back to relayboards.png. Any other tab with no file, or a missing one,
        // gets a null image, which SceneTab reads as no picture.
        if (index != 0)
            return {};
        file = fallbackMainPicture(imagesFolder);
        if (!QFileInfo::exists(file))
            return {};
    }
    LoadedPicture loaded = loadPicture(file);
    // The error is written only when a file was actually loaded; on the early returns above,
    // *error keeps whatever it held.
    if (error)
        *error = loaded.error;
    return loaded.image;
}

WorkspaceScene sceneFromLayout(const WorkspaceLayout& layout, const LayoutSceneInput& input)
{
    WorkspaceScene scene;
    scene.title = input.title;
    scene.version = programVersion();
    scene.sensorMode = input.sensorMode;
    scene.relayMode = input.relayMode;
    scene.sensorRows = input.sensorRows;
    const int tabs = layout.tabCount();
    for (int i = 0; i < tabs; ++i)
        scene.tabs.push_back({layout.tabCaption(i, defaultTabCaption(i)), storedTabPicture(layout, i, input.imagesFolder)});

    const ParentExists exists = [&layout](const QString& name) { return layoutParentExists(layout, name); };
    for (const SceneRelay& relay : input.relays) {
        SceneComponent c;
        c.kind = SceneComponent::Kind::Relay;
        c.relay = relay;
        // The default placement handed to restoreRelay names the relay area as parent, marks the
        // relay visible and carries its display text.
        const RelayPlacement place = layout.restoreRelay(relay.number, {kRelayAreaName, true, {}, relay.display}, exists);
        // A relay on the relay area still ends up with tab -1, because
        // tabIndexOfScrollBox(kRelayAreaName) returns -1.
        if (place.visible)
            c.tab = tabIndexOfScrollBox(place.parent);
        c.pos = place.pos;
        scene.components.push_back(c);
    }
    for (const SceneSensor& sensor : input.sensors) {
        const std::optional<SensorPlacement> place = layout.restoreSensor(sensor.id, exists);
        SceneComponent c;
        c.kind = SceneComponent::Kind::Sensor;
        c.sensor = sensor;
        // A sensor with no saved placement, or a hidden one, keeps tab -1 and a default position.
        if (place && place->visible) {
            c.tab = tabIndexOfScrollBox(place->parent);
            c.pos = place->pos;
        }
        scene.components.push_back(c);
    }
    return scene;
}

} // namespace ha
