#include "platform/tmex_net.h"

namespace ha {

namespace {
constexpr std::int16_t kRecallE2 = 0xB8;
constexpr std::int16_t kConvertT = 0x44;
constexpr std::int16_t kReadScratchpad = 0xBE;
constexpr std::int16_t kReadByte = 0xFF;
} // namespace

TmexOneWireNet::TmexOneWireNet(std::shared_ptr<TmexBackend> backend) : backend_(std::move(backend)) {}

std::int16_t TmexOneWireNet::readDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    return backend_->TMReadDefaultPort(portNum, portType);
}

NetOpenResult TmexOneWireNet::open(std::int16_t portNum, std::int16_t portType)
{
    NetOpenResult result;
    handle_ = backend_->TMExtendedStartSession(portNum, portType);
    result.session = handle_;
    if (handle_ > 0)
        result.setup = backend_->TMSetup(handle_);
    if (handle_ <= 0 || result.setup != tmex::kSetupOk)
        result.problem = backend_->problemText();
    return result;
}

bool TmexOneWireNet::next(RomCode& rom)
{
    if (backend_->TMNext(handle_, state_) != 1)
        return false;
    rom_[0] = 0;
    backend_->TMRom(handle_, state_, rom_);
    for (std::size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<std::uint8_t>(rom_[i] & 0xFF);
    return true;
}

ScratchpadRead TmexOneWireNet::readScratchpad(const RomCode&, int conversionMs, const ConversionWait& wait)
{
    // The device is the one the search in the state buffer is at.
    ScratchpadRead result;
    const auto accessFailed = [&](std::int16_t code) {
        result.outcome = ScratchpadRead::Outcome::AccessFailed;
        result.code = code;
        return result;
    };

    if (const auto access = backend_->TMAccess(handle_, state_); access != 1)
        return accessFailed(access);
    backend_->TMTouchByte(handle_, kRecallE2);
    if (const auto access = backend_->TMAccess(handle_, state_); access != 1)
        return accessFailed(access);

    backend_->TMOneWireLevel(handle_, tmex::kLevelSet, tmex::kLevelStrongPullup, tmex::kPrimeAfterByte);
    backend_->TMTouchByte(handle_, kConvertT);
    if (!wait(conversionMs)) {
        backend_->TMOneWireLevel(handle_, tmex::kLevelSet, tmex::kLevelNormal, tmex::kPrimeNone);
        result.outcome = ScratchpadRead::Outcome::Interrupted;
        return result;
    }

    if (const auto valid = backend_->TMValidSession(handle_); valid != 1) {
        result.outcome = ScratchpadRead::Outcome::SessionInvalid;
        result.code = valid;
        return result;
    }
    result.level = backend_->TMOneWireLevel(handle_, tmex::kLevelSet, tmex::kLevelNormal, tmex::kPrimeNone);

    if (backend_->TMTouchBit(handle_, 1) != 1) {
        result.outcome = ScratchpadRead::Outcome::NotConverted;
        return result;
    }
    if (const auto access = backend_->TMAccess(handle_, state_); access != 1)
        return accessFailed(access);

    backend_->TMTouchByte(handle_, kReadScratchpad);
    std::int16_t crc = 0;
    for (auto& byte : result.pad) {
        byte = static_cast<std::uint8_t>(backend_->TMTouchByte(handle_, kReadByte) & 0xFF);
        if (crc >= 0)
            crc = backend_->TMCRC(1, &byte, static_cast<std::uint16_t>(crc), tmex::kCrc8);
    }
    result.crc = crc;
    return result;
}

NetCloseResult TmexOneWireNet::close()
{
    NetCloseResult result;
    result.close = backend_->TMClose(handle_);
    result.end = backend_->TMEndSession(handle_);
    handle_ = 0;
    return result;
}

void TmexOneWireNet::interrupt()
{
    backend_->interrupt();
}

} // namespace ha
