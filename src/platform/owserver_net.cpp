/*
 * Presents the devices an owserver knows through the OneWireNet calls. open() connects, lists
 * "/uncached/", keeps the entries that parse as ROM codes and sorts them with romSearchOrderLess.
 * next() hands those out one by one, and readScratchpad() reads a temperature and packs it into a
 * scratchpad. close() ends the pass but keeps the connection. The first readScratchpad() of a pass
 * decides, through simultaneous_, whether the server converts all thermometers at once or each
 * read converts its own. A request that gets no reply sets lost_, which ends the device walk and
 * makes close() report an adapter failure.
 */
#include "platform/owserver_net.h"

#include "platform/tmex_crc.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace ha {

namespace {

constexpr std::uint8_t kFamilyDs18s20 = 0x10;
constexpr std::int16_t kNoPresence = 0;    // as TMAccess
constexpr std::int16_t kPacketError = -4;  // as TMCRC: "Error reading or writing a packet"

} // namespace

std::optional<RomCode> owserverDeviceRom(const QString& entry)
{
    // Accepts an optional leading slash, an optional "uncached/" and an optional trailing slash.
    // Group 1 is the family, group 2 the six serial bytes and group 3 the optional CRC. The
    // pattern is static, so it is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral("^/?(?:uncached/)?([0-9A-Fa-f]{2})\\.([0-9A-Fa-f]{12})(?:\\.([0-9A-Fa-f]{2}))?/?$"));
    const auto match = pattern.match(entry.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    RomCode rom{};
    rom[0] = static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, 16));
    // owserver writes the serial number in ROM byte order, byte 1 first.
    const QString serial = match.captured(2);
    for (int i = 0; i < 6; ++i)
        rom[1 + i] = static_cast<std::uint8_t>(serial.mid(2 * i, 2).toUInt(nullptr, 16));
    // "/28.000028D70000.11" gives 28 00 00 28 D7 00 00 11; without ".11" the last byte is
    // dallasCrc8 over the first seven.
    rom[7] = match.captured(3).isEmpty() ? dallasCrc8(rom.data(), 7)
                                         : static_cast<std::uint8_t>(match.captured(3).toUInt(nullptr, 16));
    return rom;
}

QString owserverDeviceName(const RomCode& rom)
{
    // The CRC byte is left out, so a name made here has the family-dot-serial form that
    // owserverDeviceRom parses.
    QString name = QStringLiteral("%1.").arg(rom[0], 2, 16, QLatin1Char('0'));
    for (int i = 1; i < 7; ++i)
        name += QStringLiteral("%1").arg(rom[i], 2, 16, QLatin1Char('0'));
    return name.toUpper();
}

std::array<std::uint8_t, 9> scratchpadForTemperature(std::uint8_t family, double celsius)
{
    // The fixed bytes stay for every family. Only the temperature bytes are written, plus bytes 4,
    // 6 and 7 for the DS18S20, and byte 8 is always the CRC of bytes 0 to 7.
    std::array<std::uint8_t, 9> pad{0, 0, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0};
    if (family == kFamilyDs18s20) {
        // TEMP_READ whole degrees, COUNT_PER_C 16, COUNT_REMAIN such that
        // TEMP_READ + (16 - COUNT_REMAIN) / 16 - 0.25 is the temperature.
        const int whole = static_cast<int>(std::ceil(celsius + 0.25)) - 1;
        // Example 21.3 °C: whole = ceil(21.55) - 1 = 21 and remain = 16 - lround(0.55 * 16) = 16 -
        // 9 = 7, which reads back as 21 + 9/16 - 0.25 = 21.3125. The fraction lies in (0, 1], so
        // remain stays within 0 to 16.
        const int remain = std::clamp(16 - static_cast<int>(std::lround((celsius + 0.25 - whole) * 16)), 0, 16);
        // TEMP_READ counts half degrees, so the example gives 42. A negative value passes through
        // int16, so -1 becomes FE FF.
        const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(whole * 2));
        pad[0] = static_cast<std::uint8_t>(raw & 0xFF);
        pad[1] = static_cast<std::uint8_t>(raw >> 8);
        pad[4] = 0xFF;
        pad[6] = static_cast<std::uint8_t>(remain);
        pad[7] = 0x10;
    } else {
        // Sixteenths of a degree: 21.3 * 16 = 340.8 rounds to 341 = 0x0155, so pad[0] = 0x55 and
        // pad[1] = 0x01, reading back as 21.3125.
        const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(celsius * 16)));
        pad[0] = static_cast<std::uint8_t>(raw & 0xFF);
        pad[1] = static_cast<std::uint8_t>(raw >> 8);
    }
    pad[8] = dallasCrc8(pad.data(), 8);
    return pad;
}

OwserverNet::OwserverNet(OwserverAddress address, OwserverClient::Timeouts timeouts)
    : client_(std::move(address), timeouts)
{
}

std::int16_t OwserverNet::readDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    // There is no port to choose: always port 0 with kOwserverPortType, and 1 as success.
    portNum = 0;
    portType = kOwserverPortType;
    return 1;
}

