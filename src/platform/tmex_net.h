#pragma once

// The 1-Wire net on a TMEX-style adapter: the session calls, the search with
// its state buffer, and the byte sequence that reads one thermometer (Match
// ROM, Recall E2, Convert T under strong pull-up, Read Scratchpad).

#include "platform/onewire_net.h"
#include "platform/tmex.h"

#include <memory>

namespace ha {

class TmexOneWireNet : public OneWireNet {
public:
    explicit TmexOneWireNet(std::shared_ptr<TmexBackend> backend);

    TmexBackend& backend() const { return *backend_; }

    std::int16_t readDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    NetOpenResult open(std::int16_t portNum, std::int16_t portType) override;
    bool next(RomCode& rom) override;
    ScratchpadRead readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait) override;
    NetCloseResult close() override;
    void interrupt() override;

private:
    std::shared_ptr<TmexBackend> backend_;
    std::int32_t handle_ = 0;
    TmexStateBuffer state_{};  // StateBuf
    TmexRom rom_{};            // ROM
};

} // namespace ha
