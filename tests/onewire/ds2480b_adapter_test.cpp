// The DS2480B serial adapter back-end against a simulated DS2480B on a
// pseudo-terminal, which drives the bit-accurate simulated net, through the
// real acquisition thread and reading handler; read call by call and in whole
// transactions. The adapter's breaks reach the chip through the break
// channel's interposer, which this program links.

#include "acquisition_rig.h"
#include "onewire/family_table.h"
#include "onewire/onewire_status.h"
#include "onewire/tmex_messages.h"
#include "platform/ds2480b_adapter.h"
#include "platform/ds2480b_net.h"
#include "platform/ds2480b_protocol.h"
#include "platform/ds2480b_sim.h"
#include "platform/onewire_sim.h"
#include "platform/tmex_net.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace ha {
namespace {

using namespace std::chrono_literals;
using test::AcquisitionRig;

const QString kDeg = QStringLiteral("\u00B0");

// A pseudo-terminal with a simulated chip, reached through a link as
// /dev/serial/by-id/... would be; pulling the cable also removes the link.
class AdapterBench {
public:
    AdapterBench()
    {
        QString error;
        started = chip.start(&error);
        EXPECT_TRUE(started) << error.toStdString();
        path = links.path() + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0");
        EXPECT_TRUE(QFile::link(chip.devicePath(), path));
    }

    std::shared_ptr<Ds2480bAdapter> adapter(int baud = 9600)
    {
        return std::make_shared<Ds2480bAdapter>(path, baud);
    }

    // The net read call by call (TMEX-style) or in whole transactions.
    std::shared_ptr<OneWireNet> net(bool blocks, std::shared_ptr<Ds2480bAdapter> a)
    {
        if (blocks)
            return std::make_shared<Ds2480bNet>(std::move(a));
        return std::make_shared<TmexOneWireNet>(std::move(a));
    }
    std::shared_ptr<OneWireNet> net(bool blocks, int baud = 9600) { return net(blocks, adapter(baud)); }

    void pullCable()
    {
        chip.pullCable();
        QFile::remove(path);
    }

    std::shared_ptr<VirtualSensorClock> clock = std::make_shared<VirtualSensorClock>();
    std::shared_ptr<OneWireSimNet> bus = std::make_shared<OneWireSimNet>([c = clock] { return c->nowMs(); });
    SimulatedDs2480b chip{bus};
    QTemporaryDir links;
    QString path;
    bool started = false;
};

std::shared_ptr<SimDs18b20> addB20(OneWireSimNet& net, std::uint64_t serial, double celsius)
{
    auto device = net.add(std::make_shared<SimDs18b20>(makeRomCode(kFamilyDs18b20, serial)));
    device->setTemperature(celsius);
    return device;
}

// A change between a first pass at 20 °C and a second pass, made in the pause
// or during the second pass's conversion wait; the second pass's row, storing
// decision and status texts; then a third pass that reads the sensor again.
using Fault = std::function<void(AdapterBench&, SimDs18b20&)>;

struct AdapterCase {
    const char* name;
    Fault inPause;
    Fault inConversion;
    QString value;
    std::optional<double> stored;
    QString crcText;
    bool failed = false;
    bool powerOn = false;
    QString speedText = QStringLiteral("Normal communication speed");
};

void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class AdapterRecordings : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterRecordings, SecondPassGivesRowTextAndStoringDecision)
{
    const AdapterCase& c = GetParam();
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "whole transactions" : "call by call");
        AdapterBench bench;
        ASSERT_TRUE(bench.started);
        auto sensor = addB20(*bench.bus, 0x0000051249FF, 20.0);
        AcquisitionRig rig(bench.net(blocks), bench.clock);
        SensorAcquisitionSettings settings;
        settings.intervalSeconds = 10;
        auto& thread = rig.start(settings);
        ASSERT_TRUE(rig.completePass(1)) << thread.status().Errormessage.toStdString();
        const QString id = formatRomId(sensor->rom());
        ASSERT_NE(rig.row(id), nullptr);
        EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("20.0") + kDeg + "C");

        if (c.inPause)
            c.inPause(bench, *sensor);
        // Into the second pass's conversion wait.
        ASSERT_TRUE(rig.clock().advanceToNextWakeup());
        ASSERT_TRUE(rig.clock().waitForSleeper());
        EXPECT_TRUE(bench.bus->strongPullupActive()) << "Convert T runs under the strong pull-up";
        if (c.inConversion)
            c.inConversion(bench, *sensor);
        ASSERT_TRUE(rig.completePass(2));
        EXPECT_FALSE(bench.bus->strongPullupActive());

        const SensorListRow* row = rig.row(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->valueText, c.value);
        EXPECT_EQ(row->failed, c.failed);
        EXPECT_EQ(row->powerOn, c.powerOn);
        if (c.stored) {
            ASSERT_EQ(rig.host.stored.size(), 1u);
            EXPECT_DOUBLE_EQ(rig.host.stored[0].value, *c.stored);
        } else {
            EXPECT_TRUE(rig.host.stored.empty());
        }
        const auto status = thread.status();
        EXPECT_EQ(status.CRC, c.crcText);
        EXPECT_EQ(status.Communicationspeed, c.speedText);
        EXPECT_EQ(status.tmxError, 0);

        // The next pass reads the sensor again as it is.
        bench.bus->setAttached(sensor->rom(), true);
        sensor->setCorruptCrc(false);
        sensor->setTemperature(21.0);
        ASSERT_TRUE(rig.completePass(3));
        EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("21.0") + kDeg + "C");
        EXPECT_FALSE(rig.row(id)->failed);
        EXPECT_EQ(thread.status().Errormessage, QStringLiteral("1-Wire network has been disconnected"));
    }
}

