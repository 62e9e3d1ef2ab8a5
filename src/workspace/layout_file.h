#pragma once

// The workspace layout file (clayoututf8.kmp in the data folder): the tabs
// with their captions and pictures, and where every relay and sensor object
// sits. Held in memory while the program runs; read at start-up (tabs), at
// the first Start (relays) and when a sensor is first listed; written whole,
// once and atomically, when the layout is saved.

#include "config/ini_file.h"
#include "engine/relay_object.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ha {

// Where a relay object sits: a tab's scroll box or the relay area "SB".
struct RelayPlacement {
    QString parent;
    bool visible = true;
    QPoint pos; // in the parent's content (unscrolled)
    QString naziv; // display name; empty keeps the present one
};

struct SensorPlacement {
    QString id;     // dsID
    QString parent; // a tab's scroll box; empty once taken off its picture
    bool visible = true;
    QPoint pos;
    QString naziv;   // dsNaziv
    QString caption; // the reading shown until the next one arrives
    int tag = 0;     // the tab index where it was first placed
};

struct LayoutRelay {
    int number = 0;
    RelayPlacement place;
    TtipRelea type = TtipRelea::rtSwitch;
};

// Everything one save writes, in the main window's component order.
struct LayoutSnapshot {
    QStringList tabCaptions;         // page order, as shown
    QString relayAreaParent = QStringLiteral("gbRelays");
    QString imagesFolder;            // pictures are kept there as Image<n>.bmp
    std::vector<SensorPlacement> sensors;
    std::vector<LayoutRelay> relays;
};

using ParentExists = std::function<bool(const QString& name)>;

class WorkspaceLayout {
public:
    WorkspaceLayout() = default;
    explicit WorkspaceLayout(QString path) : ini_(std::move(path)) {}

    const QString& path() const { return ini_.path(); }
    IniStatus load() { return ini_.load(); }
    const IniFile& ini() const { return ini_; }

    // Start-up: the number of tabs ("PG"/"Tabs", at least one) and each
    // tab's caption and picture file.
    int tabCount() const;
    QString tabCaption(int index, const QString& fallback) const;
    QString pictureFile(int index) const;
    // "Images/Image<n>.bmp": where the picture of tab `index` is kept.
    static QString pictureFileFor(const QString& imagesFolder, int index);

    // UcitajReleje: the stored place of relay `number`, the present values
    // standing in for missing keys. A parent that does not exist puts the
    // relay in the relay area at 0, 0 (the caller then lines it up).
    RelayPlacement restoreRelay(int number, const RelayPlacement& present, const ParentExists& parentExists) const;
    // The stored display name of a relay, empty when none.
    QString storedRelayName(int number) const;

    // UcitajSenzore: the stored sensor object of `id`, when its section names
    // that id and its parent exists.
    std::optional<SensorPlacement> restoreSensor(const QString& id, const ParentExists& parentExists) const;
    // Identifiers of every stored sensor object, in file order.
    QStringList storedSensorIds() const;
    // Numbers of every stored relay, in file order.
    std::vector<int> storedRelayNumbers() const;

    // A tab is closed (the user answered Yes): the sections of every tab but
    // the main one go (the next save writes the tabs that remain); the
    // sensor objects stored on the closing tab go with it, and relays stored
    // there are moved to the relay area, so that renumbering cannot bring
    // them back on another tab.
    void forgetTabs(int tabCount, int closingIndex);
    // Tabs were renumbered: stored objects follow their scroll box's new name.
    void renameParents(const std::map<QString, QString>& oldToNew);

    // Sacuvajkomponente: writes every section of the snapshot into the file
    // in memory and then saves the file once, atomically. Sections of objects
    // that do not exist this run (a sensor not plugged in) are kept.
    IniStatus write(const LayoutSnapshot& snapshot);

    static QString relaySection(int number) { return QStringLiteral("Relay") + QString::number(number); }
    static QString sensorSection(const QString& id) { return QStringLiteral("ID") + id; }
    // The caption a sensor object is stored with, whatever it shows.
    static QString storedSensorCaption() { return QStringLiteral("0.0°C"); }

private:
    IniFile ini_;
};

} // namespace ha
