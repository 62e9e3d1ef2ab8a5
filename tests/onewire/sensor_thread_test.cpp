/*
 * Tests TSensorThread and SensorAcquisition against an OneWireSimNet of simulated devices on a
 * VirtualSensorClock, so conversion waits and pauses pass in virtual time. A test adds devices,
 * starts the thread with startThread, and steps time with runUntil. runUntil waits until the
 * thread sleeps, hands over the readings collected in the recorder, and advances the clock to the
 * next wakeup. Checks compare the delivered readings, status() and passSnapshot() with the
 * devices, in bus-search order. Faults are injected through the net's result setters, some before
 * start and some while the thread waits on a conversion.
 */
#include "onewire/family_table.h"
#include "onewire/sensor_acquisition.h"
#include "onewire/sensor_thread.h"
#include "onewire/tmex_messages.h"
#include "onewire_test_support.h"
#include "platform/onewire_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace ha {
namespace {

using namespace std::chrono_literals;

QString romText(const RomCode& rom)
{
    // The eight ROM bytes are copied into a zeroed TmexRom so formatRomId yields the same text the
    // thread reports.
    TmexRom entries{};
    for (int i = 0; i < 8; ++i)
        entries[i] = rom[i];
    return formatRomId(entries);
}

// Bus order of the search: bit 0 first, the 0 branch first.
std::vector<RomCode> inSearchOrder(std::vector<RomCode> roms)
{
    // Each ROM becomes 64 characters, starting with the lowest bit of byte 0. '0' sorts before
    // '1', so at the first differing bit the ROM with a 0 comes first.
    const auto key = [](const RomCode& rom) {
        std::string k;
        for (int bit = 0; bit < 64; ++bit)
            k.push_back(((rom[bit / 8] >> (bit % 8)) & 1) ? '1' : '0');
        return k;
    };
    std::sort(roms.begin(), roms.end(), [&](const RomCode& a, const RomCode& b) { return key(a) < key(b); });
    return roms;
}

class SensorThreadTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApp(); }
    void TearDown() override
    {
        // A thread still running is stopped before the fixture's members are destroyed.
        if (thread)
            thread->stop();
    }

    std::shared_ptr<VirtualSensorClock> clock = std::make_shared<VirtualSensorClock>();
    std::shared_ptr<OneWireSimNet> net =
        std::make_shared<OneWireSimNet>([c = clock] { return c->nowMs(); });
    test::ReadingRecorder recorder;
    std::unique_ptr<TSensorThread> thread;

    TSensorThread& startThread(TDegrees degrees = dgCelsius, int delaytime = 750, int pause = 5000)
    {
        // Assigning a new thread destroys any earlier one; tests that start twice stop the first
        // beforehand.
        thread = std::make_unique<TSensorThread>(net, clock);
        thread->setDegrees(degrees);
        thread->setPort(1, 6);
        thread->setReceiver(&recorder);
        thread->setDelaytime(delaytime);
        thread->setPauza(pause);
        thread->start();
        return *thread;
    }

    // Moves virtual time from sleep to sleep until `done` holds.
    bool runUntil(const std::function<bool()>& done, int maxSteps = 200)
    {
        for (int step = 0; step < maxSteps; ++step) {
            // deliver() moves readings collected from the thread into recorder.readings.
            recorder.deliver();
            if (done())
                return true;
            // Judge only once the thread is asleep, so that time never runs past the goal.
            if (!clock->waitForSleeper(2s))
                break;
            recorder.deliver();
            if (done())
                return true;
            if (!clock->advanceToNextWakeup(2s))
                break;
        }
        recorder.deliver();
        return done();
    }

    bool firstPassDone()
    {
        return runUntil([this] { return thread->passSnapshot().EndReading; });
    }

    std::shared_ptr<SimDs18b20> addB20(std::uint64_t serial, double celsius)
    {
        // The device is added to the net and given its starting temperature.
        auto device = net->add(std::make_shared<SimDs18b20>(makeRomCode(kFamilyDs18b20, serial)));
        device->setTemperature(celsius);
        return device;
    }
};

TEST(SensorMessage, EventTypeIsTheMessageNumber)
{
    // The event type equals the message number, so readings posted as SensorReadingEvent carry
    // kSensorMessage.
    EXPECT_EQ(SensorReadingEvent::eventType(), kSensorMessage);
    SensorReading reading;
    reading.romId = QStringLiteral("7C000005124AFF28");
    const SensorReadingEvent event(reading);
    EXPECT_EQ(event.reading().romId, reading.romId);
}

