#include "boards/ftdi_interface.h"

namespace ha {

void TFTDIinterface::setRelayBoard(TRelayboard value)
{
    if (FTDIInterfaceType != TFTDI_InterfaceType::fiRelayBoard)
        return;
    RelayBoard = value;
    IsRelayboard = true;
}

void TFTDIinterface::setSwitchboard(TSwitchboard value)
{
    if (FTDIInterfaceType != TFTDI_InterfaceType::fiSwitchboard)
        return;
    Switchboard = value;
    IsRelayboard = false;
}

} // namespace ha
