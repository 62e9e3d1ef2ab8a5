#pragma once

// The 1-Wire net of another machine, served by owserver: the devices of its
// buses in search order, DS18B20 and DS18S20 read as temperatures. A pass
// starts one conversion of every thermometer (owserver's "simultaneous"
// conversion), waits once and reads each thermometer's last conversion; a
// server that refuses the simultaneous conversion converts per read itself.
// The temperature comes back as a number and is put into a scratchpad of the
// sensor's family, so that the same rules (failure, power-on value,
// resolution text) apply as on the other nets.
//
// The connection stays open from pass to pass and is opened again when it
// breaks; a pass that loses the server ends like one that lost its adapter.

#include "platform/onewire_net.h"
#include "platform/owserver_client.h"

#include <optional>
#include <vector>

namespace ha {

// Port type of an owserver net; the adapter interface has no number for it.
inline constexpr std::int16_t kOwserverPortType = 101;

class OwserverNet : public OneWireNet {
public:
    explicit OwserverNet(OwserverAddress address, OwserverClient::Timeouts timeouts = {});

    OwserverClient& client() { return client_; }

    std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    QString adapterText() const override;
    NetOpenResult open(std::int16_t portNum, std::int16_t portType) override;
    bool next(RomCode& rom) override;
    ScratchpadRead readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait) override;
    NetCloseResult close() override;
    void interrupt() override;

private:
    OwserverClient client_;
    std::vector<RomCode> devices_;  // this session's, in search order
    std::size_t cursor_ = 0;
    bool lost_ = false;             // the server went away during the session
    std::optional<bool> simultaneous_;  // this pass's conversion of all was started
};

// A directory entry ("/28.000028D70000.11", "28.000028D70000") as a ROM code;
// the CRC is computed when the entry has none. nullopt for other entries.
std::optional<RomCode> owserverDeviceRom(const QString& entry);
// owserver's name of a device: "28.000028D70000".
QString owserverDeviceName(const RomCode& rom);
// A scratchpad of the family that reads as `celsius` (DS18B20 at 12 bits,
// DS18S20 with its count registers), with a sound CRC.
std::array<std::uint8_t, 9> scratchpadForTemperature(std::uint8_t family, double celsius);

} // namespace ha
