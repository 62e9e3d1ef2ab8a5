#pragma once

// The attached boards of one run: the device list in enumeration order, the
// open handle of each, detection and opening/closing of the boards.

#include "boards/ftdi_interface.h"
#include "boards/relay_output_driver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ha {

// Looks up what a chip with this serial number is; nullopt when it is not
// defined. Detection fills the device entry from it.
using DeviceDefinitionLookup = std::function<std::optional<TFTDIinterface>(const QString& serial)>;

// The simplest definition: every chip is an eight-relay "cmNormal" board,
// numbered on from the previous one in enumeration order.
DeviceDefinitionLookup consecutiveEightRelayBoards();

struct DetectionResult {
    bool countRead = false;        // the driver answered the device count
    std::uint32_t deviceCount = 0; // FBrojUredjaja
    std::uint16_t relayCount = 0;  // FNumberOfRelays, at most 96
    QStringList log;               // lines for the error log
};

struct OpenResult {
    bool ok = true;
    QString statusText; // "Try again" + the driver's text on failure
};

class BoardSession {
public:
    explicit BoardSession(RelayOutputDriver& driver);

    // Lists the attached chips and matches each with its definition.
    DetectionResult detect(const DeviceDefinitionLookup& lookup);
    // Opens every board that is not "don't care" in bit-bang mode, all relays
    // off. Stops at the first failure; boards opened so far stay open (the
    // caller shuts down).
    OpenResult open();
    // All relays off (when asked), reset and close every open board, forget
    // the device list.
    void shutdown(bool switchOff);

    const std::vector<TFTDIinterface>& devices() const { return devices_; }
    std::vector<TFTDIinterface>& devices() { return devices_; }
    RelayOutputDriver::Handle handle(int index) const;
    bool anyOpen() const;

    // The first device whose ID equals `id`; -1 when none.
    int FindFTDIBoard(const QString& id) const;
    // The first device with FirstRelay <= relay <= LastRelay; -1 when none.
    int FindFTDIBoardbyLastRelay(int relay) const;

    RelayOutputDriver& driver() { return driver_; }

private:
    RelayOutputDriver& driver_;
    std::vector<TFTDIinterface> devices_;
    std::vector<RelayOutputDriver::Handle> handles_; // USBHandle
};

} // namespace ha
