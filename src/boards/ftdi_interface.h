#pragma once

#include "boards/contact_mode.h"

#include <QString>

#include <cstdint>

namespace ha {

enum class TFTDI_InterfaceType { fiRelayBoard = 0, fiSwitchboard = 1, fiRelayAndSwitch = 2, fiDontcare = 3 };
enum class TRelayboard { rb4, rb8 };
enum class TSwitchboard { sb4, sb8 };

// What one attached FTDI chip is: a relay board with its relay range and
// contact mode, an input board, or an interface to leave alone.
struct TFTDIinterface {
    explicit TFTDIinterface(QString id = {}) : ID(std::move(id)) {}

    QString ID;
    QString FTDI_InterfaceDescription;
    TFTDI_InterfaceType FTDIInterfaceType = TFTDI_InterfaceType::fiDontcare;
    bool IsRelayboard = false;
    bool isSensorInterface = false;
    TRelayboard RelayBoard = TRelayboard::rb8;
    TSwitchboard Switchboard = TSwitchboard::sb8;
    std::uint16_t FirstRelay = 0;
    std::uint16_t LastRelay = 0;
    std::uint16_t FirstSwitch = 0;
    std::uint16_t LastSwitch = 0;
    TContactModes ContactModes = TContactModes::cmNormal;
    QString ContactMode; // the mode's name as handed to the driver; empty maps no relay
    QString RelayboardDescription;
    QString SwitchboardDescription;
    QString OtherFTDIDescription;

    bool isDontCare() const { return FTDIInterfaceType == TFTDI_InterfaceType::fiDontcare; }
    bool servesRelay(int relay) const { return FirstRelay <= relay && relay <= LastRelay; }

    // Setters with the registry's rules: the board size is only taken for
    // the matching interface type.
    void setRelayBoard(TRelayboard value);
    void setSwitchboard(TSwitchboard value);
};

} // namespace ha
