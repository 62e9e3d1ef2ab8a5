// The kernel's 1-Wire subsystem as a net, on recorded sysfs trees in a
// temporary folder, with the kernel's own file formats, through the real
// acquisition thread and reading handler.

#include "acquisition_rig.h"
#include "onewire/family_table.h"
#include "onewire/scratchpad.h"
#include "onewire/tmex_messages.h"
#include "platform/tmex_crc.h"
#include "platform/w1_sysfs_net.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace ha {
namespace {

using test::AcquisitionRig;

// Degree sign, joined with a unit letter to build the expected row texts, e.g. "20.0" + kDeg +
// "C".
const QString kDeg = QStringLiteral("\u00B0");

// A DS18B20 scratchpad holding `raw` sixteenths of a degree, with its CRC.
Scratchpad b20Pad(std::int16_t raw, std::uint8_t config = 0x7F)
{
    // Bytes 0 and 1 carry raw, low byte first: 20 * 16 = 0x0140 gives 0x40, 0x01, and -162 =
    // 0xFF5E gives 0x5E, 0xFF. Byte 8 starts at 0 and is set below.
    Scratchpad pad{static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>((raw >> 8) & 0xFF), 0x4B, 0x46,
                   config, 0xFF, 0x0C, 0x10, 0};
    // The CRC covers bytes 0 to 7, so the pad passes the check; a bad pad is made by changing a
    // byte after this call.
    pad[8] = dallasCrc8(pad.data(), 8);
    return pad;
}

// A DS18S20 scratchpad: half degrees in byte 0, COUNT_REMAIN and COUNT_PER_C.
Scratchpad s20Pad(std::uint8_t halfDegrees, std::uint8_t remain, std::uint8_t perC)
{
    // Byte 1 stays 0, so only non-negative half-degree counts can be built; s20Pad(40, 0x0C, 0x10)
    // decodes as 20 - 0.25 + 4/16 = 20.0.
    Scratchpad pad{halfDegrees, 0x00, 0x4B, 0x46, 0xFF, 0xFF, remain, perC, 0};
    pad[8] = dallasCrc8(pad.data(), 8);
    return pad;
}

// `w1_slave` as the kernel's w1_therm prints it: the bytes read and the CRC
// it computed with its verdict, then the last good bytes and t= in millidegrees.
template <class... Args>
QByteArray format(const char* pattern, Args... args)
{
    // Each pattern used here yields one hex byte or a short tail, far below 64 bytes.
    char buffer[64];
    // n is the length written without the terminating zero, so the result carries no trailing NUL.
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return QByteArray(buffer, n);
}

// The first line holds the nine bytes just read and the verdict, as "72 01 … 57 : crc=57 YES". The
// second line holds lastGood and the temperature in millidegrees, 23125 for 23.125.
QByteArray kernelW1Slave(const Scratchpad& pad, const Scratchpad& lastGood, int milliCelsius)
{
    QByteArray text;
    const std::uint8_t crc = dallasCrc8(pad.data(), 8);
    for (std::uint8_t b : pad)
        text += format("%02x ", b);
    // The verdict is computed from pad itself, so a pad with a changed byte prints NO while
    // lastGood can still hold earlier good bytes.
    text += format(": crc=%02x %s\n", crc, crc == pad[8] ? "YES" : "NO");
    for (std::uint8_t b : lastGood)
        text += format("%02x ", b);
    text += format("t=%d\n", milliCelsius);
    return text;
}

QByteArray kernelW1Slave(const Scratchpad& pad, int milliCelsius)
{
    // A good read: the kernel repeats the same bytes on the second line.
    return kernelW1Slave(pad, pad, milliCelsius);
}

QString slaveName(const RomCode& rom)
{
    // Bytes 6 down to 1 build the 48-bit serial, most significant first; byte 0 goes before the
    // dash and byte 7 is not part of the name. Family 0x28 with serial 0x0000051249FF gives
    // "28-0000051249ff", in the lower-case hex that QString::arg prints.
    std::uint64_t serial = 0;
    for (int i = 6; i >= 1; --i)
        serial = (serial << 8) | rom[static_cast<std::size_t>(i)];
    return QStringLiteral("%1-%2").arg(rom[0], 2, 16, QLatin1Char('0')).arg(serial, 12, 16, QLatin1Char('0'));
}

// /sys/bus/w1/devices as the kernel lays it out: a link per master and per
// slave; each master's folder holds its slaves' folders and its attributes.
class W1Tree {
public:
    // The temporary folder and all it holds is deleted with the W1Tree; root() is its devices
    // subfolder.
    W1Tree() { QDir(dir_.path()).mkpath(QStringLiteral("devices")); }

