/*
 * Turns one enumeration of the attached FTDI chips into a DetectionReport. For each chip it reads
 * the serial, defines the chip from the registry section matching that serial (ignoring case) or
 * else from the fallback lookup, and reads the description to fill the manager row. Registry
 * sections that no row carries then become Missing rows, and those that matter raise log lines,
 * mails and FBoardError. Last comes the relay count: the attached relay boards' ranges, raised to
 * the registry's largest LastRelay and capped at kMaxRelayNumber. The progress callback is
 * optional throughout.
 */
#include "boards/board_detection.h"

#include "boards/ft_status.h"
#include "boards/ftdi_registry.h"

#include <algorithm>

namespace ha {

using namespace d2xx;
using namespace detection_text;

QString noDefinedInterfaceNotice()
{
    return QStringLiteral("\r\nThere is no defined FTDI interface as relay board.\r\n\r\n"
                          "Go to Settings -> FTDI Devices in order to define attached devices, or CLICK HERE...");
}

namespace {

void note(const std::function<void(const StatusLineUpdate&)>& progress, const QString& text,
          StatusLineUpdate::Color color)
{
    // An empty progress callback is allowed; the text is then simply dropped.
    if (progress)
        progress({text, color});
}

// The first section whose name matches (INI names ignore case).
QString sectionOf(const QStringList& sections, const QString& id)
{
    // Returns the registry's own spelling of the name so that LoadDeviceInfo gets the exact
    // section; an empty result means no section.
    for (const QString& s : sections)
        if (s.compare(id, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}

void fillDefinedColumns(ManagerRow& row, const TFTDIinterface& device)
{
    row.type = deviceTypeText(device);
    row.contacts = deviceContactsText(device);
}

} // namespace

DetectionReport DetektujPloce(D2xx& d2xx, const IniFile& registry, const DeviceDefinitionLookup& fallback,
                              const std::function<void(const StatusLineUpdate&)>& progress)
{
    DetectionReport r;
    r.DeviceList = registry.readSections();
    // Sum of the relay ranges of attached chips that end up defined as relay boards.
    int relays = 0;
    bool anyDefined = false;

    std::uint32_t count = 0;
    QString countText;
    // When the count cannot be read no chip rows are built and countText stays empty, but the
    // missing-device pass below still runs, so every registered section becomes a Missing row.
    if (GetFTDeviceCount(d2xx, &count) == FT_OK) {
        r.countRead = true;
        r.FBrojUredjaja = static_cast<std::int32_t>(count);
        countText = QString::number(count);
        note(progress, QStringLiteral("Devices: ") + countText + QStringLiteral(", check USB and Power supply"),
             StatusLineUpdate::Color::Blue);
        for (std::uint32_t i = 0; i < count; ++i) {
            note(progress, QStringLiteral("Detecting FTDI devices.."), StatusLineUpdate::Color::Blue);
            ManagerRow row;
            // Stays null when the serial is unreadable, and the description step then leaves the
            // device part of the row alone.
            TFTDIinterface* device = nullptr;
            bool defined = false;
            QString serial;
            if (ReadFTDeviceSerial(d2xx, i, &serial) != FT_OK) {
                row.kind = ManagerRow::Kind::SerialUnreadable;
                row.id = registry_text::kFailedToRead;
            } else {
                r.devices.emplace_back(serial);
                // The pointer is used only within this iteration, since the next emplace_back may
                // move the vector's elements.
                device = &r.devices.back();
                row.id = printableDeviceId(serial);
                if (QString why = checkDeviceId(serial); !why.isEmpty()) {
                    // Such a serial cannot name a section: the chip stays undefined.
                    r.logLines << QStringLiteral(": FTDI device \"") + row.id
                            + QStringLiteral("\" cannot be defined: ") + why;
                } else if (const QString section = sectionOf(r.DeviceList, serial); !section.isEmpty()) {
                    row.hasSection = true;
                    const RegistryLoadResult loaded = LoadDeviceInfo(*device, registry, section);
                    if (loaded) {
                        defined = true;
                    } else {
                        r.logLines << QStringLiteral(": Device definition ") + section
                                + QStringLiteral(" in devices.ini skipped: ") + loaded.problem;
                    }
                } else {
                    // No section but a usable ID: the row offers "Define" even when the fallback
                    // below defines the chip.
                    row.definable = true;
                    if (fallback) {
                        if (auto def = fallback(serial)) {
                            *device = *def;
                            // The fallback's definition takes the chip's own serial as its ID.
                            device->ID = serial;
                            setBoardDescriptions(*device);
                            defined = true;
                        }
                    }
                }
                anyDefined = anyDefined || defined;
                // Only defined relay boards add relays; a board with FirstRelay 9 and LastRelay 16
                // adds 8.
                if (defined && device->FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard)
                    relays += device->LastRelay - device->FirstRelay + 1;
            }

            QString description;
            if (ReadFTDeviceDescription(d2xx, i, &description) != FT_OK) {
                // An unreadable serial outranks an unreadable description as the row's kind.
                if (row.kind != ManagerRow::Kind::SerialUnreadable)
                    row.kind = ManagerRow::Kind::DescriptionUnreadable;
                row.interface = kFailedToReadInUse;
                row.type = kUndefined;
                row.contacts = kUndefined;
            } else {
                row.interface = description;
                if (device) {
                    device->FTDI_InterfaceDescription = description;
                    if (defined) {
                        row.kind = ManagerRow::Kind::Defined;
                        fillDefinedColumns(row, *device);
                    } else {
                        row.kind = ManagerRow::Kind::Undefined;
                        row.type = kUndefined;
                        row.contacts = kUndefined;
                    }
                }
            }
            r.rows.push_back(row);
        }
    }
    r.statusLine = QStringLiteral("Number of FTDI devices: ") + countText;

    // Registered devices that no row carries.
    for (const QString& name : r.DeviceList) {
        // Matches rows to sections ignoring case, the same way sectionOf does.
        const bool listed = std::any_of(r.rows.begin(), r.rows.end(), [&](const ManagerRow& row) {
            return row.id.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (listed)
            continue;
        TFTDIinterface device(name);
        const RegistryLoadResult loaded = LoadDeviceInfo(device, registry, name);
        // Each missing device overwrites the heading and the web status text, so the last one in
        // DeviceList wins.
        r.heading = QStringLiteral("FTDI device with ") + name + QStringLiteral(" ID is missing!");
        r.errorServerResponse = r.heading;
        ManagerRow row;
        row.kind = ManagerRow::Kind::Missing;
        row.id = name;
        row.interface = kNotAvailable;
        row.hasSection = true;
        if (!loaded) {
            row.type = kUndefined;
            row.contacts = kUndefined;
            r.logLines << QStringLiteral(": Device definition ") + name + QStringLiteral(" in devices.ini skipped: ")
                    + loaded.problem;
            r.rows.push_back(row);
            continue;
        }
        fillDefinedColumns(row, device);
        r.rows.push_back(row);
        // Only devices that are not don't-care, or that are sensor interfaces, count as hardware
        // failures; the others just get their row.
        if (!device.isDontCare() || device.isSensorInterface) {
            const QString what = name + QStringLiteral(" (") + row.type + QStringLiteral(")");
            r.mails.push_back({QStringLiteral(": CV_Home_Automation hardware failure"),
                               what + QStringLiteral(" device is missing! Please check connected hardware!")});
            r.logLines << QStringLiteral(": Hardware failure..") + what + QStringLiteral(" device is missing!");
            r.FBoardError = true;
        }
    }
    r.showManager = r.FBoardError;
    // Shown only when the registry has no sections, chips are attached and not even the fallback
    // defined one.
    r.showErrorLabel = r.DeviceList.isEmpty() && r.FBrojUredjaja > 0 && !anyDefined;

    const int inIni = largestLastRelay(registry);
    r.FNumberOfRelaysinINi = static_cast<std::uint16_t>(inIni);
    // Boards that are registered but absent keep their numbers: an attached sum of 8 against a
    // registry maximum of 24 gives 24.
    relays = std::max(relays, inIni);
    // FNumberOfRelaysinINi above keeps the registry value uncapped; only FNumberOfRelays is cut
    // down.
    if (relays > kMaxRelayNumber) {
        r.logLines << QStringLiteral(": Relay boards define %1 relays; only relays 1 to %2 are used")
                          .arg(relays)
                          .arg(kMaxRelayNumber);
        relays = kMaxRelayNumber;
    }
    r.FNumberOfRelays = static_cast<std::uint16_t>(relays);
    return r;
}

} // namespace ha
