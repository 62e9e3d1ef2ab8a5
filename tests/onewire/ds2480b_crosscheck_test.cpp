// The simulated DS2480B checked against independent drivers that work with
// real adapters: Debian's digitemp_DS9097U and owserver -d. Both must find
// and read the simulated sensors exactly, so that a pass against the
// simulated chip means something on real hardware. Their breaks reach the
// chip through the break channel's interposer (LD_PRELOAD).

#include "onewire/family_table.h"
#include "onewire/scratchpad.h"
#include "onewire/sensor_thread.h"
#include "support/owserver_process.h"
#include "platform/ds2480b_sim.h"
#include "platform/onewire_sim.h"
#include "platform/owserver_net.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#ifndef HA_SERIAL_BREAK_SHIM
#error HA_SERIAL_BREAK_SHIM must name the break channel's interposer
#endif

namespace ha {
namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ROM bytes family first, as digitemp prints them and as owserver names them.
QString romInByteOrder(const RomCode& rom)
{
    QString text;
    for (const std::uint8_t byte : rom)
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// A chip on a pseudo-terminal with two DS18B20 and a DS18S20 on real time.
class SimulatedAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        expected_[addB20(0x0000051249FF, 21.5)] = 21.5;
        expected_[addB20(0x00000A1B2C3D, -10.125)] = -10.125;
        auto s20 = bus_->add(std::make_shared<SimDs18s20>(makeRomCode(kFamilyDs18s20, 0x000000000042)));
        s20->setTemperature(25.0);
        expected_[s20->rom()] = 25.0;
        QString error;
        ASSERT_TRUE(chip_.start(&error)) << error.toStdString();
    }

    RomCode addB20(std::uint64_t serial, double celsius)
    {
        auto device = bus_->add(std::make_shared<SimDs18b20>(makeRomCode(kFamilyDs18b20, serial)));
        device->setTemperature(celsius);
        return device->rom();
    }

    QProcessEnvironment withInterposer() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HA_SERIAL_BREAK_SHIM));
        return env;
    }

    std::shared_ptr<OneWireSimNet> bus_ = std::make_shared<OneWireSimNet>(steadyMs);
    SimulatedDs2480b chip_{bus_};
    std::map<RomCode, double> expected_;
};

TEST_F(SimulatedAdapter, DigitempFindsAndReadsEverySensor)
{
    const QString digitemp = QStandardPaths::findExecutable(QStringLiteral("digitemp_DS9097U"));
    ASSERT_FALSE(digitemp.isEmpty()) << "digitemp_DS9097U is missing (package digitemp, scripts/install-deps.sh)";
    QTemporaryDir dir;
    const QString rc = dir.path() + QStringLiteral("/digitemprc");
    const auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(withInterposer());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(digitemp, QStringList{QStringLiteral("-s"), chip_.devicePath(), QStringLiteral("-c"), rc} + arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromLocal8Bit(p.readAll());
    };

    // The search writes every ROM it found into its configuration.
    const QString searched = run({QStringLiteral("-i")});
    QStringList found;
    static const QRegularExpression romLine(QStringLiteral("ROM #\\d+ : ([0-9A-F]{16})"));
    for (auto it = romLine.globalMatch(searched); it.hasNext();)
        found << it.next().captured(1);
    QStringList wanted;
    for (const auto& [rom, celsius] : expected_)
        wanted << romInByteOrder(rom);
    found.sort();
    wanted.sort();
    EXPECT_EQ(found, wanted) << searched.toStdString();

    const QString read = run({QStringLiteral("-a"), QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("%R %.4C")});
    std::map<QString, double> readings;
    static const QRegularExpression readingLine(QStringLiteral("^([0-9A-F]{16}) (-?\\d+\\.\\d+)$"),
                                                QRegularExpression::MultilineOption);
    for (auto it = readingLine.globalMatch(read); it.hasNext();) {
        const auto m = it.next();
        readings[m.captured(1)] = m.captured(2).toDouble();
    }
    ASSERT_EQ(readings.size(), expected_.size()) << read.toStdString();
    for (const auto& [rom, celsius] : expected_)
        EXPECT_DOUBLE_EQ(readings[romInByteOrder(rom)], celsius) << romInByteOrder(rom).toStdString();
    EXPECT_GE(chip_.counters().breaks, 2) << "digitemp resets the chip with a break";
}

TEST_F(SimulatedAdapter, OwserverFindsAndReadsEverySensor)
{
    test::OwserverProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("-d"), chip_.devicePath()}, QStringLiteral(HA_SERIAL_BREAK_SHIM)))
        << server.error.toStdString();

    // owserver's own tools first: the listing and an uncached read each.
    std::map<RomCode, double> owread;
    for (const auto& [rom, celsius] : expected_) {
        QProcess p;
        p.start(QStringLiteral("owread"), {QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                           QStringLiteral("/uncached/") + owserverDeviceName(rom)
                                               + QStringLiteral("/temperature")});
        ASSERT_TRUE(p.waitForFinished(30000)) << "owread (package ow-shell) is needed";
        owread[rom] = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble();
    }
    EXPECT_EQ(owread, expected_);

    // Then this program's pass over owserver: the simulated net as another
    // machine's net, through an independent DS2480B driver.
    OwserverNet net(*parseOwserverUrl(server.url()));
    const NetOpenResult opened = net.open(0, kOwserverPortType);
    ASSERT_EQ(opened.session, 1) << opened.problem.toStdString();
    ASSERT_EQ(opened.setup, tmex::kSetupOk) << opened.problem.toStdString();
    std::map<RomCode, double> passed;
    RomCode rom{};
    while (net.next(rom)) {
        const ScratchpadRead read = net.readScratchpad(rom, 750, [](std::int64_t ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // the real conversion
            return true;
        });
        ASSERT_EQ(read.outcome, ScratchpadRead::Outcome::Read);
        ASSERT_EQ(read.crc, 0);
        passed[rom] = rom[0] == kFamilyDs18s20 ? decodeDs18s20(read.pad).celsius : decodeDs18b20(read.pad).celsius;
    }
    net.close();
    EXPECT_EQ(passed, expected_);
}

} // namespace
} // namespace ha