    QString root() const { return dir_.path() + QStringLiteral("/devices"); }

    void addMaster(const QString& master, bool bulkRead = false)
    {
        // The master's real folder lives outside devices; devices holds only a symlink to it.
        const QString real = dir_.path() + QStringLiteral("/sysdevices/") + master;
        QDir().mkpath(real);
        QFile::link(real, root() + u'/' + master);
        // Attribute files end in a newline, as the kernel writes them.
        write(master + QStringLiteral("/w1_master_name"), master.toLatin1() + '\n');
        if (bulkRead)
            write(master + QStringLiteral("/therm_bulk_read"), "0\n");
        // A new master has no slaves yet, so its list reads "not found.".
        listSlaves(master);
    }

    void addSlave(const QString& master, const RomCode& rom, const QByteArray& w1Slave)
    {
        const QString name = slaveName(rom);
        // The slave folder is made through the master's link, so it lands in the real master
        // folder, and a second link to it goes into devices.
        QDir().mkpath(root() + u'/' + master + u'/' + name);
        QFile::link(root() + u'/' + master + u'/' + name, root() + u'/' + name);
        write(master + u'/' + name + QStringLiteral("/w1_slave"), w1Slave);
        write(master + u'/' + name + QStringLiteral("/resolution"), "12\n");
        // id holds the eight raw ROM bytes, not text.
        write(master + u'/' + name + QStringLiteral("/id"),
              QByteArray(reinterpret_cast<const char*>(rom.data()), 8));
        // Names keep insertion order, so w1_master_slaves lists slaves in the order added, not in
        // search order.
        slaves_[master] << name;
        listSlaves(master);
    }

    void setReading(const QString& master, const RomCode& rom, const QByteArray& w1Slave)
    {
        // Only w1_slave changes; the slave list and other attributes stay, so the next pass finds
        // the same device with a new reading.
        write(master + u'/' + slaveName(rom) + QStringLiteral("/w1_slave"), w1Slave);
    }

    // The device is gone but the kernel has not yet taken it off the list.
    void removeSlaveFolder(const QString& master, const RomCode& rom)
    {
        // slaves_ is left unchanged, so w1_master_slaves still names a slave whose folder and link
        // are gone.
        QDir(root() + u'/' + master + u'/' + slaveName(rom)).removeRecursively();
        QFile::remove(root() + u'/' + slaveName(rom));
    }

