#pragma once

// What the acquisition thread needs of a 1-Wire net, above the byte level:
// open a session, list the devices in search order, read one thermometer's
// scratchpad with its conversion wait, close the session. Results keep the
// adapter interface's result codes, so every back-end leads to the same texts.
//
// Implementations: TmexOneWireNet (the TMEX-style layer: the simulated net and
// the DS2480B serial adapter) and W1SysfsNet (the kernel's 1-Wire subsystem).

#include "platform/onewire_rom.h"
#include "platform/tmex.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace ha {

struct NetOpenResult {
    // As TMExtendedStartSession: a positive session, 0 port in use, negative errors.
    std::int32_t session = 0;
    // As TMSetup, when a session was started: 1 the net is ready.
    std::int16_t setup = tmex::kSetupOk;
    // A back-end's own account of a failure, shown instead of the code's text
    // (say, which device file is missing).
    QString problem;
};

struct NetCloseResult {
    std::int16_t close = 1;  // as TMClose
    std::int16_t end = 1;    // as TMEndSession: 0 when the session was already invalid
};

struct ScratchpadRead {
    enum class Outcome {
        Read,            // `pad` and `crc` hold what came back
        AccessFailed,    // the device did not answer its selection; `code` as TMAccess
        SessionInvalid,  // the session ended during the conversion; `code` as TMValidSession
        NotConverted,    // the conversion had not finished after the wait
        Interrupted,     // the reader was told to stop during the wait
    };
    Outcome outcome = Outcome::Read;
    std::int16_t code = 0;
    // The line level reported after the conversion (as TMOneWireLevel), when
    // the read got that far.
    std::optional<std::int16_t> level;
    std::array<std::uint8_t, 9> pad{};
    // The running Dallas CRC over all nine bytes: 0 sound, positive a
    // mismatch, negative an error code as TMCRC gives it.
    std::int16_t crc = 0;
};

// Sleeps `ms` for a conversion; false when the reader was told to stop.
using ConversionWait = std::function<bool(std::int64_t ms)>;

class OneWireNet {
public:
    virtual ~OneWireNet() = default;

    // The adapter to use, as TMReadDefaultPort: 0 or less means none is set.
    virtual std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) = 0;
    // The status bar's adapter text for adapters the port types do not name.
    virtual QString adapterText() const { return {}; }
    // Something the user should know about the adapter that is no failure
    // (a slow USB-serial setting); empty for none. Safe from any thread.
    virtual QString adapterNote() const { return {}; }

    virtual NetOpenResult open(std::int16_t portNum, std::int16_t portType) = 0;
    // The next device of the session's search, in bus order; false at the end.
    virtual bool next(RomCode& rom) = 0;
    // Selects `rom` (the device the search is at), recalls its EEPROM, starts a
    // conversion under strong pull-up, waits `conversionMs` through `wait` and
    // reads the scratchpad.
    virtual ScratchpadRead readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait) = 0;
    // Only after an open that started a session.
    virtual NetCloseResult close() = 0;

    // From another thread: the reader is being stopped, so a blocking read or
    // write should give up soon. The next open clears it.
    virtual void interrupt() {}
};

} // namespace ha
