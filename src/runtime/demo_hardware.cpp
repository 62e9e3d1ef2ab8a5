/*
 * Describes the demo installation: two simulated board specs, a lookup that turns either demo
 * serial into its relay-board definition, and the sensor and relay names the demo's descriptions
 * use.
 */
#include "runtime/demo_hardware.h"

namespace ha {

std::vector<d2xx::SimulatedBoardSpec> demoBoards()
{
    return {
        {kDemoBoard8Serial, "FT245R USB FIFO (simulated 8 relays)", 0, true, true},
        {kDemoBoard4Serial, "FT245R USB FIFO (simulated 4 relays)", 0, true, true},
    };
}

DeviceDefinitionLookup demoDefinitions()
{
    // The lookup answers only the two demo serials; any other serial yields nullopt and stays
    // undefined here.
    return [](const QString& serial) -> std::optional<TFTDIinterface> {
        TFTDIinterface d(serial);
        d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
        if (serial == QLatin1String(kDemoBoard8Serial)) {
            d.setRelayBoard(TRelayboard::rb8);
            d.FirstRelay = 1;
            d.LastRelay = 8;
            d.ContactModes = TContactModes::cmNormal;
            d.RelayboardDescription = QStringLiteral("8 channel relay board");
        } else if (serial == QLatin1String(kDemoBoard4Serial)) {
            d.setRelayBoard(TRelayboard::rb4);
            // The four-relay board continues after the eight-relay board's 1-8, so its relays are
            // 9-12 and no number is shared.
            d.FirstRelay = 9;
            d.LastRelay = 12;
            d.ContactModes = TContactModes::cmFirstFour;
            d.RelayboardDescription = QStringLiteral("4 channel relay board");
        } else {
            return std::nullopt;
        }
        // ContactMode is the name of the ContactModes value chosen in the branch, so it must be
        // set after it.
        d.ContactMode = contactModeName(d.ContactModes).toString();
        return d;
    };
}

std::map<QString, QString> demoSensorNames()
{
    return {
        {QStringLiteral("A6A2B3C4D5E6F728"), QStringLiteral("Living room")},
        {QStringLiteral("8FCDEF0123456710"), QStringLiteral("Hot water tank")},
        {QStringLiteral("6F11223344556628"), QStringLiteral("Outdoor")},
    };
}

QString demoRelayName(int relay)
{
    switch (relay) {
    case 1: return QStringLiteral("Boiler");
    case 2: return QStringLiteral("Boiler pump");
    case 3: return QStringLiteral("Heater");
    case 4: return QStringLiteral("Circulation pump");
    case 5: return QStringLiteral("Radiators");
    case 9: return QStringLiteral("Fountain");
    case 10: return QStringLiteral("Garden lights");
    case 11: return QStringLiteral("Gate");
    case 12: return QStringLiteral("Doorbell");
    // Relays 6-8 and any other number have no demo name and get an empty string.
    default: return {};
    }
}

} // namespace ha