const QString kOk = QStringLiteral("CRC check is OK!");

INSTANTIATE_TEST_SUITE_P(
    Faults, AdapterRecordings,
    ::testing::Values(
        AdapterCase{"Good", [](AdapterBench&, SimDs18b20& s) { s.setTemperature(23.125); }, nullptr,
                    QStringLiteral("23.1") + kDeg + "C", 23.1, kOk},
        AdapterCase{"Negative", [](AdapterBench&, SimDs18b20& s) { s.setTemperature(-10.125); }, nullptr,
                    QStringLiteral("-10.1") + kDeg + "C", -10.1, kOk},
        AdapterCase{"PowerOn85", [](AdapterBench&, SimDs18b20& s) { s.setTemperature(85.0); }, nullptr,
                    QStringLiteral("85.0") + kDeg + "C", std::nullopt, kOk, false, true},
        AdapterCase{"BadCrc", nullptr, [](AdapterBench&, SimDs18b20& s) { s.setCorruptCrc(true); },
                    QStringLiteral("-100.0") + kDeg + "C", std::nullopt, kCrcMismatchText, true},
        // The 1-Wire cable comes out of the adapter during the conversion.
        AdapterCase{"BusCablePulled", nullptr,
                    [](AdapterBench& b, SimDs18b20& s) { b.bus->setAttached(s.rom(), false); },
                    QStringLiteral("-100.0") + kDeg + "C", std::nullopt,
                    QStringLiteral("No presence on 1-Wire network"), true},
        // Noise ahead of the first scratchpad byte (after the pulse response,
        // the bit read, the reset and Match ROM, the Read Scratchpad echo):
        // the CRC catches it.
        AdapterCase{"GarbageInTheScratchpad", nullptr,
                    [](AdapterBench& b, SimDs18b20&) { b.chip.injectGarbage({0x5A}, 13); },
                    QStringLiteral("-100.0") + kDeg + "C", std::nullopt, kCrcMismatchText, true},
        // Noise ahead of the pulse response: the adapter resynchronises and
        // the reading still comes through.
        AdapterCase{"GarbageBeforeThePulseResponse", [](AdapterBench&, SimDs18b20& s) { s.setTemperature(22.5); },
                    [](AdapterBench& b, SimDs18b20&) { b.chip.injectGarbage({0x13, 0x37}); },
                    QStringLiteral("22.5") + kDeg + "C", 22.5, kOk, false, false,
                    QStringLiteral("Error in communication")}),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

TEST(Ds2480bAdapter, SearchFindsEveryDeviceInBusOrder)
{
    // Whole transactions fetch the next search step with each scratchpad;
    // the DS2401 between the thermometers is searched on its own.
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "whole transactions" : "call by call");
        AdapterBench bench;
        ASSERT_TRUE(bench.started);
        std::vector<RomCode> roms;
        for (std::uint64_t serial : {0x000000000002ULL, 0x000000000001ULL, 0x00000000A1B2ULL, 0x0000A1B2C3D4ULL})
            roms.push_back(addB20(*bench.bus, serial, 18.0 + static_cast<double>(serial % 7))->rom());
        auto s20 = bench.bus->add(std::make_shared<SimDs18s20>(makeRomCode(kFamilyDs18s20, 0x42)));
        s20->setTemperature(25.0);
        roms.push_back(s20->rom());
        roms.push_back(bench.bus->add(std::make_shared<SimRomOnlyDevice>(makeRomCode(0x01, 0xDEADBEEF)))->rom());

        AcquisitionRig rig(bench.net(blocks), bench.clock);
        rig.start();
        ASSERT_TRUE(rig.completePass(1)) << rig.thread().status().Errormessage.toStdString();
        std::sort(roms.begin(), roms.end(), romSearchOrderLess);
        QStringList order;
        for (const RomCode& rom : roms)
            order << formatRomId(rom);
        EXPECT_EQ(rig.thread().passSnapshot().SensorList, order);
        EXPECT_EQ(rig.row(formatRomId(s20->rom()))->valueText, QStringLiteral("25.0") + kDeg + "C");
        const auto lastThermometer = std::find_if(roms.rbegin(), roms.rend(), [](const RomCode& r) { return r[0] != 0x01; });
        EXPECT_EQ(rig.thread().status().Resolution, (*lastThermometer)[0] == kFamilyDs18s20
                                                        ? QStringLiteral("Calculated mode")
                                                        : QStringLiteral("12 bits resolution"));
        EXPECT_EQ(rig.acquisition().adapterText(),
                  QStringLiteral("DS90907U-type serial port adapter, port ") + QString::number(serialPortNumber(bench.path)));
    }
}

