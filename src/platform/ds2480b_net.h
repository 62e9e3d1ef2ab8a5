#pragma once

// The 1-Wire net on a DS2480B serial adapter, read in whole transactions: a
// thermometer costs two blocks beyond its conversion wait, each one write and
// one read (reset + Match ROM + Recall E2 + Convert T; then the end of the
// strong pull-up, reset + Match ROM + Read Scratchpad and, riding along, the
// search step for the next device). On a USB-serial adapter each read waits
// for the chip's latency timer, so this is what keeps a pass short.
//
// The same adapter can be read call by call through TmexOneWireNet.

#include "platform/ds2480b_adapter.h"
#include "platform/onewire_net.h"

#include <memory>
#include <optional>

namespace ha {

class Ds2480bNet : public OneWireNet {
public:
    explicit Ds2480bNet(std::shared_ptr<Ds2480bAdapter> adapter);

    Ds2480bAdapter& adapter() const { return *adapter_; }

    std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    NetOpenResult open(std::int16_t portNum, std::int16_t portType) override;
    bool next(RomCode& rom) override;
    ScratchpadRead readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait) override;
    NetCloseResult close() override;
    void interrupt() override;
    QString adapterNote() const override { return adapter_->latencyNote(); }

private:
    std::shared_ptr<Ds2480bAdapter> adapter_;
    std::int32_t handle_ = 0;
    TmexStateBuffer state_{};
    // The next search step's result, when it came with the last scratchpad.
    std::optional<std::int16_t> searchedAhead_;
};

} // namespace ha