TEST(RomId, ByteSevenFirstFamilyLast)
{
    // Bytes 0 to 7 plus a trailing zero. The text prints byte 7 first, so the family byte 0x28
    // ends the string.
    const TmexRom rom{0x28, 0xFF, 0x4A, 0x12, 0x05, 0x00, 0x00, 0x7C, 0};
    EXPECT_EQ(formatRomId(rom), QStringLiteral("7C000005124AFF28"));
}

TEST_F(SensorThreadTest, FullPassReportsEveryDeviceInBusOrderWithItsOwnReading)
{
    // Four devices of three kinds: readings must follow search order, not the order of adding.
    auto a = addB20(0x0000A1B2C3D4, 21.5);
    auto s20 = net->add(std::make_shared<SimDs18s20>(makeRomCode(kFamilyDs18s20, 0x000000000042)));
    s20->setTemperature(25.0);
    auto id = net->add(std::make_shared<SimRomOnlyDevice>(makeRomCode(0x01, 0x0000DEADBEEF)));
    auto b = addB20(0x000000000777, -10.125);

    startThread();
    ASSERT_TRUE(firstPassDone());
    const auto& readings = recorder.readings;
    const auto order = inSearchOrder({a->rom(), s20->rom(), id->rom(), b->rom()});
    ASSERT_EQ(readings.size(), 4u);

    for (std::size_t i = 0; i < readings.size(); ++i) {
        const auto& r = readings[i];
        SCOPED_TRACE(r.romId.toStdString());
        EXPECT_EQ(r.romId, romText(order[i]));
        EXPECT_EQ(r.family, order[i][0]);
        EXPECT_EQ(r.threadId, thread->threadId());
        EXPECT_EQ(r.pass, 0);
        EXPECT_EQ(r.description, familyDescription(r.family).value_or(QString()));
        EXPECT_FALSE(r.failed);
        EXPECT_FALSE(r.powerOn);
        if (order[i] == a->rom())
            EXPECT_DOUBLE_EQ(r.temperature, 21.5);
        else if (order[i] == b->rom())
            EXPECT_DOUBLE_EQ(r.temperature, -10.125);
        else if (order[i] == s20->rom())
            EXPECT_DOUBLE_EQ(r.temperature, 25.0);
        else {
            EXPECT_FALSE(r.isThermometer) << "the ID chip carries no temperature of another sensor";
            EXPECT_EQ(r.description,
                      QStringLiteral("(DS1990A), (DS1990R), DS2401, DS2411, 1-Wire net address (registration number) only"));
            EXPECT_FALSE(r.storable());
        }
    }

    // After the pass, the status shows the net disconnected, no active network and no sensor
    // count.
    const auto status = thread->status();
    EXPECT_EQ(status.Errormessage, QStringLiteral("1-Wire network has been disconnected"));
    EXPECT_EQ(status.CRC, QStringLiteral("CRC check is OK!"));
    EXPECT_EQ(status.Communicationspeed, QStringLiteral("Normal communication speed"));
    EXPECT_EQ(status.DelayReal, 750u);
    EXPECT_EQ(status.SensorCount, 0) << "reset at the end of the pass";
    EXPECT_EQ(status.tmxError, 0);
    EXPECT_FALSE(status.ActiveNetwork);
    // ROMid and OcitajTemperaturu follow the last thermometer read, so a non-thermometer reading
    // does not replace them.
    const auto lastThermometer = std::find_if(readings.rbegin(), readings.rend(),
                                              [](const SensorReading& r) { return r.isThermometer; });
    EXPECT_EQ(status.ROMid, lastThermometer->romId);
    EXPECT_EQ(status.OcitajTemperaturu, lastThermometer->temperature);

    const auto pass = thread->passSnapshot();
    EXPECT_TRUE(pass.EndReading);
    EXPECT_EQ(pass.Brojmerenja, 0);
    EXPECT_EQ(pass.SensorList.size(), 4);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(pass.SensorList[static_cast<int>(i)], romText(order[i]));
    EXPECT_FALSE(net->sessionOpen()) << "each pass ends its session";
}