    QByteArray read(const QString& relative) const
    {
        QFile file(root() + u'/' + relative);
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void listSlaves(const QString& master)
    {
        const QStringList names = slaves_.value(master);
        // With no slaves the file reads "not found.", otherwise one name per line with a trailing
        // newline; the count file follows the same list.
        write(master + QStringLiteral("/w1_master_slaves"),
              names.isEmpty() ? QByteArray("not found.\n") : names.join(u'\n').toLatin1() + '\n');
        write(master + QStringLiteral("/w1_master_slave_count"), QByteArray::number(names.size()) + '\n');
    }

    void write(const QString& relative, const QByteArray& data)
    {
        QFile file(root() + u'/' + relative);
        // An ASSERT in a void helper returns only from this helper; the test is marked failed but
        // the caller goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        file.write(data);
    }

    QTemporaryDir dir_;
    // Slave names per master in the order added; listSlaves writes them out.
    QMap<QString, QStringList> slaves_;
};

const QString kMaster = QStringLiteral("w1_bus_master1");

// One sensor, read at 20 °C in the first pass and from a recording in the second.
struct RecordedCase {
    const char* name;
    // kFamilyDs18s20 gives a DS18S20 pad for the first pass, other families a DS18B20 pad.
    std::uint8_t family;
    QByteArray second;   // empty: the slave's folder is gone
    QString value;       // the row's value text after the second pass
    // Value of the host's single stored record after the second pass; nullopt means nothing is
    // stored.
    std::optional<double> stored;
    // CRC text expected in the thread status after the second pass.
    QString crcText;
    // Expected failed and powerOn flags of the row after the second pass.
    bool failed = false;
    bool powerOn = false;
};

void PrintTo(const RecordedCase& c, std::ostream* os) { *os << c.name; }

class KernelRecordings : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(KernelRecordings, SecondPassGivesRowTextAndStoringDecision)
{
    const RecordedCase& c = GetParam();
    W1Tree tree;
    tree.addMaster(kMaster);
    // With family 0x28 this serial gives the folder name 28-0000051249ff.
    const RomCode rom = makeRomCode(c.family, 0x0000051249FF);
    // Both families read exactly 20 °C first: 320 sixteenths, or 40 half degrees with 0x0C
    // remaining of 0x10.
    const Scratchpad first = c.family == kFamilyDs18s20 ? s20Pad(40, 0x0C, 0x10) : b20Pad(20 * 16);
    tree.addSlave(kMaster, rom, kernelW1Slave(first, 20000));

    AcquisitionRig rig(std::make_shared<W1SysfsNet>(tree.root()));
    SensorAcquisitionSettings settings;
    settings.intervalSeconds = 10;
    auto& thread = rig.start(settings);
    // The first pass creates the row, and the second pass is judged against it.
    ASSERT_TRUE(rig.completePass(1));
    const QString id = formatRomId(rom);
    ASSERT_NE(rig.row(id), nullptr);
    EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("20.0") + kDeg + "C");
    EXPECT_TRUE(rig.host.stored.empty()) << "a new row stores nothing";

    // An empty recording removes the device: its folder and link go, but the slave list still
    // names it.
    if (c.second.isEmpty())
        tree.removeSlaveFolder(kMaster, rom);
    else
        tree.setReading(kMaster, rom, c.second);
    ASSERT_TRUE(rig.completePass(2));

