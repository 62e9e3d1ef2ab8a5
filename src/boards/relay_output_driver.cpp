#include "boards/relay_output_driver.h"

#include "boards/contact_mode.h"
#include "boards/ft_status.h"

namespace ha {

using namespace d2xx;

RelayOutputDriver::RelayOutputDriver(D2xx& d2xx) : d2xx_(d2xx) {}

void RelayOutputDriver::beginTick()
{
    inTick_ = true;
    image_.clear();
    asRead_.clear();
    unreadable_.clear();
}

void RelayOutputDriver::endTick()
{
    // One write per board, and only for a board whose byte changed in the tick.
    for (const auto& [handle, byte] : image_) {
        auto read = asRead_.find(handle);
        if (read != asRead_.end() && read->second == byte)
            continue;
        Stanje = byte;
        lastWriteStatus_ = d2xx_.FT_Write(handle, &Stanje, 1, &Upisano);
    }
    inTick_ = false;
    image_.clear();
    asRead_.clear();
    unreadable_.clear();
}

bool RelayOutputDriver::readPins(Handle handle)
{
    if (inTick_) {
        if (auto it = image_.find(handle); it != image_.end()) {
            Stanje = it->second;
            return true;
        }
        if (unreadable_.count(handle))
            return false;
    }
    std::uint8_t pins = 0;
    const FT_STATUS s = d2xx_.FT_GetBitMode(handle, &pins);
    if (s != FT_OK) {
        if (inTick_)
            unreadable_.insert(handle);
        // The single state byte may hold another board's pins: never write it
        // back. Say so once per board until it answers again.
        if (failedReads_.insert(handle).second && logger_)
            logger_(FTStatusText(QStringLiteral("Reading relay board pins failed"), s));
        return false;
    }
    failedReads_.erase(handle);
    Stanje = pins;
    if (inTick_) {
        image_[handle] = pins;
        asRead_[handle] = pins;
    }
    return true;
}

void RelayOutputDriver::writePins(Handle handle, bool always)
{
    if (inTick_ && !always && image_.count(handle)) {
        image_[handle] = Stanje; // written once at the end of the tick
        return;
    }
    lastWriteStatus_ = d2xx_.FT_Write(handle, &Stanje, 1, &Upisano);
    if (!inTick_)
        return;
    if (lastWriteStatus_ == FT_OK) {
        image_[handle] = Stanje;
        asRead_[handle] = Stanje;
    } else {
        image_.erase(handle); // unknown now: read again next time
        asRead_.erase(handle);
    }
}

void RelayOutputDriver::SetBitBangMode(QStringView, Handle usbHandle)
{
    lastSetBitModeStatus_ = d2xx_.FT_SetBitMode(usbHandle, 0xFF, FT_BITMODE_ASYNC_BITBANG);
}

void RelayOutputDriver::SviOutputiOFF(QStringView, Handle usbHandle, std::uint8_t value)
{
    Stanje = value;
    writePins(usbHandle, true);
}

void RelayOutputDriver::SviOutputiON(QStringView contactMode, Handle usbHandle)
{
    Stanje = allRelaysOnMask(contactMode);
    writePins(usbHandle, true);
}

bool RelayOutputDriver::GetStatusIzlaza(int izlaz, QStringView contactMode, Handle usbHandle)
{
    if (usbHandle == 0)
        return false;
    if (!readPins(usbHandle))
        return false;
    const int bit = relayBit(izlaz, contactMode);
    return bit >= 0 && (Stanje & (1u << bit)) != 0;
}

template <typename Change>
void RelayOutputDriver::changeRelay(int izlaz, QStringView contactMode, Handle handle, Change change)
{
    if (handle == 0)
        return;
    if (!readPins(handle))
        return;
    const int bit = relayBit(izlaz, contactMode);
    if (bit >= 0)
        Stanje = change(Stanje, static_cast<std::uint8_t>(1u << bit));
    // Outside a tick the byte is written even when nothing changed.
    writePins(handle, false);
}

void RelayOutputDriver::SetStatusIzlaza(int izlaz, QStringView contactMode, Handle usbHandle)
{
    changeRelay(izlaz, contactMode, usbHandle,
                [](std::uint8_t b, std::uint8_t mask) { return static_cast<std::uint8_t>(b ^ mask); });
}

void RelayOutputDriver::SetStatusIzlazaOffON(int izlaz, bool offOn, QStringView contactMode, Handle usbHandle)
{
    changeRelay(izlaz, contactMode, usbHandle, [offOn](std::uint8_t b, std::uint8_t mask) {
        return static_cast<std::uint8_t>(offOn ? (b | mask) : (b & ~mask));
    });
}

} // namespace ha
