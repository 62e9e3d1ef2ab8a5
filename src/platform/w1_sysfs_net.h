#pragma once

// The 1-Wire net through the Linux kernel's 1-Wire subsystem: bus masters
// (GPIO buses, USB DS2490 adapters, I2C DS2482 masters) and their slaves under
// /sys/bus/w1/devices. The kernel searches the buses itself; a pass lists the
// slaves of every master in bus search order, and a thermometer is read
// through its `w1_slave` file, which carries the nine scratchpad bytes and the
// kernel's CRC verdict. Where a master offers `therm_bulk_read`, one
// conversion of all its thermometers is started per pass and waited for once.
//
// The folder is a parameter, so that recorded trees can stand in for sysfs.

#include "platform/onewire_net.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace ha {

// Port type of the kernel's masters; the adapter interface has no number for them.
inline constexpr std::int16_t kKernelW1PortType = 100;

inline const QString kDefaultW1DevicesRoot = QStringLiteral("/sys/bus/w1/devices");

class W1SysfsNet : public OneWireNet {
public:
    explicit W1SysfsNet(QString devicesRoot = kDefaultW1DevicesRoot);

    // Names of the bus masters in the folder, sorted ("w1_bus_master1", ...).
    QStringList masters() const;
    // What is missing when no master can be used; empty when one can.
    QString missingText() const;
    // Put in front of that text when the session cannot open, by whoever
    // chose this net ("No 1-Wire adapter: ..."); the text then starts small.
    void setMissingPrefix(QString prefix) { missingPrefix_ = std::move(prefix); }

    std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    QString adapterText() const override;
    NetOpenResult open(std::int16_t portNum, std::int16_t portType) override;
    bool next(RomCode& rom) override;
    ScratchpadRead readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait) override;
    NetCloseResult close() override;

private:
    struct Slave {
        RomCode rom{};
        QString folder;  // the slave's folder (inside its master's)
        QString master;
    };
    std::vector<Slave> listSlaves() const;
    const Slave* findSlave(const RomCode& rom) const;

    QString root_;
    QString missingPrefix_;
    std::vector<Slave> slaves_;          // this session's devices, in search order
    std::size_t cursor_ = 0;
    std::map<QString, bool> bulkStarted_; // per master: a conversion of all was started this session
};

// A slave folder name ("28-0000051249ff") as a ROM code; `idBytes` (the
// slave's `id` file, 8 bytes) gives the CRC when present, else it is computed.
std::optional<RomCode> w1SlaveRom(const QString& name, const QByteArray& idBytes = {});

// The first line of `w1_slave`: nine hex bytes, then ": crc=xx YES" or "NO".
struct W1SlaveText {
    bool valid = false;            // nine bytes and a verdict were found
    std::array<std::uint8_t, 9> pad{};
    bool crcYes = false;
};
W1SlaveText parseW1Slave(const QByteArray& text);

} // namespace ha
