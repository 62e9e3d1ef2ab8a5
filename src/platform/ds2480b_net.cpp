/*
 * Reads the 1-Wire net on a DS2480B adapter by handing session, search and stop calls to the
 * shared adapter, and reads each thermometer with the adapter's two block transactions. next takes
 * the search result that came with the last scratchpad read when there is one, and otherwise runs
 * TMNext; both paths leave the ROM in state_.
 */
#include "platform/ds2480b_net.h"

#include "platform/tmex_crc.h"
#include "platform/tmex_search_state.h"

#include <algorithm>

namespace ha {

Ds2480bNet::Ds2480bNet(std::shared_ptr<Ds2480bAdapter> adapter) : adapter_(std::move(adapter)) {}

std::int16_t Ds2480bNet::readDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    return adapter_->TMReadDefaultPort(portNum, portType);
}

NetOpenResult Ds2480bNet::open(std::int16_t portNum, std::int16_t portType)
{
    NetOpenResult result;
    // A result held from the last session would otherwise be handed out as the first device of the
    // new one.
    searchedAhead_.reset();
    handle_ = adapter_->TMExtendedStartSession(portNum, portType);
    result.session = handle_;
    if (handle_ > 0)
        result.setup = adapter_->TMSetup(handle_);
    if (handle_ <= 0 || result.setup != tmex::kSetupOk)
        result.problem = adapter_->problemText();
    return result;
}

bool Ds2480bNet::next(RomCode& rom)
{
    std::int16_t found;
    // readScratchpadBlock has already moved state_ on to this device, so calling TMNext here would
    // step past it.
    if (searchedAhead_) {
        found = *searchedAhead_;
        searchedAhead_.reset();
    } else {
        found = adapter_->TMNext(handle_, state_);
    }
    // Only 1 means a device; 0 at the end of the search and negative error codes both give false.
    if (found != 1)
        return false;
    for (std::size_t i = 0; i < rom.size(); ++i)
        rom[i] = state_[search_state::kRomOffset + i];
    return true;
}

ScratchpadRead Ds2480bNet::readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait)
{
    ScratchpadRead result;
    using Status = Ds2480bAdapter::BlockStatus;
    const auto failed = [&](Status status) {
        result.outcome = ScratchpadRead::Outcome::AccessFailed;
        // A missing presence pulse reports code 0; any other failure reports a communication
        // failure.
        result.code = status == Status::NoPresence ? 0 : tmex::kAdapterCommFailure;
        return result;
    };

    if (const Status started = adapter_->startConversionBlock(handle_, rom.data()); started != Status::Done)
        return failed(started);
    // A false wait leaves the strong pull-up from Convert T on, so it is ended before returning.
    if (!wait(conversionMs)) {
        adapter_->endConversion();
        result.outcome = ScratchpadRead::Outcome::Interrupted;
        return result;
    }
    if (const auto valid = adapter_->TMValidSession(handle_); valid != 1) {
        result.outcome = ScratchpadRead::Outcome::SessionInvalid;
        result.code = valid;
        return result;
    }

    // The search step for the next device goes along when the search is at this one.
    const bool searchIsHere = std::equal(rom.begin(), rom.end(), state_.begin() + search_state::kRomOffset)
                              && search_state::storedSession(state_) == handle_;
    const auto block = adapter_->readScratchpadBlock(handle_, rom.data(), searchIsHere ? &state_ : nullptr);
    // Stored before the status check, so next uses a search step that came back even when this
    // read failed.
    searchedAhead_ = block.next;
    // A pull-up whose end had to be recovered shows as a communication failure in level, whatever
    // the outcome below.
    result.level = block.pullupEnded ? tmex::kLevelNormal : tmex::kAdapterCommFailure;
    if (block.status != Status::Done)
        return failed(block.status);
    if (!block.converted) {
        result.outcome = ScratchpadRead::Outcome::NotConverted;
        return result;
    }
    result.pad = block.pad;
    result.crc = dallasCrc8(block.pad.data(), block.pad.size());
    return result;
}

NetCloseResult Ds2480bNet::close()
{
    NetCloseResult result;
    searchedAhead_.reset();
    result.close = adapter_->TMClose(handle_);
    result.end = adapter_->TMEndSession(handle_);
    handle_ = 0;
    return result;
}

void Ds2480bNet::interrupt()
{
    adapter_->interrupt();
}

} // namespace ha
