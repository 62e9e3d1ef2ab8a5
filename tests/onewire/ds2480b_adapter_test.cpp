// The DS2480B serial adapter back-end against a simulated DS2480B on a
// pseudo-terminal, which drives the bit-accurate simulated net, through the
// real acquisition thread and reading handler.

#include "acquisition_rig.h"
#include "onewire/family_table.h"
#include "onewire/tmex_messages.h"
#include "platform/ds2480b_adapter.h"
#include "platform/ds2480b_sim.h"
#include "platform/onewire_sim.h"
#include "platform/tmex_net.h"

#include <QFile>
#include <QTemporaryDir>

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

    void pullCable()
    {
        chip.pullCable();
        QFile::remove(path);
    }

    std::shared_ptr<VirtualSensorClock> clock = std::make_shared<VirtualSensorClock>();
    std::shared_ptr<OneWireSimNet> net = std::make_shared<OneWireSimNet>([c = clock] { return c->nowMs(); });
    SimulatedDs2480b chip{net};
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
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    auto sensor = addB20(*bench.net, 0x0000051249FF, 20.0);
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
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
    EXPECT_TRUE(bench.net->strongPullupActive()) << "Convert T runs under the strong pull-up";
    if (c.inConversion)
        c.inConversion(bench, *sensor);
    ASSERT_TRUE(rig.completePass(2));
    EXPECT_FALSE(bench.net->strongPullupActive());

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
    bench.net->setAttached(sensor->rom(), true);
    sensor->setCorruptCrc(false);
    sensor->setTemperature(21.0);
    ASSERT_TRUE(rig.completePass(3));
    EXPECT_EQ(rig.row(id)->valueText, QStringLiteral("21.0") + kDeg + "C");
    EXPECT_FALSE(rig.row(id)->failed);
    EXPECT_EQ(thread.status().Errormessage, QStringLiteral("1-Wire network has been disconnected"));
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
                    [](AdapterBench& b, SimDs18b20& s) { b.net->setAttached(s.rom(), false); },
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
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    std::vector<RomCode> roms;
    for (std::uint64_t serial : {0x000000000002ULL, 0x000000000001ULL, 0x00000000A1B2ULL, 0x0000A1B2C3D4ULL})
        roms.push_back(addB20(*bench.net, serial, 18.0 + static_cast<double>(serial % 7))->rom());
    auto s20 = bench.net->add(std::make_shared<SimDs18s20>(makeRomCode(kFamilyDs18s20, 0x42)));
    s20->setTemperature(25.0);
    roms.push_back(s20->rom());
    roms.push_back(bench.net->add(std::make_shared<SimRomOnlyDevice>(makeRomCode(0x01, 0xDEADBEEF)))->rom());

    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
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

TEST(Ds2480bAdapter, FasterBaudRateAfterCalibration)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    auto sensor = addB20(*bench.net, 7, 19.5);
    auto adapter = bench.adapter(115200);
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(adapter), bench.clock);
    rig.start();
    ASSERT_TRUE(rig.completePass(1)) << rig.thread().status().Errormessage.toStdString();
    EXPECT_EQ(rig.row(formatRomId(sensor->rom()))->valueText, QStringLiteral("19.5") + kDeg + "C");
    EXPECT_GT(adapter->bytesWritten(), 50u);
}

TEST(Ds2480bAdapter, AdapterUnpluggedMidPassFailsTheReadingThenNamesThePath)
{
    AdapterBench bench;
    ASSERT_TRUE(bench.started);
    auto first = addB20(*bench.net, 1, 19.0);
    auto second = addB20(*bench.net, 3, 24.0);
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
    addB20(*bench.net, 1, 19.0);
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
    bench.net->setShorted(true);
    auto adapter = bench.adapter();
    auto session = adapter->TMExtendedStartSession(0, kDs2480bPortType);
    ASSERT_GT(session, 0);
    EXPECT_EQ(adapter->TMSetup(session), tmex::kSetupShorted);
    adapter->TMClose(session);
    adapter->TMEndSession(session);

    bench.net->setShorted(false);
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
    addB20(*bench.net, 1, 19.0);
    bench.chip.setMute(true);  // every read would run to its deadline
    AcquisitionRig rig(std::make_shared<TmexOneWireNet>(bench.adapter()), bench.clock);
    auto& thread = rig.start();
    std::this_thread::sleep_for(30ms);  // inside the setup's reads
    const auto before = std::chrono::steady_clock::now();
    thread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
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