    const SensorListRow* row = rig.row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueText, c.value);
    // Both passes count as measurements, failed reads included.
    EXPECT_EQ(row->measurements, 2);
    EXPECT_EQ(row->failed, c.failed);
    EXPECT_EQ(row->powerOn, c.powerOn);
    EXPECT_EQ(row->description, familyDescription(c.family).value_or(QString()));
    // When storing is expected, exactly one record exists, from the second pass, in Celsius and
    // rounded to one decimal: 23.125 becomes 23.1.
    if (c.stored) {
        ASSERT_EQ(rig.host.stored.size(), 1u);
        EXPECT_EQ(rig.host.stored[0].id, id);
        EXPECT_EQ(rig.host.stored[0].unit, QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(rig.host.stored[0].value, *c.stored);
    } else {
        EXPECT_TRUE(rig.host.stored.empty());
    }
    const auto status = thread.status();
    // The CRC text follows the second read; tmxError stays 0 and Errormessage is expected to be
    // the disconnect text.
    EXPECT_EQ(status.CRC, c.crcText);
    EXPECT_EQ(status.tmxError, 0);
    EXPECT_EQ(status.Errormessage, QStringLiteral("1-Wire network has been disconnected"));
    // The adapter text names the single master found.
    EXPECT_EQ(rig.acquisition().adapterText(), QStringLiteral("Linux 1-Wire bus master w1_bus_master1"));
}

// Status CRC text after a read whose CRC matched.
const QString kOk = QStringLiteral("CRC check is OK!");

// Good: 0x0172 = 370 sixteenths = 23.125, shown and stored as 23.1. Negative: -162 gives -10.125,
// so -10.1. InsideThreshold: 321 gives 20.0625, shown as 20.1 but not stored, a sixteenth from the
// first pass's 20.0. PowerOn85: 0x0550 = 85.0, shown and flagged powerOn but not stored.
// LineHeldLow: an all-zero pad with t=0 must fail with the packet error text. Vanished: no folder,
// so no presence.
INSTANTIATE_TEST_SUITE_P(
    Recorded, KernelRecordings,
    ::testing::Values(
        RecordedCase{"Good", 0x28, kernelW1Slave(b20Pad(0x0172), 23125), QStringLiteral("23.1") + kDeg + "C", 23.1, kOk},
        RecordedCase{"Negative", 0x28, kernelW1Slave(b20Pad(-162), -10125), QStringLiteral("-10.1") + kDeg + "C", -10.1,
                     kOk},
        RecordedCase{"InsideThreshold", 0x28, kernelW1Slave(b20Pad(20 * 16 + 1), 20062),
                     QStringLiteral("20.1") + kDeg + "C", std::nullopt, kOk},
        RecordedCase{"CrcNo", 0x28,
                     [] {
                         // Built with a valid CRC first, so changing byte 1 afterwards makes the
                         // printed verdict NO.
                         Scratchpad bad = b20Pad(0x0172);
                         bad[1] ^= 0x04;  // a bit flipped on the wire
                         // The second line still carries the good 20 °C bytes; the row must fail
                         // with -100.0 instead of using them.
                         return kernelW1Slave(bad, b20Pad(20 * 16), 20000);
                     }(),
                     QStringLiteral("-100.0") + kDeg + "C", std::nullopt, kCrcMismatchText, true},
        RecordedCase{"PowerOn85", 0x28, kernelW1Slave(b20Pad(0x0550), 85000), QStringLiteral("85.0") + kDeg + "C",
                     std::nullopt, kOk, false, true},
        RecordedCase{"Ds18s20", 0x10, kernelW1Slave(s20Pad(0x33, 0x0C, 0x10), 25000),
                     QStringLiteral("25.0") + kDeg + "C", 25.0, kOk},
        RecordedCase{"LineHeldLow", 0x28, kernelW1Slave(Scratchpad{}, 0), QStringLiteral("-100.0") + kDeg + "C",
                     std::nullopt, QStringLiteral("Error reading or writing a packet"), true},
        RecordedCase{"Vanished", 0x28, QByteArray(), QStringLiteral("-100.0") + kDeg + "C", std::nullopt,
                     QStringLiteral("No presence on 1-Wire network"), true}),
    [](const ::testing::TestParamInfo<RecordedCase>& info) { return std::string(info.param.name); });

TEST(KernelNet, DevicesComeInSearchOrderAcrossMasters)
{
    W1Tree tree;
    tree.addMaster(QStringLiteral("w1_bus_master1"));
    tree.addMaster(QStringLiteral("w1_bus_master2"));
    // Folder names sort one way, the search (lowest bit first) another.
    const std::vector<RomCode> roms{makeRomCode(0x28, 0x000000000002), makeRomCode(0x28, 0x000000000001),
                                    makeRomCode(0x10, 0x000000000003), makeRomCode(0x01, 0x0000DEADBEEF)};
    // Slaves go into folders in an order unrelated to the search order, and across both masters,
    // so the result order must come from sorting.
    tree.addSlave(QStringLiteral("w1_bus_master1"), roms[0], kernelW1Slave(b20Pad(16 * 21), 21000));
    tree.addSlave(QStringLiteral("w1_bus_master2"), roms[1], kernelW1Slave(b20Pad(16 * 22), 22000));
    // 46 half degrees: 23 - 0.25 + 4/16 = 23.0.
    tree.addSlave(QStringLiteral("w1_bus_master2"), roms[2], kernelW1Slave(s20Pad(46, 0x0C, 0x10), 23000));
    // Family 0x01 is no thermometer; its w1_slave is left empty and its row is expected to be
    // marked notThermometer.
    tree.addSlave(QStringLiteral("w1_bus_master1"), roms[3], QByteArray());

    AcquisitionRig rig(std::make_shared<W1SysfsNet>(tree.root()));
    rig.start();
    ASSERT_TRUE(rig.completePass(1));

    std::vector<RomCode> expected = roms;
    // The expected order sorts all four ROMs with romSearchOrderLess, whichever master holds them.
    std::sort(expected.begin(), expected.end(), romSearchOrderLess);
    QStringList order;
    for (const RomCode& rom : expected)
        order << formatRomId(rom);
    // The pass snapshot and the model rows must both follow that order.
    EXPECT_EQ(rig.thread().passSnapshot().SensorList, order);
    ASSERT_EQ(rig.model.rowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.model.row(i).id, order[i]);
    EXPECT_EQ(rig.row(formatRomId(roms[1]))->valueText, QStringLiteral("22.0") + kDeg + "C");
    EXPECT_EQ(rig.row(formatRomId(roms[2]))->valueText, QStringLiteral("23.0") + kDeg + "C");
    EXPECT_TRUE(rig.row(formatRomId(roms[3]))->notThermometer);
    // Both master names appear, separated by a comma.
    EXPECT_EQ(rig.acquisition().adapterText(),
              QStringLiteral("Linux 1-Wire bus master w1_bus_master1, w1_bus_master2"));
}

TEST(KernelNet, MasterWithoutSlavesEndsEmptyPasses)
{
    W1Tree tree;
    tree.addMaster(kMaster);
    // Precondition: an empty master reports "not found." as its slave list.
    ASSERT_EQ(tree.read(kMaster + QStringLiteral("/w1_master_slaves")), QByteArray("not found.\n"));
    AcquisitionRig rig(std::make_shared<W1SysfsNet>(tree.root()));
    rig.start();
    // Two passes must finish with no rows, no error and an empty sensor list.
    ASSERT_TRUE(rig.completePass(2));
    EXPECT_EQ(rig.model.rowCount(), 0);
    const auto status = rig.thread().status();
    EXPECT_EQ(status.tmxError, 0);
    EXPECT_EQ(status.Errormessage, QStringLiteral("1-Wire network has been disconnected"));
    EXPECT_TRUE(rig.thread().passSnapshot().SensorList.isEmpty());
}

TEST(KernelNet, NoMasterOrNoSubsystemNamesWhatIsMissing)
{
    W1Tree tree;  // the folder exists, no master in it
    // The first root exists with no master in it, the second does not exist; each needs its own
    // message naming the path.
    for (const auto& [root, text] :
         {std::pair{tree.root(), QStringLiteral("No 1-Wire bus master in ") + tree.root()},
          std::pair{tree.root() + QStringLiteral("/absent"), QStringLiteral("The kernel's 1-Wire subsystem is not loaded (")
                                                                + tree.root() + QStringLiteral("/absent does not exist)")}}) {
        AcquisitionRig rig(std::make_shared<W1SysfsNet>(root));
        auto& thread = rig.start();
        // Both cases end with the thread suspended instead of running passes.
        ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
        const auto status = thread.status();
        EXPECT_EQ(status.tmxError, 1);
        EXPECT_EQ(status.Errormessage, text);
        // The kernel message must not fall back to the TMEX port-in-use text.
        EXPECT_NE(status.Errormessage, QStringLiteral("Port not available, it is being used by another application"));
    }
}

TEST(KernelNet, BulkReadConvertsAllOnceAndADeviceVanishingDuringItFails)
{
    W1Tree tree;
    tree.addMaster(kMaster, true);
    const RomCode stays = makeRomCode(0x28, 0x000000000001);
    const RomCode leaves = makeRomCode(0x28, 0x000000000003);
    // stays must be read before leaves, so removing leaves during the wait affects only the second
    // read.
    ASSERT_TRUE(romSearchOrderLess(stays, leaves));
    tree.addSlave(kMaster, stays, kernelW1Slave(b20Pad(16 * 19), 19000));
    tree.addSlave(kMaster, leaves, kernelW1Slave(b20Pad(16 * 24), 24000));

    AcquisitionRig rig(std::make_shared<W1SysfsNet>(tree.root()));
    SensorAcquisitionSettings settings;
    // 750 ms conversion wait, measured on the rig's clock.
    settings.delaytimeMs = 750;
    auto& thread = rig.start(settings);
    // The one conversion wait of the pass; the second device goes meanwhile.
    ASSERT_TRUE(rig.clock().waitForSleeper());
    // By the time the thread sleeps, it has written trigger to therm_bulk_read.
    EXPECT_EQ(tree.read(kMaster + QStringLiteral("/therm_bulk_read")), QByteArray("trigger\n"));
    tree.removeSlaveFolder(kMaster, leaves);
    ASSERT_TRUE(rig.completePass(1));

    // Reading two thermometers one after another would take 1500 ms; 750 shows a single wait.
    EXPECT_EQ(rig.clock().nowMs(), 750) << "one wait for all thermometers of the master";
    EXPECT_EQ(rig.row(formatRomId(stays))->valueText, QStringLiteral("19.0") + kDeg + "C");
    EXPECT_FALSE(rig.row(formatRomId(stays))->failed);
    EXPECT_EQ(rig.row(formatRomId(leaves))->valueText, QStringLiteral("-100.0") + kDeg + "C");
    EXPECT_TRUE(rig.row(formatRomId(leaves))->failed);
    // The status CRC text comes from the last read, which was the vanished device.
    EXPECT_EQ(thread.status().CRC, QStringLiteral("No presence on 1-Wire network"));
    // The kernel net is expected to report normal speed.
    EXPECT_EQ(thread.status().Communicationspeed, QStringLiteral("Normal communication speed"));
}

TEST(KernelNet, StopDuringTheBulkWaitEndsPromptly)
{
    W1Tree tree;
    tree.addMaster(kMaster, true);
    tree.addSlave(kMaster, makeRomCode(0x28, 1), kernelW1Slave(b20Pad(16 * 19), 19000));
    AcquisitionRig rig(std::make_shared<W1SysfsNet>(tree.root()));
    auto& thread = rig.start();
    ASSERT_TRUE(rig.clock().waitForSleeper());
    // stop() comes while the thread sleeps in the conversion wait; the pass must end without
    // posting its reading.
    thread.stop();
    rig.deliver();
    EXPECT_EQ(rig.model.rowCount(), 0) << "an interrupted reading is not posted";
}

TEST(KernelText, SlaveNamesAndTheFirstLine)
{
    // A folder name parses back to the ROM; formatRomId ends with the serial and then the family,
    // in upper-case hex.
    const auto rom = w1SlaveRom(QStringLiteral("28-0000051249ff"));
    ASSERT_TRUE(rom.has_value());
    EXPECT_EQ(formatRomId(*rom).right(14), QStringLiteral("0000051249FF28"));
    // The name carries no byte 7, yet the parsed ROM must pass its CRC check.
    EXPECT_TRUE(romCrcValid(*rom));
    // A master's name and a serial shorter than twelve hex digits are both rejected.
    EXPECT_FALSE(w1SlaveRom(QStringLiteral("w1_bus_master1")).has_value());
    EXPECT_FALSE(w1SlaveRom(QStringLiteral("28-00000512")).has_value());

    // A well-formed kernel record gives valid, a YES verdict and the nine bytes in order.
    const auto parsed = parseW1Slave("72 01 4b 46 7f ff 0e 10 57 : crc=57 YES\n72 01 4b 46 7f ff 0e 10 57 t=23125\n");
    EXPECT_TRUE(parsed.valid);
    EXPECT_TRUE(parsed.crcYes);
    EXPECT_EQ(parsed.pad[0], 0x72);
    EXPECT_EQ(parsed.pad[8], 0x57);
    // Rejected: empty input, fewer than nine bytes, a byte that is not hex, and an unknown verdict
    // word.
    for (const QByteArray& broken : {QByteArray(), QByteArray("72 01 4b : crc=57 YES\n"),
                                     QByteArray("72 01 4b 46 7f ff 0e 10 zz : crc=57 YES\n"),
                                     QByteArray("72 01 4b 46 7f ff 0e 10 57 : crc=57 MAYBE\n")})
        EXPECT_FALSE(parseW1Slave(broken).valid) << broken.toStdString();
}

} // namespace
} // namespace ha
