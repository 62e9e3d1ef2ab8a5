#include "boards/board_session.h"

#include "boards/ft_status.h"

#include <algorithm>

namespace ha {

using namespace d2xx;

DeviceDefinitionLookup consecutiveEightRelayBoards()
{
    auto next = std::make_shared<int>(1);
    return [next](const QString& serial) -> std::optional<TFTDIinterface> {
        TFTDIinterface d(serial);
        d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
        d.setRelayBoard(TRelayboard::rb8);
        d.FirstRelay = static_cast<std::uint16_t>(*next);
        d.LastRelay = static_cast<std::uint16_t>(*next + 7);
        d.ContactModes = TContactModes::cmNormal;
        d.ContactMode = QStringLiteral("cmNormal");
        d.RelayboardDescription = QStringLiteral("8 channel relay board");
        *next += 8;
        return d;
    };
}

BoardSession::BoardSession(RelayOutputDriver& driver) : driver_(driver) {}

DetectionResult BoardSession::detect(const DeviceDefinitionLookup& lookup)
{
    DetectionResult result;
    devices_.clear();
    handles_.clear();
    D2xx& d2xx = driver_.d2xx();
    std::uint32_t count = 0;
    if (GetFTDeviceCount(d2xx, &count) != FT_OK)
        return result;
    result.countRead = true;
    result.deviceCount = count;
    int relays = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        QString serial;
        if (ReadFTDeviceSerial(d2xx, i, &serial) != FT_OK)
            continue;
        TFTDIinterface device(serial);
        if (lookup) {
            if (auto def = lookup(serial)) {
                device = *def;
                device.ID = serial;
            }
        }
        QString description;
        if (ReadFTDeviceDescription(d2xx, i, &description) == FT_OK)
            device.FTDI_InterfaceDescription = description;
        if (device.IsRelayboard && device.LastRelay >= device.FirstRelay)
            relays += device.LastRelay - device.FirstRelay + 1;
        devices_.push_back(device);
        handles_.push_back(0);
    }
    // Relay numbers end at 96 whatever the boards claim.
    if (relays > kMaxRelayNumber) {
        result.log << QStringLiteral("Relay boards define %1 relays; only relays 1 to %2 are used")
                          .arg(relays)
                          .arg(kMaxRelayNumber);
        relays = kMaxRelayNumber;
    }
    result.relayCount = static_cast<std::uint16_t>(relays);
    return result;
}

OpenResult BoardSession::open()
{
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const TFTDIinterface& d = devices_[i];
        if (d.isDontCare())
            continue;
        const QByteArray serial = d.ID.toLatin1();
        FT_HANDLE h = 0;
        FT_STATUS s = driver_.d2xx().FT_OpenEx(serial.constData(), FT_OPEN_BY_SERIAL_NUMBER, &h);
        if (s == FT_OK) {
            handles_[i] = h;
            driver_.SetBitBangMode(d.ContactMode, h);
            s = driver_.lastSetBitModeStatus();
        }
        if (s == FT_OK) {
            driver_.SviOutputiOFF(d.ContactMode, h, 0);
            s = driver_.lastWriteStatus();
        }
        if (s != FT_OK)
            return OpenResult{false, FTStatusText(QStringLiteral("Try again"), s)};
    }
    return {};
}

void BoardSession::shutdown(bool switchOff)
{
    if (switchOff) {
        for (std::size_t i = 0; i < devices_.size(); ++i)
            if (handles_[i] != 0 && !devices_[i].isDontCare())
                driver_.SviOutputiOFF(devices_[i].ContactMode, handles_[i], 0);
    }
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (handles_[i] != 0 && !devices_[i].isDontCare()) {
            driver_.d2xx().FT_ResetPort(handles_[i]);
            driver_.d2xx().FT_Close(handles_[i]);
        }
        handles_[i] = 0;
    }
    devices_.clear();
    handles_.clear();
}

RelayOutputDriver::Handle BoardSession::handle(int index) const
{
    if (index < 0 || index >= static_cast<int>(handles_.size()))
        return 0;
    return handles_[index];
}

bool BoardSession::anyOpen() const
{
    return std::any_of(handles_.begin(), handles_.end(), [](auto h) { return h != 0; });
}

int BoardSession::FindFTDIBoard(const QString& id) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].ID == id)
            return static_cast<int>(i);
    return -1;
}

int BoardSession::FindFTDIBoardbyLastRelay(int relay) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].servesRelay(relay))
            return static_cast<int>(i);
    return -1;
}

} // namespace ha