TEST_F(SensorThreadTest, PassesRepeatAfterThePauseAndCount)
{
    addB20(1, 20.0);
    startThread(dgCelsius, 750, 60000);
    // The counter reaches 2 only after the second pause, once a third pass has begun. That is why
    // three sessions have started, and why the clock covers at least 2 × (750 + 60000) = 121500
    // ms.
    ASSERT_TRUE(runUntil([this] { return thread->Brojmerenja() >= 2; }));
    thread->stop();
    recorder.deliver();
    ASSERT_GE(recorder.readings.size(), 2u);
    EXPECT_EQ(recorder.readings[0].pass, 0);
    EXPECT_EQ(recorder.readings[1].pass, 1);
    EXPECT_GE(clock->nowMs(), 2 * (750 + 60000));
    EXPECT_EQ(net->sessionsStarted(), 3);
}

TEST_F(SensorThreadTest, FahrenheitCarriesFailedAndPowerOnAsFlags)
{
    // In Fahrenheit, 25 °C reads 77, 85 °C reads 185 with powerOn set, and the corrupt-CRC sensor
    // reads -148 with failed set.
    auto warm = addB20(1, 25.0);
    auto fresh = addB20(2, 85.0);
    auto broken = addB20(3, 20.0);
    broken->setCorruptCrc(true);
    startThread(dgFahrenheit);
    ASSERT_TRUE(firstPassDone());
    ASSERT_EQ(recorder.readings.size(), 3u);
    for (const auto& r : recorder.readings) {
        EXPECT_EQ(r.degrees, dgFahrenheit);
        if (r.romId == romText(warm->rom())) {
            EXPECT_DOUBLE_EQ(r.temperature, 77.0);
            EXPECT_TRUE(r.storable());
        } else if (r.romId == romText(fresh->rom())) {
            EXPECT_DOUBLE_EQ(r.temperature, 185.0);
            EXPECT_TRUE(r.powerOn);
            EXPECT_FALSE(r.failed);
            EXPECT_FALSE(r.storable());
        } else {
            EXPECT_DOUBLE_EQ(r.temperature, -148.0);
            EXPECT_TRUE(r.failed);
            EXPECT_FALSE(r.storable());
        }
    }
}

TEST_F(SensorThreadTest, ConversionWaitShorterThanTheSensorNeedsFails)
{
    auto s20 = net->add(std::make_shared<SimDs18s20>(makeRomCode(kFamilyDs18s20, 1)));
    s20->setTemperature(22.0);
    // A 600 ms wait is too short for this simulated device, so its reading fails at -100 and the
    // CRC status gives the conversion-not-finished text.
    startThread(dgCelsius, 600);
    ASSERT_TRUE(firstPassDone());
    ASSERT_EQ(recorder.readings.size(), 1u);
    EXPECT_TRUE(recorder.readings[0].failed);
    EXPECT_DOUBLE_EQ(recorder.readings[0].temperature, -100.0);
    EXPECT_EQ(thread->status().CRC, kConversionNotFinishedText);
}

// Faults on reading one sensor: the reading fails and the status shows why.
struct ReadFault {
    const char* name;
    // crcText is the expected status.CRC; an empty speedText means the speed text is not checked.
    bool beforeStart;  // device faults that must be in place before the search
    std::function<void(OneWireSimNet&, SimDs18b20&)> inject;
    QString crcText;
    QString speedText;
};

void PrintTo(const ReadFault& fault, std::ostream* os) { *os << fault.name; }

