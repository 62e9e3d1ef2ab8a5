#pragma once

// The attached boards of one run: the registry, the device list in
// enumeration order with the open handle of each (USBHandle), the manager's
// rows, detection and opening/closing of the boards.

#include "boards/board_detection.h"
#include "boards/ftdi_interface.h"
#include "boards/relay_output_driver.h"
#include "config/ini_file.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace ha {

// Every chip an eight-relay "cmNormal" board, numbered on from the previous
// one: a stand-in definition for runs without a registry.
DeviceDefinitionLookup consecutiveEightRelayBoards();

struct OpenResult {
    bool ok = true;
    d2xx::FT_STATUS status = d2xx::FT_OK;
    QString statusText; // "Try again" + the driver's text on failure
    QString failedCall; // "FT_OpenEx", "FT_SetBitMode" or "FT_Write"
    QString deviceId;
};

class BoardSession {
public:
    explicit BoardSession(RelayOutputDriver& driver);

    // The registry file (devices.ini). Without a path the registry is empty
    // and lives in memory only, and chips without other definitions are taken
    // as consecutive eight-relay boards.
    void setRegistryPath(const QString& path);
    QString registryPath() const { return registry_.path(); }
    IniFile& registry() { return registry_; }
    const IniFile& registry() const { return registry_; }
    // Reads the file again; the error when it cannot be read (the memory copy
    // is then empty).
    IniStatus reloadRegistry();

    // Chips that serve the 1-Wire net (a serial adapter on an FTDI chip): never
    // opened as a board, whatever the registry says.
    void setSensorAdapterSerials(QStringList serials) { sensorAdapters_ = std::move(serials); }
    const QStringList& sensorAdapterSerials() const { return sensorAdapters_; }

    // Chips without a section get their definition from here (demo boards).
    void setFallbackDefinitions(DeviceDefinitionLookup lookup) { fallback_ = std::move(lookup); }

    // DetektujPloce: re-reads the registry, lists the chips, replaces the
    // device list and the rows. Refused (nullopt) while boards are open:
    // the device list must not change under running boards.
    std::optional<DetectionReport> detect(const std::function<void(const StatusLineUpdate&)>& progress = {});

    // Opens every board that is not "don't care" in bit-bang mode with all
    // relays off. Stops at the first failure (a status from FT_OpenEx,
    // FT_SetBitMode or the first write); boards opened so far stay open for
    // the caller to shut down.
    OpenResult open();
    // All relays off (when asked), reset and close every open board, forget
    // the device list and the rows. After switching off it waits 500 ms
    // before the first reset, so that the last write has reached every board.
    void shutdown(bool switchOff);
    // How that wait is made (tests record it instead of sleeping).
    using CloseWait = std::function<void(std::chrono::milliseconds)>;
    void setCloseWait(CloseWait wait) { closeWait_ = std::move(wait); }

    const std::vector<TFTDIinterface>& devices() const { return devices_; }
    std::vector<TFTDIinterface>& devices() { return devices_; }
    const std::vector<ManagerRow>& rows() const { return rows_; }
    std::vector<ManagerRow>& rows() { return rows_; }
    RelayOutputDriver::Handle handle(int index) const;
    bool anyOpen() const;

    // The first device whose ID equals `id`; -1 when none.
    int FindFTDIBoard(const QString& id) const;
    // The first relay board with FirstRelay <= relay <= LastRelay; -1 when none.
    int FindFTDIBoardbyLastRelay(int relay) const;

    RelayOutputDriver& driver() { return driver_; }

private:
    RelayOutputDriver& driver_;
    IniFile registry_;
    DeviceDefinitionLookup fallback_;
    QStringList sensorAdapters_;
    CloseWait closeWait_;
    std::vector<TFTDIinterface> devices_;
    std::vector<RelayOutputDriver::Handle> handles_; // USBHandle
    std::vector<ManagerRow> rows_;
};

} // namespace ha