// A real chip goes back to 9600 baud and command mode on a break; each
// session starts with one. Without it the second session would find the chip
// still at 115200.
TEST(Ds2480bAdapter, SeveralPassesAtAFasterBaudRate)
{
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "whole transactions" : "call by call");
        AdapterBench bench;
        ASSERT_TRUE(bench.started);
        auto sensor = addB20(*bench.bus, 7, 19.5);
        auto adapter = bench.adapter(115200);
        AcquisitionRig rig(bench.net(blocks, adapter), bench.clock);
        auto& thread = rig.start();
        for (int pass = 1; pass <= 3; ++pass) {
            sensor->setTemperature(19.5 + pass);
            ASSERT_TRUE(rig.completePass(pass)) << thread.status().Errormessage.toStdString();
            EXPECT_EQ(thread.status().tmxError, 0) << thread.status().Errormessage.toStdString();
            EXPECT_EQ(rig.row(formatRomId(sensor->rom()))->valueText,
                      QString::number(19.5 + pass, 'f', 1) + kDeg + "C") << "pass " << pass;
        }
        EXPECT_GE(bench.chip.counters().breaks, 3);
        EXPECT_GE(bench.chip.counters().calibrations, 3);
    }
}

// Another program left the chip at 115200 baud in data mode; the break of
// the next session brings it back.
TEST(Ds2480bAdapter, RecoversAChipLeftInDataModeByAnotherProgram)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    auto sensor = addB20(*bench.bus, 9, 23.0);
    {
        const int fd = ::open(bench.chip.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
        // Timing byte, 115200 baud, then at 115200: data mode and a byte of a transfer.
        const std::uint8_t atSlowRate[] = {ds2480b::kResetCommand,
                                           ds2480b::writeParameter(ds2480b::kParamBaudRate, ds2480b::baudCode(115200))};
        ASSERT_EQ(::write(fd, atSlowRate, sizeof atSlowRate), static_cast<ssize_t>(sizeof atSlowRate));
        ::tcdrain(fd);
        ASSERT_TRUE(test::waitUntil([&] { return bench.chip.counters().received == 2; }));
        ::cfsetspeed(&tio, B115200);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
        const std::uint8_t atFastRate[] = {ds2480b::kDataMode, 0xCC};
        ASSERT_EQ(::write(fd, atFastRate, sizeof atFastRate), static_cast<ssize_t>(sizeof atFastRate));
        ASSERT_TRUE(test::waitUntil([&] { return bench.chip.counters().received == 4; }));
        ::close(fd);
    }
    const int breaksBefore = bench.chip.counters().breaks;
    AcquisitionRig rig(bench.net(true), bench.clock);
    auto& thread = rig.start();
    ASSERT_TRUE(rig.completePass(1)) << thread.status().Errormessage.toStdString();
    EXPECT_EQ(thread.status().tmxError, 0) << thread.status().Errormessage.toStdString();
    EXPECT_EQ(rig.row(formatRomId(sensor->rom()))->valueText, QStringLiteral("23.0") + kDeg + "C");
    EXPECT_GT(bench.chip.counters().breaks, breaksBefore);
}