class SensorReadFaults : public SensorThreadTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(SensorReadFaults, FailedReadingWithItsText)
{
    const auto& fault = GetParam();
    auto good = addB20(0x000000000001, 19.0);    // read first: leaves "CRC check is OK!"
    auto faulty = addB20(0x000000000003, 23.0);
    ASSERT_EQ(inSearchOrder({good->rom(), faulty->rom()})[0], good->rom());
    if (fault.beforeStart)
        fault.inject(*net, *faulty);
    startThread();
    // Let the good sensor be read first, then break the net during the second one's conversion.
    ASSERT_TRUE(runUntil([this] { return !recorder.readings.empty(); }));
    // The thread now sleeps in the second sensor's conversion wait, where injecting the fault
    // takes effect.
    ASSERT_TRUE(clock->waitForSleeper());
    if (!fault.beforeStart)
        fault.inject(*net, *faulty);
    ASSERT_TRUE(firstPassDone());
    ASSERT_EQ(recorder.readings.size(), 2u);
    EXPECT_FALSE(recorder.readings[0].failed);
    const auto& r = recorder.readings[1];
    EXPECT_EQ(r.romId, romText(faulty->rom())) << "a failed reading keeps its own identifier";
    EXPECT_TRUE(r.failed);
    EXPECT_DOUBLE_EQ(r.temperature, -100.0);
    const auto status = thread->status();
    EXPECT_EQ(status.CRC, fault.crcText);
    if (!fault.speedText.isEmpty())
        EXPECT_EQ(status.Communicationspeed, fault.speedText);
    EXPECT_EQ(status.ROMid, romText(faulty->rom()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SensorReadFaults,
    ::testing::Values(
        ReadFault{"BadCrc", false, [](OneWireSimNet&, SimDs18b20& d) { d.setCorruptCrc(true); }, kCrcMismatchText, {}},
        // The other device still answers the reset; the leaver's slots read as all ones.
        ReadFault{"DeviceLeaves", true, [](OneWireSimNet&, SimDs18b20& d) { d.setLeavesAfterSearch(true); },
                  kCrcMismatchText, {}},
        ReadFault{"AccessNotInitialized", false, [](OneWireSimNet& n, SimDs18b20&) { n.setAccessResult(-1); },
                  QStringLiteral("Specified 1-Wire network has not been initialized with a call to the TMSetup function"), {}},
        ReadFault{"AccessUnknownCode", false, [](OneWireSimNet& n, SimDs18b20&) { n.setAccessResult(-12); },
                  QStringLiteral("TMAccess failed with code -12"), {}},
        ReadFault{"SessionGone", false, [](OneWireSimNet& n, SimDs18b20&) { n.setValidSessionResult(0); },
                  QStringLiteral("Session_handle is no longer valid"), {}},
        ReadFault{"SessionInvalid", false, [](OneWireSimNet& n, SimDs18b20&) { n.setValidSessionResult(-200); },
                  QStringLiteral(" INVALID_SESSION"), {}},
        ReadFault{"CrcPacketError", false, [](OneWireSimNet& n, SimDs18b20&) { n.setCrcResult(-4); },
                  QStringLiteral("Error reading or writing a packet"), {}}),
    [](const ::testing::TestParamInfo<ReadFault>& info) { return std::string(info.param.name); });

TEST_F(SensorThreadTest, LoneDeviceLeavingGivesNoPresence)
{
    // With no other device on the net, a leaving device gives "No presence" rather than a CRC
    // mismatch.
    addB20(1, 20.0)->setLeavesAfterSearch(true);
    startThread();
    ASSERT_TRUE(firstPassDone());
    ASSERT_EQ(recorder.readings.size(), 1u);
    EXPECT_TRUE(recorder.readings[0].failed);
    EXPECT_EQ(thread->status().CRC, QStringLiteral("No presence on 1-Wire network"));
}

TEST_F(SensorThreadTest, LevelResultSelectsTheSpeedText)
{
    addB20(1, 20.0);
    // Level result 3 changes only the speed text.
    net->setLevelResult(3);
    startThread();
    ASSERT_TRUE(firstPassDone());
    EXPECT_EQ(thread->status().Communicationspeed, QStringLiteral("Error in communication"));
    EXPECT_FALSE(recorder.readings.at(0).failed) << "the speed text alone does not fail a reading";
}

TEST_F(SensorThreadTest, EmptyNetEndsThePassDisconnectedAndStillCounts)
{
    // On an empty net the pass still ends with the disconnected message, and the count rises after
    // the pause.
    startThread(dgCelsius, 750, 1000);
    ASSERT_TRUE(runUntil([this] { return thread->Brojmerenja() >= 1; }));
    EXPECT_TRUE(recorder.readings.empty());
    EXPECT_EQ(thread->Errormessage(), QStringLiteral("1-Wire network has been disconnected"));
}

TEST_F(SensorThreadTest, CloseAndEndSessionResultsReachTheMessage)
{
    // A close result of -12 reaches the error message. The second thread then forces an
    // end-session result of 0 instead.
    net->setCloseResult(-12);
    startThread();
    ASSERT_TRUE(firstPassDone());
    EXPECT_EQ(thread->Errormessage(), QStringLiteral("Failure to communicate with hardware adapter"));
    thread->stop();

    net->setCloseResult(std::nullopt);
    net->setEndSessionResult(0);
    startThread();
    ASSERT_TRUE(firstPassDone());
    EXPECT_EQ(thread->Errormessage(), QStringLiteral("1-wire session handle is already invalid"));
}

struct SessionFault {
    const char* name;
    // start and setup force the results of session start and setup, and nullopt leaves them
    // normal. tmxError is 1 for start faults and 2 for setup faults in the table.
    std::optional<std::int32_t> start;
    std::optional<std::int16_t> setup;
    bool shorted;
    std::uint8_t tmxError;
    std::int32_t shownHandle;  // 0: not checked
    QString message;
};

void PrintTo(const SessionFault& fault, std::ostream* os) { *os << fault.name; }

class SessionFaults : public SensorThreadTest, public ::testing::WithParamInterface<SessionFault> {};

TEST_P(SessionFaults, SuspendWithErrorAndReleaseThePortOnStop)
{
    const auto& fault = GetParam();
    addB20(1, 20.0);
    net->setStartSessionResult(fault.start);
    net->setSetupResult(fault.setup);
    net->setShorted(fault.shorted);
    startThread();
    ASSERT_TRUE(test::waitUntil([this] { return thread->status().suspended; }));
    const auto status = thread->status();
    EXPECT_EQ(status.tmxError, fault.tmxError);
    EXPECT_EQ(status.Errormessage, fault.message);
    if (fault.shownHandle != 0)
        EXPECT_EQ(status.sHandle, fault.shownHandle);
    // With tmxError 1 no session opened, so setup is never called.
    if (fault.tmxError == 1)
        EXPECT_EQ(net->setupCalls(), 0) << "no setup without a session";
    EXPECT_TRUE(recorder.deliver().empty());

    thread->stop();
    EXPECT_FALSE(net->sessionOpen()) << "the real session is ended, not the shown code";
    // Stop keeps a start-fault message. For setup faults, ending the opened session replaces the
    // message with the disconnected text.
    EXPECT_EQ(thread->status().Errormessage, fault.tmxError == 1 ? fault.message : QStringLiteral("1-Wire network has been disconnected"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionFaults,
    ::testing::Values(
        SessionFault{"PortBusy", 0, std::nullopt, false, 1, 0,
                     QStringLiteral("Port not available, it is being used by another application")},
        SessionFault{"NoDriver", -201, std::nullopt, false, 1, -201,
                     QStringLiteral("Hardware specific driver not found and is required")},
        SessionFault{"InvalidSession", -200, std::nullopt, false, 1, -200, QStringLiteral("1-wire invalid session")},
        SessionFault{"Shorted", std::nullopt, std::nullopt, true, 2, 2,
                     QStringLiteral("Setup ok but 1-Wire network shorted")},
        SessionFault{"SetupFailed", std::nullopt, 0, false, 2, 0, QStringLiteral("1-wire setup failed")},
        SessionFault{"NoNetwork", std::nullopt, 3, false, 2, 3, QStringLiteral("1-Wire network does not exist")},
        SessionFault{"AdapterComm", std::nullopt, -12, false, 2, -12,
                     QStringLiteral("Failure to communicate with hardware adapter")}),
    [](const ::testing::TestParamInfo<SessionFault>& info) { return std::string(info.param.name); });

TEST_F(SensorThreadTest, ResumedThreadClosesItsSessionAndTriesAgain)
{
    addB20(1, 20.0);
    // Setup fails and suspends the thread. After the result is cleared, resume closes the session
    // and starts again, so the reading succeeds and tmxError is 0.
    net->setSetupResult(0);
    startThread(dgCelsius, 750, 1000);
    ASSERT_TRUE(test::waitUntil([this] { return thread->status().suspended; }));
    net->setSetupResult(std::nullopt);
    thread->resume();
    ASSERT_TRUE(runUntil([this] { return !recorder.readings.empty(); }));
    EXPECT_EQ(thread->tmxError(), 0);
    EXPECT_FALSE(recorder.readings[0].failed);
}

TEST_F(SensorThreadTest, StopInterruptsALongPause)
{
    addB20(1, 20.0);
    startThread(dgCelsius, 750, 86'400'000);
    ASSERT_TRUE(firstPassDone());
    // One sleeper after the first pass is the day-long pause. stop must wake it within a second of
    // real time, and the count stays 0.
    ASSERT_TRUE(test::waitUntil([this] { return clock->sleepers() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    thread->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(thread->Brojmerenja(), 0) << "the pause was not slept out";
}

TEST_F(SensorThreadTest, StopDuringConversionPostsNothingAndEndsTheSession)
{
    addB20(1, 20.0);
    startThread();
    // The first sleep of a pass is the conversion wait; stopping there posts no reading and still
    // ends the session.
    ASSERT_TRUE(test::waitUntil([this] { return clock->sleepers() == 1; }));  // conversion wait
    thread->stop();
    EXPECT_TRUE(recorder.deliver().empty());
    EXPECT_FALSE(net->sessionOpen());
}

TEST_F(SensorThreadTest, StopWithTheRealClockDoesNotWaitADay)
{
    // With the system clock the pause is a real day, so stop returning within a second shows it
    // interrupts a real wait.
    auto realClock = std::make_shared<SystemSensorClock>();
    TSensorThread realThread(net, realClock);
    realThread.setPort(1, 6);
    realThread.setPauza(86'400'000);
    realThread.start();
    ASSERT_TRUE(test::waitUntil([&] { return realThread.passSnapshot().EndReading; }));
    const auto before = std::chrono::steady_clock::now();
    realThread.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST_F(SensorThreadTest, PassIdentifiersAndEndArePublishedTogether)
{
    auto a = addB20(1, 20.0);
    auto b = addB20(2, 21.0);
    startThread(dgCelsius, 750, 1000);
    ASSERT_TRUE(firstPassDone());
    // While the next pass runs, the last completed pass stays whole.
    ASSERT_TRUE(runUntil([this] { return thread->Brojmerenja() == 1 && !thread->passSnapshot().EndReading; }));
    auto pass = thread->passSnapshot();
    EXPECT_FALSE(pass.EndReading);
    EXPECT_EQ(pass.SensorList.size(), 2);
    ASSERT_TRUE(runUntil([this] { return thread->passSnapshot().EndReading; }));
    pass = thread->passSnapshot();
    EXPECT_EQ(pass.Brojmerenja, 1);
    // The second completed pass lists both ids in search order.
    EXPECT_EQ(pass.SensorList, (QStringList{romText(inSearchOrder({a->rom(), b->rom()})[0]),
                                            romText(inSearchOrder({a->rom(), b->rom()})[1])}));
}

TEST_F(SensorThreadTest, AcquisitionReplacesItsThreadWithoutFindingThePortBusy)
{
    addB20(1, 20.0);
    SensorAcquisition acquisition(net, clock);
    SensorAcquisitionSettings settings;
    settings.intervalSeconds = 1;
    // Starting a second thread while the first is mid-conversion replaces it. A tmxError of 0 on
    // the second shows the first released the port before the second opened it.
    auto& first = acquisition.StartSensorThread(settings, &recorder);
    const auto firstId = first.threadId();
    ASSERT_TRUE(test::waitUntil([&] { return clock->sleepers() == 1; }));  // mid-conversion, session open
    auto& second = acquisition.StartSensorThread(settings, &recorder);
    EXPECT_NE(second.threadId(), firstId);
    EXPECT_FALSE(acquisition.isCurrentThread(firstId));
    EXPECT_TRUE(acquisition.isCurrentThread(second.threadId()));
    ASSERT_TRUE(runUntil([&] { return second.passSnapshot().EndReading; }));
    EXPECT_EQ(second.tmxError(), 0) << second.Errormessage().toStdString();
    // Adapter, degree and unit texts come from port 1 and the default Celsius setting.
    EXPECT_EQ(acquisition.adapterText(), QStringLiteral("USB port adapters, port 1"));
    EXPECT_EQ(acquisition.degreesText(), QStringLiteral("\u00B0C"));
    EXPECT_EQ(acquisition.unitsText(), QStringLiteral("C"));
    acquisition.StopSensorThread();
    EXPECT_EQ(acquisition.thread(), nullptr);
    EXPECT_FALSE(net->sessionOpen());
}

TEST_F(SensorThreadTest, AcquisitionFallsBackToPortOneTypeOne)
{
    // A default-port result of 0 makes the acquisition fall back to port 1, type 1, and the
    // adapter text stays empty.
    net->setDefaultPortResult(0);
    SensorAcquisition acquisition(net, clock);
    auto& t = acquisition.StartSensorThread({}, &recorder);
    ASSERT_TRUE(test::waitUntil([&] { return t.status().suspended; }));
    EXPECT_EQ(t.status().PortNum, 1);
    EXPECT_EQ(t.status().PortType, 1);
    EXPECT_EQ(t.status().Errormessage, QStringLiteral("Hardware specific driver not found and is required"))
        << "the simulated adapter is a USB one";
    EXPECT_TRUE(acquisition.adapterText().isEmpty());
}

} // namespace
} // namespace ha