QString OwserverNet::adapterText() const
{
    return QStringLiteral("owserver at ") + client_.address().text();
}

NetOpenResult OwserverNet::open(std::int16_t, std::int16_t)
{
    NetOpenResult result;
    // Session state is reset first, so a failed connect or listing leaves no devices and next()
    // returns false at once. Unsetting simultaneous_ makes the next pass start its own conversion.
    devices_.clear();
    cursor_ = 0;
    lost_ = false;
    simultaneous_.reset();
    // Clears an earlier interrupt() so it cannot cut this session's requests short.
    client_.clearInterrupt();
    QString problem;
    // On a failed connect the session stays kDriverNotFound, and the client's message gets a
    // capital first letter.
    if (!client_.connect(&problem)) {
        result.session = tmex::kDriverNotFound;
        result.problem = problem.left(1).toUpper() + problem.mid(1);
        return result;
    }
    // "uncached": a fresh search of the buses, not the server's remembered list.
    const OwserverClient::Reply listed = client_.listDirectory(QStringLiteral("/uncached/"));
    // From here the session counts as open even if the listing fails; that failure is reported
    // through setup instead.
    result.session = 1;
    if (!listed.delivered || listed.result < 0) {
        result.setup = tmex::kAdapterCommFailure;
        result.problem = QStringLiteral("owserver at %1 could not list its 1-Wire devices: %2")
                             .arg(client_.address().text(),
                                  listed.delivered ? owserverResultText(listed.result) : listed.problem);
        return result;
    }
    // Entries are comma separated and may carry spaces or NUL bytes. Entries that are not device
    // names are skipped, and duplicates are kept.
    for (const QByteArray& entry : listed.data.split(',')) {
        if (const auto rom = owserverDeviceRom(QString::fromLatin1(entry.trimmed()).remove(QChar(0))))
            devices_.push_back(*rom);
    }
    // Stable, so entries that compare equal keep the server's order.
    std::stable_sort(devices_.begin(), devices_.end(), romSearchOrderLess);
    return result;
}

bool OwserverNet::next(RomCode& rom)
{
    // Once the session is lost no more devices are handed out, even those already listed.
    if (lost_ || cursor_ >= devices_.size())
        return false;
    rom = devices_[cursor_++];
    return true;
}

ScratchpadRead OwserverNet::readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait)
{
    ScratchpadRead result;
    // Sets lost_, so next() stops and close() reports kAdapterCommFailure, and returns result as
    // SessionInvalid with code 0.
    const auto sessionLost = [&] {
        lost_ = true;
        result.outcome = ScratchpadRead::Outcome::SessionInvalid;
        result.code = 0;
        return result;
    };

    // Unset only on the first read of a pass. A negative result from the server sets it false, and
    // every read of the pass then uses /temperature, which converts on its own.
    if (!simultaneous_) {
        // One conversion of every thermometer on the server's buses, waited for once.
        const auto started = client_.write(QStringLiteral("/simultaneous/temperature"), QByteArrayLiteral("1"));
        if (!started.delivered)
            return sessionLost();
        simultaneous_ = started.result >= 0;
        // A false from wait() means the wait was cut short: the result is Interrupted and no read
        // is done.
        if (*simultaneous_ && !wait(conversionMs)) {
            result.outcome = ScratchpadRead::Outcome::Interrupted;
            return result;
        }
    }
    const QString path = QStringLiteral("/uncached/") + owserverDeviceName(rom)
                         + (*simultaneous_ ? QStringLiteral("/latesttemp") : QStringLiteral("/temperature"));
    const OwserverClient::Reply reply = client_.read(path);
    if (!reply.delivered)
        return sessionLost();
    // The entry or device is not there: reported as AccessFailed with kNoPresence rather than as a
    // read error.
    if (reply.result == -ENOENT || reply.result == -ENODEV) {
        result.outcome = ScratchpadRead::Outcome::AccessFailed;
        result.code = kNoPresence;
        return result;
    }
    result.level = tmex::kLevelNormal;
    bool parsed = false;
    const double celsius = QString::fromLatin1(reply.data).trimmed().toDouble(&parsed);
    // An error result, unparsable text or a value outside -60 to 130 °C becomes a packet error,
    // with the pad left at its default.
    if (reply.result < 0 || !parsed || !std::isfinite(celsius) || celsius < -60 || celsius > 130) {
        result.crc = kPacketError;
        return result;
    }
    result.pad = scratchpadForTemperature(rom[0], celsius);
    result.crc = 0;
    return result;
}

NetCloseResult OwserverNet::close()
{
    NetCloseResult result;
    // lost_ is not reset here; only open() clears it.
    result.close = lost_ ? tmex::kAdapterCommFailure : 1;
    devices_.clear();
    cursor_ = 0;
    // The connection stays open for the next pass.
    return result;
}

void OwserverNet::interrupt()
{
    // Forwards to the client; open() clears it again.
    client_.interrupt();
}

} // namespace ha
