#pragma once

// The only code that switches relays: turns a relay number and its board's
// contact mode into one bit of the board's pin byte.
//
// Within a tick the driver keeps a per-board image of the pins: each open
// board is read at most once per tick, failed or not (a hung board may take a
// whole USB timeout per read), changes go to the image, and at the end of the
// tick each board whose byte changed is written once. The image is then
// dropped, so the board stays the truth.

#include "platform/d2xx.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace ha {

class RelayOutputDriver {
public:
    using Handle = d2xx::FT_HANDLE;
    using Logger = std::function<void(const QString& line)>;

    explicit RelayOutputDriver(d2xx::D2xx& d2xx);

    void setLogger(Logger logger) { logger_ = std::move(logger); }

    void SetBitBangMode(QStringView contactMode, Handle usbHandle);
    void SviOutputiOFF(QStringView contactMode, Handle usbHandle, std::uint8_t value);
    void SviOutputiON(QStringView contactMode, Handle usbHandle);
    bool GetStatusIzlaza(int izlaz, QStringView contactMode, Handle usbHandle);
    void SetStatusIzlaza(int izlaz, QStringView contactMode, Handle usbHandle);
    void SetStatusIzlazaOffON(int izlaz, bool offOn, QStringView contactMode, Handle usbHandle);

    // Per-tick image of the boards' pins (see above).
    void beginTick();
    void endTick();

    std::uint8_t Stanje = 0;   // last byte read from or written to a board
    std::uint32_t Upisano = 0; // bytes written by the last write

    d2xx::FT_STATUS lastSetBitModeStatus() const { return lastSetBitModeStatus_; }
    d2xx::FT_STATUS lastWriteStatus() const { return lastWriteStatus_; }
    d2xx::D2xx& d2xx() { return d2xx_; }

private:
    bool readPins(Handle handle);           // into Stanje; false when the read failed
    void writePins(Handle handle, bool always);
    template <typename Change>
    void changeRelay(int izlaz, QStringView contactMode, Handle handle, Change change);

    d2xx::D2xx& d2xx_;
    Logger logger_;
    bool inTick_ = false;
    std::unordered_map<Handle, std::uint8_t> image_;  // valid only within a tick
    std::unordered_map<Handle, std::uint8_t> asRead_; // what each board held when read
    std::unordered_set<Handle> unreadable_;           // boards whose read failed in this tick
    std::unordered_set<Handle> failedReads_;          // log a failing board once
    d2xx::FT_STATUS lastSetBitModeStatus_ = d2xx::FT_OK;
    d2xx::FT_STATUS lastWriteStatus_ = d2xx::FT_OK;
};

} // namespace ha