// The slew rate, write-one time and sample offset the adapter sets act only
// at flexible speed: every 1-Wire operation runs at it.
TEST(Ds2480bAdapter, EveryOperationRunsAtFlexibleSpeed)
{
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "whole transactions" : "call by call");
        AdapterBench bench;
        ASSERT_TRUE(bench.started);
        addB20(*bench.bus, 1, 19.0);
        addB20(*bench.bus, 2, 21.0);
        AcquisitionRig rig(bench.net(blocks), bench.clock);
        rig.start();
        ASSERT_TRUE(rig.completePass(1));
        const auto counters = bench.chip.counters();
        EXPECT_EQ(counters.operationsAtSpeed[0], 0u) << "regular speed";
        EXPECT_GT(counters.operationsAtSpeed[1], 100u) << "flexible speed";
        EXPECT_EQ(counters.operationsAtSpeed[2], 0u) << "overdrive";
    }
}

// A thermometer costs two exchanges beyond its conversion, whatever the
// number of devices; call by call it costs many more.
TEST(Ds2480bAdapter, ThermometerCostsTwoExchangesInWholeTransactions)
{
    for (const bool blocks : {false, true}) {
        SCOPED_TRACE(blocks ? "whole transactions" : "call by call");
        AdapterBench bench;
        ASSERT_TRUE(bench.started);
        constexpr int kSensors = 5;
        for (int i = 0; i < kSensors; ++i)
            addB20(*bench.bus, 0x100 + 0x31 * static_cast<std::uint64_t>(i), 18.0 + i);
        auto adapter = bench.adapter();
        auto net = bench.net(blocks, adapter);
        const NetOpenResult opened = net->open(0, kDs2480bPortType);
        ASSERT_GT(opened.session, 0);
        ASSERT_EQ(opened.setup, tmex::kSetupOk);
        const auto before = adapter->roundTrips();
        RomCode rom{};
        int read = 0;
        while (net->next(rom)) {
            const ScratchpadRead pad = net->readScratchpad(rom, 750, [&](std::int64_t ms) {
                bench.clock->advance(ms);
                return true;
            });
            ASSERT_EQ(pad.outcome, ScratchpadRead::Outcome::Read);
            EXPECT_EQ(pad.crc, 0);
            read += 1;
        }
        EXPECT_EQ(read, kSensors);
        const auto exchanges = adapter->roundTrips() - before;
        if (blocks)
            EXPECT_EQ(exchanges, 1u + 2u * kSensors) << "the first search step, then two per thermometer";
        else
            EXPECT_GT(exchanges, 10u * kSensors);
        net->close();
    }
}

TEST(Ds2480bAdapter, AdapterUnpluggedMidPassFailsTheReadingThenNamesThePath)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    auto first = addB20(*bench.bus, 1, 19.0);
    auto second = addB20(*bench.bus, 3, 24.0);
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
    auto& thread = rig.start();
    ASSERT_TRUE(rig.clock().waitForSleeper());  // the first sensor's conversion
    bench.pullCable();
    ASSERT_TRUE(rig.completePass(1));
    ASSERT_EQ(rig.model.rowCount(), 1) << "the search stops with the adapter";
    EXPECT_TRUE(rig.model.row(0).failed);
    EXPECT_EQ(thread.status().CRC, QStringLiteral("Session_handle is no longer valid"));
    EXPECT_EQ(thread.status().Errormessage, QStringLiteral("Failure to communicate with hardware adapter"));

    // The next pass cannot open it: the error panel's case, with the path named.
    rig.clock().advanceToNextWakeup();
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
    EXPECT_EQ(thread.status().tmxError, 1);
    EXPECT_EQ(thread.status().Errormessage,
              QStringLiteral("1-Wire adapter %1 not found: is it plugged in?").arg(bench.path));
}

