/*
 * Marks the FTDI chip behind a serial 1-Wire adapter so the board session leaves it alone. The
 * chip's USB identity is looked up under sysRoot, and its serial is added once to the session's
 * reserved adapter serials. Then devices.ini is checked: an existing section is only read, while a
 * missing one is written as a don't-care sensor interface.
 */
#include "runtime/sensor_adapter_registration.h"

#include "boards/board_session.h"
#include "boards/ftdi_registry.h"
#include "platform/serial_device_identity.h"

namespace ha {

namespace {
constexpr quint16 kFtdiVendor = 0x0403;
} // namespace

SensorAdapterRegistration registerSensorAdapter(const QString& devicePath, BoardSession& boards, const QString& sysRoot)
{
    SensorAdapterRegistration result;
    const auto identity = usbIdentityOfSerialDevice(devicePath, sysRoot);
    // A device that is not FTDI, or has no serial, returns an empty result, and nothing is
    // reserved.
    if (!identity || identity->vendorId != kFtdiVendor || identity->serial.isEmpty())
        return result;
    result.serial = identity->serial;
    QStringList reserved = boards.sensorAdapterSerials();
    if (!reserved.contains(result.serial))
        reserved << result.serial;
    boards.setSensorAdapterSerials(reserved);

    IniFile& registry = boards.registry();
    if (registry.sectionExists(result.serial)) {
        TFTDIinterface known(result.serial);
        LoadDeviceInfo(known, registry, result.serial);
        // A section of another interface type keeps its entry, and the note only says the chip is
        // still not opened as a board.
        if (!known.isDontCare())
            result.note = QStringLiteral("FTDI device %1 is the 1-Wire adapter %2 and is not opened as a board")
                              .arg(result.serial, devicePath);
        return result;
    }
    // A registry with no file path gets no section.
    if (registry.path().isEmpty())
        return result;
    TFTDIinterface adapter(result.serial);
    adapter.FTDIInterfaceType = TFTDI_InterfaceType::fiDontcare;
    adapter.isSensorInterface = true;
    if (const IniStatus saved = SaveDeviceInfo(adapter, registry, result.serial); saved)
        result.sectionWritten = true;
    else
        result.note = QStringLiteral("Cannot register the 1-Wire adapter %1 in the devices file: %2")
                          .arg(result.serial, saved.error);
    return result;
}

} // namespace ha
