/*
 * Reads and writes the workspace layout through one in-memory IniFile. Relays live in Relay<n>
 * sections and sensors in ID<id> sections, and each of these points at its scroll box through the
 * Parent key. Restores use the caller's present values for missing keys, and the caller's
 * ParentExists decides whether a stored parent is still usable. forgetTabs and renameParents
 * change only the file in memory, and nothing reaches disk until write. write merges each snapshot
 * section into the existing keys and saves once, but only if every section write succeeded.
 */
#include "workspace/layout_file.h"

#include "engine/condition_table.h"
#include "workspace/tab_naming.h"

namespace ha {

namespace {

const QString kParent = QStringLiteral("Parent");
const QString kVisible = QStringLiteral("Visible");
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kName = QStringLiteral("Name");
const QString kNaziv = QStringLiteral("Naziv");
const QString kTag = QStringLiteral("Tag");

bool sameName(const QString& a, const QString& b)
{
    // Parent names and keys are matched regardless of case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "Relay" followed by a relay number, else 0.
int relayNumberOfSection(const QString& section)
{
    static const QString prefix = QStringLiteral("Relay");
    if (!section.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QString digits = section.mid(prefix.size());
    bool ok = false;
    const int n = digits.toInt(&ok);
    // The digits must read back exactly: "Relay7" gives 7, but "Relay07" or "Relay+7" give 0.
    // Numbers rejected by isRelayNumber also give 0.
    return ok && isRelayNumber(n) && digits == QString::number(n) ? n : 0;
}

bool isSensorSection(const IniFile& ini, const QString& section)
{
    // A bare "ID" section, or one without an ID key, is not a sensor object.
    return section.startsWith(QLatin1String("ID"), Qt::CaseInsensitive) && section.size() > 2
        && ini.valueExists(section, QStringLiteral("ID"));
}

// A value the file could not give back as written (a line break in a name)
// is stored with blanks in its place rather than lose the whole save.
QString storable(QString value)
{
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    return value;
}

int typeNumber(TtipRelea type)
{
    switch (type) {
    case TtipRelea::rtSwitch: return 0;
    case TtipRelea::rtThermostat: return 1;
    case TtipRelea::rtTimer: return 2;
    }
    // A type value outside the three cases is stored as a switch.
    return 0;
}

} // namespace

int WorkspaceLayout::tabCount() const
{
    return tabCountFromStored(ini_.readInteger(kPageControlName, QStringLiteral("Tabs"), 1));
}

QString WorkspaceLayout::tabCaption(int index, const QString& fallback) const
{
    const QString caption = ini_.readString(tabNames(index).page, QStringLiteral("Tabnaslov"), fallback);
    // An empty stored caption counts as missing, so the fallback is used.
    return caption.isEmpty() ? fallback : caption;
}

QString WorkspaceLayout::pictureFile(int index) const
{
    return ini_.readString(tabNames(index).image, QStringLiteral("File"));
}

QString WorkspaceLayout::pictureFileFor(const QString& imagesFolder, int index)
{
    return imagesFolder + u'/' + tabNames(index).image + QStringLiteral(".bmp");
}

RelayPlacement WorkspaceLayout::restoreRelay(int number, const RelayPlacement& present,
                                             const ParentExists& parentExists) const
{
    const QString section = relaySection(number);
    RelayPlacement place;
    place.parent = ini_.readString(section, kParent, kRelayAreaName);
    // A relay whose parent is missing or gone is reset in full. Its stored Visible, Left, Top and
    // Naziv are ignored, and only the present name is kept.
    if (place.parent.isEmpty() || !parentExists(place.parent)) {
        place.parent = kRelayAreaName;
        place.pos = {0, 0};
        place.visible = true;
        place.naziv = present.naziv;
        return place;
    }
    place.visible = ini_.readBool(section, kVisible, present.visible);
    place.pos = {ini_.readInteger(section, kLeft, present.pos.x()), ini_.readInteger(section, kTop, present.pos.y())};
    const QString naziv = ini_.readString(section, kNaziv);
    // An empty stored name keeps the present one.
    place.naziv = naziv.isEmpty() ? present.naziv : naziv;
    return place;
}

QString WorkspaceLayout::storedRelayName(int number) const
{
    return ini_.readString(relaySection(number), kNaziv);
}

std::optional<SensorPlacement> WorkspaceLayout::restoreSensor(const QString& id, const ParentExists& parentExists) const
{
    const QString section = sensorSection(id);
    // The section's ID key must repeat the id, so a section whose key disagrees with its name is
    // not restored.
    if (id.isEmpty() || ini_.readString(section, QStringLiteral("ID")) != id)
        return std::nullopt;
    SensorPlacement place;
    place.parent = ini_.readString(section, kParent);
    // A sensor taken off its picture has an empty Parent, so it gives no placement.
    if (place.parent.isEmpty() || !parentExists(place.parent))
        return std::nullopt;
    place.id = id;
    place.pos = {ini_.readInteger(section, kLeft, 0), ini_.readInteger(section, kTop, 0)};
    place.naziv = ini_.readString(section, kNaziv);
    // With no stored Temp the fixed stored caption is used.
    place.caption = ini_.readString(section, QStringLiteral("Temp"), storedSensorCaption());
    place.tag = ini_.readInteger(section, kTag, 0);
    place.visible = ini_.readBool(section, kVisible, true);
    return place;
}

QStringList WorkspaceLayout::storedSensorIds() const
{
    QStringList ids;
    for (const QString& section : ini_.readSections())
        if (isSensorSection(ini_, section))
            ids.append(ini_.readString(section, QStringLiteral("ID")));
    return ids;
}

std::vector<int> WorkspaceLayout::storedRelayNumbers() const
{
    std::vector<int> numbers;
    for (const QString& section : ini_.readSections())
        if (const int n = relayNumberOfSection(section))
            numbers.push_back(n);
    return numbers;
}

void WorkspaceLayout::forgetTabs(int tabCount, int closingIndex)
{
    // The loop starts at 1, so the main tab's sections are never erased here.
    for (int i = 1; i < tabCount; ++i) {
        const TabNames names = tabNames(i);
        ini_.eraseSection(names.page);
        ini_.eraseSection(names.scrollBox);
        ini_.eraseSection(names.image);
    }
    // An index below 1 only clears the tab sections; stored objects keep their parents.
    if (closingIndex < 1)
        return;
    const QString closing = tabNames(closingIndex).scrollBox;
    for (const QString& section : ini_.readSections()) {
        if (!sameName(ini_.readString(section, kParent), closing))
            continue;
        if (isSensorSection(ini_, section)) {
            ini_.eraseSection(section);
        } else if (relayNumberOfSection(section)) {
            // Only Parent, Left and Top change; the relay's Visible and Naziv stay as stored.
            ini_.writeString(section, kParent, kRelayAreaName);
            ini_.writeInteger(section, kLeft, 0);
            ini_.writeInteger(section, kTop, 0);
        }
    }
}

void WorkspaceLayout::renameParents(const std::map<QString, QString>& oldToNew)
{
    for (const QString& section : ini_.readSections()) {
        const QString parent = ini_.readString(section, kParent);
        // Only sensor and relay sections are renamed; other sections with a Parent key are left as
        // they are.
        if (parent.isEmpty() || !(isSensorSection(ini_, section) || relayNumberOfSection(section)))
            continue;
        for (const auto& [from, to] : oldToNew) {
            if (sameName(parent, from)) {
                ini_.writeString(section, kParent, to);
                // The first matching old name wins, so each parent is renamed at most once. A map
                // such as 2→1, 3→2 cannot chain 3 on to 1.
                break;
            }
        }
    }
}

IniStatus WorkspaceLayout::write(const LayoutSnapshot& snapshot)
{
    IniFile& ini = ini_;
    IniStatus status;
    // Keeps the first failure; later failures do not overwrite it.
    const auto put = [&status](IniStatus st) {
        if (!st && status)
            status = st;
    };
    const auto writeSection = [&](const QString& section, const IniKeyValues& values) {
        // Keys of the section other than ours are kept; ours are replaced.
        IniKeyValues merged = ini.readSectionValues(section);
        for (const auto& [key, value] : values) {
            bool replaced = false;
            for (auto& kv : merged) {
                // A matched key keeps its stored spelling and its position in the section, and
                // only its value changes.
                if (sameName(kv.first, key)) {
                    kv.second = value;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                merged.append({key, value});
        }
        // Kept keys are cleaned as well, so each value in a written section fits on one line.
        for (auto& kv : merged)
            kv.second = storable(kv.second);
        put(ini.writeSection(section, merged));
    };
    const auto num = [](int v) { return QString::number(v); };
    const auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };

    // 1. The page control and its tabs.
    const int tabs = std::max<int>(1, snapshot.tabCaptions.size());
    writeSection(kPageControlName, {{QStringLiteral("Tabs"), num(tabs)}});
    for (int i = 0; i < snapshot.tabCaptions.size(); ++i) {
        const TabNames names = tabNames(i);
        writeSection(names.page, {{QStringLiteral("Tabnaslov"), renumberedCaption(snapshot.tabCaptions[i], i)},
                                  {QStringLiteral("Tabindex"), num(i)},
                                  {kTag, num(names.tag)},
                                  {kNaziv, names.page}});
    }
    // 2. The scroll boxes: the tabs' and the relay area.
    for (int i = 0; i < snapshot.tabCaptions.size(); ++i) {
        const TabNames names = tabNames(i);
        writeSection(names.scrollBox, {{kParent, names.page}, {kName, names.scrollBox}, {kTag, num(names.tag)}});
    }
    writeSection(kRelayAreaName, {{kParent, snapshot.relayAreaParent}, {kName, kRelayAreaName}, {kTag, num(0)}});
    // 3. The tabs' pictures.
    for (int i = 0; i < snapshot.tabCaptions.size(); ++i) {
        const TabNames names = tabNames(i);
        writeSection(names.image, {{kParent, names.scrollBox},
                                   {kName, names.image},
                                   {QStringLiteral("File"), pictureFileFor(snapshot.imagesFolder, i)}});
    }
    // 4. The sensor objects, with their running count.
    int count = 0;
    for (const SensorPlacement& s : snapshot.sensors) {
        const QString section = sensorSection(s.id);
        writeSection(section, {{kParent, s.parent},
                               {kVisible, flag(s.visible)},
                               {kTop, num(s.pos.y())},
                               {kLeft, num(s.pos.x())},
                               {kName, section},
                               {QStringLiteral("Temp"), storedSensorCaption()},
                               {QStringLiteral("ID"), s.id},
                               {kNaziv, s.naziv},
                               {kTag, num(s.tag)}});
        // Ukupno is rewritten after each sensor, so it ends at the number of sensors written. With
        // no sensors it keeps its old value.
        writeSection(QStringLiteral("SenzoriKomponente"), {{QStringLiteral("Ukupno"), num(++count)}});
    }
    // 5. The relay objects.
    for (const LayoutRelay& r : snapshot.relays) {
        const QString section = relaySection(r.number);
        writeSection(section, {{kParent, r.place.parent},
                               {kVisible, flag(r.place.visible)},
                               {kTop, num(r.place.pos.y())},
                               {kLeft, num(r.place.pos.x())},
                               {kName, section},
                               {kNaziv, r.place.naziv},
                               {QStringLiteral("Type"), num(typeNumber(r.type))}});
    }
    // On a failed section write nothing is saved, but the file in memory already holds the
    // sections written before it.
    if (!status)
        return status;
    return ini.save();
}

} // namespace ha
