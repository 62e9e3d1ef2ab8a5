// Which 1-Wire net the program reads, and the error panel when there is none.

#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "platform/ds2480b_net.h"
#include "platform/owserver_net.h"
#include "platform/tmex_net.h"
#include "runtime/onewire_choice.h"
#include "runtime/sensor_station.h"
#include "support/wait_for.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

// A time source fixed at 0, passed wherever a net choice wants a clock.
std::int64_t zero() { return 0; }

TEST(OneWireChoice, DemoThenAdapterThenKernel)
{
    OneWireChoiceOptions options;
    // The demo choice wins over an adapter path set alongside it.
    options.demo = true;
    options.adapterPath = QStringLiteral("/dev/ttyUSB0");
    EXPECT_EQ(chooseOneWireNet(options, zero).kind, OneWireKind::Demo) << "--demo simulates, whatever is set";

    options.demo = false;
    // A plain device path picks the serial adapter, built as a Ds2480bNet on that path.
    const OneWireChoice adapter = chooseOneWireNet(options, zero);
    EXPECT_EQ(adapter.kind, OneWireKind::SerialAdapter);
    // Read in whole transactions, not call by call.
    const auto* net = dynamic_cast<Ds2480bNet*>(adapter.net.get());
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->adapter().devicePath(), QStringLiteral("/dev/ttyUSB0"));

    // Another machine's net through owserver.
    options.adapterPath = QStringLiteral("owserver://sensors.local:4305");
    const OneWireChoice remote = chooseOneWireNet(options, zero);
    EXPECT_EQ(remote.kind, OneWireKind::Owserver);
    const auto* owserver = dynamic_cast<OwserverNet*>(remote.net.get());
    ASSERT_NE(owserver, nullptr);
    EXPECT_EQ(owserver->adapterText(), QStringLiteral("owserver at sensors.local:4305"));
    EXPECT_EQ(remote.description, QStringLiteral("1-Wire: owserver at sensors.local:4305"));

    // A misspelt address is no serial device: the session start says what is wrong.
    options.adapterPath = QStringLiteral("owserver://sensors.local:99999");
    // Port 99999 is beyond the 16-bit range, yet the choice still goes by the prefix; the error
    // shows only when open is called, as a negative session with a problem text.
    const OneWireChoice misnamed = chooseOneWireNet(options, zero);
    EXPECT_EQ(misnamed.kind, OneWireKind::Owserver);
    const NetOpenResult opened = misnamed.net->open(0, 0);
    EXPECT_LT(opened.session, 0);
    EXPECT_EQ(opened.problem, QStringLiteral("The 1-Wire adapter owserver://sensors.local:99999 is no owserver address "
                                             "(owserver://host or owserver://host:port)"));

    // An owserver address is described as given, a device path as a serial adapter, and an empty
    // path as the kernel masters under the given root.
    EXPECT_EQ(describeOneWireAdapter(QStringLiteral("owserver://sensors.local"), QStringLiteral("/sys/bus/w1/devices")),
              QStringLiteral("owserver://sensors.local"));
    EXPECT_EQ(describeOneWireAdapter(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/sys/bus/w1/devices")),
              QStringLiteral("serial adapter /dev/ttyUSB0"));
    EXPECT_EQ(describeOneWireAdapter(QString(), QStringLiteral("/sys/bus/w1/devices")),
              QStringLiteral("kernel masters in /sys/bus/w1/devices"));

    options.adapterPath.clear();
    // With neither demo nor a path set, the kernel's sysfs 1-Wire net is chosen.
    const OneWireChoice kernel = chooseOneWireNet(options, zero);
    EXPECT_EQ(kernel.kind, OneWireKind::Kernel);
    EXPECT_NE(dynamic_cast<W1SysfsNet*>(kernel.net.get()), nullptr);
}

TEST(OneWireChoice, NoneShowsThePanelNamingWhatIsMissing)
{
    QTemporaryDir dir;
    // A D2XX back-end with no boards, and the engine set to sensors-only mode below, so only the
    // 1-Wire side is exercised.
    d2xx::SimulatedD2xx sim;
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    engine.settings().mode = ApplicationMode::SensorsOnly;
    OneWireChoiceOptions options;
    // The root lies inside a fresh temporary directory and does not exist, so the kernel's 1-Wire
    // subsystem looks absent.
    options.w1Root = dir.path() + QStringLiteral("/sys/bus/w1/devices");
    SensorStation station(engine, chooseOneWireNet(options, zero).net, std::make_shared<SystemSensorClock>());
    station.start();
    // The station starts, fails to open the net and raises its error flag, which waitFor polls
    // for.
    ASSERT_TRUE(waitFor([&] { return station.errorFlag(); }));

    const QString expected = QStringLiteral("No 1-Wire adapter: no serial adapter is set (Sensors -> 1-wire settings, or "
                                            "--onewire-adapter) and the kernel's 1-Wire subsystem is not loaded (")
        + options.w1Root + QStringLiteral(" does not exist)");
    EXPECT_EQ(station.errorText(), expected);
    QStringList lines;
    for (const ErrorPanelLine& line : station.errorMonitor().panelLines())
        lines << line.text;
    EXPECT_TRUE(lines.contains(QStringLiteral("1-wire connection error")));
    EXPECT_TRUE(lines.contains(QStringLiteral("-Linux 1-Wire subsystem"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("-") + expected));
    // The panel gives only the 1-Wire reason and no serial port message, since no serial adapter
    // was set.
    EXPECT_FALSE(lines.join(u'|').contains(QStringLiteral("Port not available")));

    // A master that appears later is read after "CLICK HERE to restart..".
    QDir().mkpath(options.w1Root + QStringLiteral("/w1_bus_master1"));
    // Creating a bus master directory makes the root exist. The restart then reads a full pass,
    // shown by EndReading in the acquisition thread's snapshot, and the error flag clears.
    station.restartAfterError();
    // The thread is checked for null before its snapshot is read, since it may not exist yet while
    // the restart is under way.
    ASSERT_TRUE(waitFor([&] { return station.acquisition().thread()
                                         && station.acquisition().thread()->passSnapshot().EndReading; }));
    EXPECT_FALSE(station.errorFlag());
    station.stop();
}

} // namespace
