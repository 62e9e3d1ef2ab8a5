#include "platform/w1_sysfs_net.h"

#include "platform/tmex_crc.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ha {

namespace {

constexpr std::int16_t kNoPresence = 0;        // as TMAccess
constexpr std::int16_t kPacketError = -4;      // as TMCRC: "Error reading or writing a packet"
constexpr std::int16_t kCrcMismatch = 1;

struct FileRead {
    bool ok = false;
    QByteArray data;
};

// Sysfs attributes are read whole with plain reads: a `w1_slave` read blocks
// while the kernel converts, and fails with an error when the device is gone.
FileRead readWhole(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileRead result{true, {}};
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.ok = false;
            break;
        }
        if (n == 0)
            break;
        result.data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return result;
}

bool writeWhole(const QString& path, const QByteArray& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return done == data.size();
}

const QRegularExpression& slaveNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-fA-F]{2})-([0-9a-fA-F]{12})$"));
    return pattern;
}

} // namespace

std::optional<RomCode> w1SlaveRom(const QString& name, const QByteArray& idBytes)
{
    const auto match = slaveNamePattern().match(name.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const auto family = static_cast<std::uint8_t>(match.captured(1).toUInt(&ok, 16));
    const std::uint64_t serial = match.captured(2).toULongLong(&ok, 16);
    RomCode rom = makeRomCode(family, serial);
    // The kernel names a slave without its CRC; its `id` file has all eight bytes.
    if (idBytes.size() == 8 && static_cast<std::uint8_t>(idBytes[0]) == family)
        rom[7] = static_cast<std::uint8_t>(idBytes[7]);
    return rom;
}

W1SlaveText parseW1Slave(const QByteArray& text)
{
    W1SlaveText parsed;
    const QByteArray firstLine = text.left(text.indexOf('\n'));
    const int colon = firstLine.indexOf(':');
    if (colon < 0)
        return parsed;
    const QList<QByteArray> bytes = firstLine.left(colon).simplified().split(' ');
    if (bytes.size() != 9)
        return parsed;
    for (int i = 0; i < 9; ++i) {
        bool ok = false;
        const uint value = bytes[i].toUInt(&ok, 16);
        if (!ok || bytes[i].size() > 2)
            return parsed;
        parsed.pad[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    const QByteArray verdict = firstLine.mid(colon + 1).simplified();
    if (!verdict.startsWith("crc="))
        return parsed;
    if (verdict.endsWith(" YES"))
        parsed.crcYes = true;
    else if (!verdict.endsWith(" NO"))
        return parsed;
    parsed.valid = true;
    return parsed;
}

W1SysfsNet::W1SysfsNet(QString devicesRoot) : root_(std::move(devicesRoot)) {}

QStringList W1SysfsNet::masters() const
{
    QDir dir(root_);
    QStringList names = dir.entryList({QStringLiteral("w1_bus_master*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // w1_bus_master2 before w1_bus_master10
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

QString W1SysfsNet::missingText() const
{
    if (!QFileInfo(root_).isDir())
        return QStringLiteral("The kernel's 1-Wire subsystem is not loaded (%1 does not exist)").arg(root_);
    if (masters().isEmpty())
        return QStringLiteral("No 1-Wire bus master in %1").arg(root_);
    return {};
}

std::int16_t W1SysfsNet::readDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    portNum = 1;
    portType = kKernelW1PortType;
    return 1;
}

QString W1SysfsNet::adapterText() const
{
    const QStringList names = masters();
    if (names.isEmpty())
        return QStringLiteral("Linux 1-Wire subsystem");
    return QStringLiteral("Linux 1-Wire bus master ") + names.join(QStringLiteral(", "));
}

std::vector<W1SysfsNet::Slave> W1SysfsNet::listSlaves() const
{
    std::vector<Slave> slaves;
    for (const QString& master : masters()) {
        const QString masterFolder = root_ + u'/' + master;
        QStringList names;
        const FileRead listed = readWhole(masterFolder + QStringLiteral("/w1_master_slaves"));
        if (listed.ok) {
            // One name a line; "not found." when the master has no slave.
            for (const QByteArray& line : listed.data.split('\n'))
                names << QString::fromLatin1(line.trimmed());
        } else {
            names = QDir(masterFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        }
        for (const QString& name : names) {
            if (!slaveNamePattern().match(name).hasMatch())
                continue;
            QString folder = masterFolder + u'/' + name;
            if (!QFileInfo(folder).isDir())
                folder = root_ + u'/' + name;
            const auto rom = w1SlaveRom(name, readWhole(folder + QStringLiteral("/id")).data);
            if (rom)
                slaves.push_back({*rom, folder, master});
        }
    }
    std::stable_sort(slaves.begin(), slaves.end(),
                     [](const Slave& a, const Slave& b) { return romSearchOrderLess(a.rom, b.rom); });
    return slaves;
}

const W1SysfsNet::Slave* W1SysfsNet::findSlave(const RomCode& rom) const
{
    for (const Slave& slave : slaves_)
        if (slave.rom == rom)
            return &slave;
    return nullptr;
}

NetOpenResult W1SysfsNet::open(std::int16_t, std::int16_t)
{
    NetOpenResult result;
    slaves_.clear();
    cursor_ = 0;
    bulkStarted_.clear();
    if (const QString missing = missingText(); !missing.isEmpty()) {
        result.session = tmex::kDriverNotFound;
        result.problem = missingPrefix_.isEmpty() ? missing : missingPrefix_ + missing.left(1).toLower() + missing.mid(1);
        return result;
    }
    slaves_ = listSlaves();
    result.session = 1;
    result.setup = tmex::kSetupOk;
    return result;
}

bool W1SysfsNet::next(RomCode& rom)
{
    if (cursor_ >= slaves_.size())
        return false;
    rom = slaves_[cursor_++].rom;
    return true;
}

ScratchpadRead W1SysfsNet::readScratchpad(const RomCode& rom, int conversionMs, const ConversionWait& wait)
{
    ScratchpadRead result;
    const Slave* slave = findSlave(rom);
    if (!slave) {
        result.outcome = ScratchpadRead::Outcome::AccessFailed;
        result.code = kNoPresence;
        return result;
    }

    // One conversion of every thermometer on the master, waited for once a pass.
    const QString bulk = root_ + u'/' + slave->master + QStringLiteral("/therm_bulk_read");
    if (!bulkStarted_[slave->master] && QFileInfo::exists(bulk) && writeWhole(bulk, "trigger\n")) {
        bulkStarted_[slave->master] = true;
        if (!wait(conversionMs)) {
            result.outcome = ScratchpadRead::Outcome::Interrupted;
            return result;
        }
        // -1: a conversion is still running after the wait.
        if (readWhole(bulk).data.trimmed() == "-1") {
            result.outcome = ScratchpadRead::Outcome::NotConverted;
            return result;
        }
    }

    // Without a bulk conversion the kernel converts on this read and waits itself.
    const FileRead read = readWhole(slave->folder + QStringLiteral("/w1_slave"));
    if (!read.ok) {
        result.outcome = ScratchpadRead::Outcome::AccessFailed;
        result.code = kNoPresence;
        return result;
    }
    result.level = tmex::kLevelNormal;
    const W1SlaveText parsed = parseW1Slave(read.data);
    if (!parsed.valid) {
        result.crc = kPacketError;
        return result;
    }
    result.pad = parsed.pad;
    // Nine zero bytes pass the CRC but are a line held low, not a scratchpad.
    if (std::all_of(parsed.pad.begin(), parsed.pad.end(), [](std::uint8_t b) { return b == 0; })) {
        result.crc = kPacketError;
        return result;
    }
    result.crc = dallasCrc8(parsed.pad.data(), parsed.pad.size());
    if (!parsed.crcYes && result.crc == 0)
        result.crc = kCrcMismatch;  // the kernel's verdict stands
    return result;
}

NetCloseResult W1SysfsNet::close()
{
    slaves_.clear();
    cursor_ = 0;
    bulkStarted_.clear();
    return {};
}

} // namespace ha
