#include "boards/usb_device_change.h"

#include "boards/ftdi_registry.h"

namespace ha {

QString deviceDisplayName(const TFTDIinterface& device)
{
    switch (device.FTDIInterfaceType) {
    case TFTDI_InterfaceType::fiRelayAndSwitch:
        return device.OtherFTDIDescription;
    case TFTDI_InterfaceType::fiDontcare:
        return device.isSensorInterface ? device.OtherFTDIDescription : device.FTDI_InterfaceDescription;
    case TFTDI_InterfaceType::fiRelayBoard:
    case TFTDI_InterfaceType::fiSwitchboard:
        break;
    }
    return deviceTypeText(device); // the board's description
}

DeviceChangeDecision USBDeviceChange(std::uint16_t vid, std::uint16_t pid, const QString& serial,
                                     TDeviceOperation operation, bool running,
                                     const std::vector<TFTDIinterface>& devices)
{
    DeviceChangeDecision d;
    if (vid != kFtdiVendorId || pid != kFt232rProductId)
        return d;
    const QString info = QStringLiteral("FTDI device info...");
    if (!running) {
        if (operation == TDeviceOperation::doInsert)
            d.balloon = BalloonNotice{info, QStringLiteral("FTDI device with ") + serial + QStringLiteral(" number is connected!"),
                                      BalloonNotice::Icon::Information, 8000};
        else
            d.balloon = BalloonNotice{info, QStringLiteral("FTDI device with ") + serial + QStringLiteral(" number is disconnected!"),
                                      BalloonNotice::Icon::Warning, 8000};
        return d;
    }
    const int index = FindFTDIBoard(devices, serial);
    if (index < 0)
        return d;
    const TFTDIinterface& device = devices[index];
    const QString name = deviceDisplayName(device) + QStringLiteral(" (") + serial + QStringLiteral(")");
    if (operation == TDeviceOperation::doInsert) {
        d.balloon = BalloonNotice{info, name + QStringLiteral(" is connected!"), BalloonNotice::Icon::Information, 10000};
        return d;
    }
    const QString gone = name + QStringLiteral(" has been disconnected!");
    if (!device.isDontCare() || device.isSensorInterface) {
        d.balloon = BalloonNotice{QStringLiteral("FTDI device error!"), gone, BalloonNotice::Icon::Error, 30000};
        d.stopAutomation = true;
        d.mailSubjectSuffix = QStringLiteral(": CV_Home_Automation hardware configuration error");
        d.mailBody = gone;
    } else {
        d.balloon = BalloonNotice{QStringLiteral("FTDI device information"),
                                  gone + QStringLiteral("\r\n") + QStringLiteral("Not included in current configuration..."),
                                  BalloonNotice::Icon::Warning, 8000};
    }
    return d;
}

} // namespace ha
