#pragma once

// A DS2480B serial 1-Wire adapter (DS9097U and its USB cousins) behind the
// TMEX-style interface, on a serial device such as /dev/ttyUSB0 or
// /dev/serial/by-id/... Each session opens the port, resets and calibrates
// the chip (break, timing byte, slew and timing parameters, optionally a
// faster baud rate) and checks the bus; every 1-Wire operation runs at the
// chip's flexible speed, where those parameters act. The search uses the
// chip's search accelerator; Convert T is sent bit by bit with the strong
// pull-up on its last slot, held until the line is set back to normal. Every
// exchange has a deadline, and a stop cuts any wait short.
//
// Besides the call-by-call interface, whole transactions go out as one block
// with one read for the answer (Ds2480bNet uses them): on a USB-serial chip
// every turnaround waits for the chip's latency timer.

#include "platform/serial_port.h"
#include "platform/tmex.h"

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace ha {

// The adapter's port type in the adapter interface's numbering (DS9097U).
inline constexpr std::int16_t kDs2480bPortType = 5;

class Ds2480bAdapter : public TmexBackend {
public:
    // `baud`: 9600 (the chip's own rate after reset) or a rate it is switched
    // to after calibration (19200, 57600, 115200).
    explicit Ds2480bAdapter(QString devicePath, int baud = 9600);

    const QString& devicePath() const { return path_; }
    // Where /sys is (tests hand in a tree of their own).
    void setSysRoot(QString root) { sysRoot_ = std::move(root); }
    // What the status window should know about the USB-serial chip's latency
    // timer, which each session tries to set to 1 ms; empty when all is well.
    // Safe from any thread.
    QString latencyNote() const;
    int baud() const { return baud_; }
    // Bytes written to and read from the chip since construction.
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    std::uint64_t bytesRead() const { return bytesRead_; }
    // Times the adapter waited for an answer (each costs a turnaround of the
    // USB-serial chip).
    std::uint64_t roundTrips() const { return roundTrips_; }

    // Block transactions on a session that is set up; `rom` is the device's
    // eight ROM bytes.
    enum class BlockStatus { Done, NoPresence, CommFailure };
    // Reset, Match ROM, Recall E2; reset, Match ROM, Convert T with the strong
    // pull-up after its last slot, held until readScratchpadBlock or
    // endConversion ends it.
    BlockStatus startConversionBlock(std::int32_t handle, const std::uint8_t* rom);
    struct ScratchpadBlock {
        BlockStatus status = BlockStatus::CommFailure;
        bool pullupEnded = true;  // false: the pull-up's end had to be recovered
        bool converted = false;   // the read slot after the conversion gave 1
        std::array<std::uint8_t, 9> pad{};
        // With a search ahead: as TMNext for the next device, already taken
        // into the state buffer; unset when no search was sent.
        std::optional<std::int16_t> next;
    };
    // Ends the strong pull-up, reads the conversion's slot, then reset, Match
    // ROM, Read Scratchpad and nine read bytes. With `searchAhead`, the search
    // step for the next device rides along in the same block.
    ScratchpadBlock readScratchpadBlock(std::int32_t handle, const std::uint8_t* rom, TmexStateBuffer* searchAhead);
    // Ends a strong pull-up left on (a stop during the conversion).
    void endConversion();

    std::int16_t TMReadDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    std::int32_t TMExtendedStartSession(std::int16_t portNum, std::int16_t portType) override;
    std::int16_t TMSetup(std::int32_t handle) override;
    std::int16_t TMNext(std::int32_t handle, TmexStateBuffer& state) override;
    std::int16_t TMRom(std::int32_t handle, TmexStateBuffer& state, TmexRom& rom) override;
    std::int16_t TMAccess(std::int32_t handle, TmexStateBuffer& state) override;
    std::int16_t TMTouchByte(std::int32_t handle, std::int16_t byte) override;
    std::int16_t TMTouchBit(std::int32_t handle, std::int16_t bit) override;
    std::int16_t TMOneWireLevel(std::int32_t handle, std::int16_t operation,
                                std::int16_t levelMode, std::int16_t primedMode) override;
    std::int16_t TMValidSession(std::int32_t handle) override;
    std::int16_t TMClose(std::int32_t handle) override;
    std::int16_t TMEndSession(std::int32_t handle) override;
    void interrupt() override;
    QString problemText() const override { return problem_; }

private:
    // Error code for a bus call on `handle`, or 0 when the bus may be used.
    std::int16_t busCheck(std::int32_t handle) const;
    // Sends `out` and collects `expected` response bytes; false when they do
    // not all come back in time (the port then needs a resynchronisation).
    bool exchange(const std::vector<std::uint8_t>& out, std::size_t expected, std::vector<std::uint8_t>& in);
    // Master reset, timing calibration, parameters and a 1-Wire reset: the
    // chip in command mode.
    bool synchronise();
    bool synchroniseOnce();
    // After a garbled answer: drop what is pending and synchronise again.
    void recover();
    bool endStrongPullup();
    // The search step for the device after the one `state` is at: reset,
    // Search ROM, the accelerator's 16 bytes. Its answer is 18 bytes.
    static void appendSearchStep(std::vector<std::uint8_t>& out, const TmexStateBuffer& state);
    // Takes a search step's answer into `state`: 1 a device, 0 the end.
    static std::int16_t takeSearchAnswer(const std::uint8_t* answer, TmexStateBuffer& state, std::int32_t handle);
    static bool searchAnswerSound(const std::uint8_t* answer) { return (answer[0] & 0xC0) == 0xC0; }
    static void appendMatchRom(std::vector<std::uint8_t>& out, const std::uint8_t* rom);
    static void appendData(std::vector<std::uint8_t>& out, std::uint8_t byte);

    QString path_;
    QString sysRoot_ = QStringLiteral("/sys");
    mutable std::mutex noteMutex_;
    QString latencyNote_;
    int baud_;
    SerialPort port_;
    QString problem_;
    std::int32_t session_ = 0;
    std::int32_t nextHandle_ = 1;
    bool setupDone_ = false;
    bool pullupPrimed_ = false;   // the next byte ends with a strong pull-up
    bool pullupActive_ = false;   // the strong pull-up is on until terminated
    bool commFailed_ = false;     // the session lost the adapter
    int resetState_ = -1;         // the bus after the synchronisation's reset
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t roundTrips_ = 0;
};

// The number at the end of a serial device's name (/dev/ttyUSB3 gives 3,
// following links), 0 when there is none.
std::int16_t serialPortNumber(const QString& devicePath);

} // namespace ha