TEST(Ds2480bAdapter, SecondUserFindsThePortInUse)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    addB20(*bench.bus, 1, 19.0);
    auto holder = bench.adapter();
    const auto session = holder->TMExtendedStartSession(0, kDs2480bPortType);
    ASSERT_GT(session, 0);
    ASSERT_EQ(holder->TMSetup(session), tmex::kSetupOk);

    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
    auto& thread = rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
    EXPECT_EQ(thread.status().tmxError, 1);
    EXPECT_EQ(thread.status().Errormessage, QStringLiteral("Port not available, it is being used by another application"));
    holder->TMClose(session);
    holder->TMEndSession(session);
}

TEST(Ds2480bAdapter, ShortedNetAndSilentChipAreSetupFailures)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    bench.bus->setShorted(true);
    auto adapter = bench.adapter();
    auto session = adapter->TMExtendedStartSession(0, kDs2480bPortType);
    ASSERT_GT(session, 0);
    EXPECT_EQ(adapter->TMSetup(session), tmex::kSetupShorted);
    adapter->TMClose(session);
    adapter->TMEndSession(session);

    bench.bus->setShorted(false);
    bench.chip.setMute(true);
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
    auto& thread = rig.start();
    ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }, 10s));
    EXPECT_EQ(thread.status().tmxError, 2);
    EXPECT_EQ(thread.status().Errormessage, QStringLiteral("No answer from a DS2480B 1-Wire adapter on ") + bench.path);
}

TEST(Ds2480bAdapter, StopNeverWaitsOutAReadTimeout)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    addB20(*bench.bus, 1, 19.0);
    bench.chip.setMute(true);  // every read would run to its deadline
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
    auto& thread = rig.start();
    std::this_thread::sleep_for(30ms);  // inside the setup's reads
    const auto before = std::chrono::steady_clock::now();
    thread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
}

// Each session sets the USB-serial chip's latency timer of its own port to
// 1 ms (sysfs names the port after its device node).
TEST(Ds2480bAdapter, SessionLowersTheLatencyTimerOfItsPort)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    addB20(*bench.bus, 1, 19.0);
    QTemporaryDir sys;
    const QString timer = sys.path() + QStringLiteral("/bus/usb-serial/devices/")
                          + QFileInfo(bench.chip.devicePath()).fileName() + QStringLiteral("/latency_timer");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(timer).path()));
    {
        QFile file(timer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("16\n");
    }
    auto adapter = bench.adapter();
    adapter->setSysRoot(sys.path());
    auto net = std::make_shared<Ds2480bNet>(adapter);
    AcquisitionRig rig(net, bench.clock);
    rig.start();
    ASSERT_TRUE(rig.completePass(1));
    QFile file(timer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), "1");
    EXPECT_TRUE(net->adapterNote().isEmpty());
    EXPECT_TRUE(buildOneWireStatus(&rig.thread(), rig.acquisition().adapterText(), net->adapterNote()).note.isEmpty());

    // Without the udev rule the timer cannot be written (a read-only value
    // that not even root may write stands for it): the status window says so.
    file.close();
    ASSERT_TRUE(QFile::remove(timer));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/sys/kernel/ngroups_max"), timer));
    ASSERT_TRUE(rig.completePass(2));
    const QString note = net->adapterNote();
    EXPECT_TRUE(note.startsWith(QStringLiteral("The USB-serial chip's latency timer is "))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("could not be set to 1 ms"))) << note.toStdString();
    EXPECT_EQ(buildOneWireStatus(&rig.thread(), rig.acquisition().adapterText(), note).note, note);
}

TEST(Ds2480bAdapter, MissingOrUnsetDeviceIsNamed)
{
    QTemporaryDir dir;
    const QString absent = dir.path() + QStringLiteral("/ttyUSB7");
    EXPECT_EQ(serialPortNumber(absent), 7);
    for (const auto& [path, text] :
         {std::pair{absent, QStringLiteral("1-Wire adapter %1 not found: is it plugged in?").arg(absent)},
          std::pair{QString(), QStringLiteral("No serial 1-Wire adapter is set")}}) {
        AcquisitionRig rig(std::make_shared<TmexOneWireNet>(std::make_shared<Ds2480bAdapter>(path)));
        auto& thread = rig.start();
        ASSERT_TRUE(test::waitUntil([&] { return thread.status().suspended; }));
        EXPECT_EQ(thread.status().tmxError, 1);
        EXPECT_EQ(thread.status().Errormessage, text);
    }
}

} // namespace
} // namespace ha
