// The 1-Wire adapter setting: read at start (the command line over it), and
// chosen on the settings window's 1-wire page, which Sensors -> "1-wire
// settings" opens; its Save moves a running acquisition to the new net. The
// adapter here is a simulated DS2480B on a pseudo-terminal.

#include "engine/automation_engine.h"
#include "gui/mainwindow/main_window.h"
#include "gui/shell/app_shell.h"
#include "platform/ds2480b_sim.h"
#include "platform/onewire_sim.h"
#include "platform/tmex_net.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"

#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::waitFor;
using ha::testing::writeBytes;

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class AdapterSetting : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString ini() const { return dir.path() + QStringLiteral("/Data/settings.ini"); }
    void writeSettings(const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Data")));
        writeBytes(ini(), text);
    }
    // A real run (no simulation) without a kernel master.
    RuntimeOptions options()
    {
        RuntimeOptions o;
        o.hardware = HardwareChoice::Real;
        o.root = dir.path();
        o.mode = ApplicationMode::SensorsOnly;
        o.w1Root = dir.path() + QStringLiteral("/sys/bus/w1/devices");
        return o;
    }
};

TEST_F(AdapterSetting, StartReadsTheSettingAndTheCommandLineWins)
{
    writeSettings("[Application]\r\nFirst=0\r\n[Sensor]\r\nAdapter=/dev/ttyUSB7\r\nAdapterBaud=115200\r\n");
    {
        Runtime runtime(options());
        EXPECT_EQ(runtime.oneWireKind(), OneWireKind::SerialAdapter);
        EXPECT_EQ(runtime.settings().current().oneWireBaud, 115200);
    }
    RuntimeOptions kernel = options();
    kernel.oneWireAdapter = QString();  // --onewire-adapter ""
    Runtime runtime(kernel);
    EXPECT_EQ(runtime.oneWireKind(), OneWireKind::Kernel);
}

TEST_F(AdapterSetting, SaveOnTheOneWirePageMovesTheRunningSensorsToTheAdapter)
{
    auto net = std::make_shared<OneWireSimNet>(steadyMs);
    auto sensor = net->add(std::make_shared<SimDs18b20>(makeRomCode(0x28, 0x0000051249FF)));
    sensor->setTemperature(21.5);
    SimulatedDs2480b chip(net);
    QString error;
    ASSERT_TRUE(chip.start(&error)) << error.toStdString();

    writeSettings("[Application]\r\nFirst=0\r\n");
    Runtime runtime(options());
    AppShell shell(runtime);
    shell.openSettingsModal = [](SettingsWindow::Page) {};
    shell.show();
    AutomationEngine& engine = runtime.engine();
    engine.acStartExecute();
    // No adapter and no kernel master: the error panel says so.
    ASSERT_TRUE(waitFor([&] { return runtime.sensors().errorFlag(); }, 5000));
    EXPECT_TRUE(runtime.sensors().errorText().startsWith(QStringLiteral("No 1-Wire adapter: ")))
        << runtime.sensors().errorText().toStdString();

    // Sensors -> "1-wire settings" opens the page with the field.
    QAction* menu = shell.window().findChild<QAction*>(QStringLiteral("acOneWireSettings"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    menu->trigger();
    SettingsWindow& settings = shell.settingsWindow();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.currentPage(), SettingsWindow::Page::OneWire);
    auto* adapter = settings.findChild<QComboBox*>(QStringLiteral("cbAdapter"));
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->isEnabled());
    adapter->setEditText(chip.devicePath());
    settings.saveOneWireAdapter();
    EXPECT_TRUE(readBytes(ini()).contains(("Adapter=" + chip.devicePath() + "\r\n").toUtf8()))
        << readBytes(ini()).toStdString();
    EXPECT_TRUE(readBytes(ini()).contains("AdapterBaud=9600\r\n"));
    EXPECT_EQ(runtime.oneWireKind(), OneWireKind::SerialAdapter);

    // The running acquisition now reads the adapter.
    const QString id = formatRomId(sensor->rom());
    ASSERT_TRUE(waitFor([&] { return runtime.sensors().model().findRow(id) >= 0; }, 10000));
    const SensorListRow& row = runtime.sensors().model().row(runtime.sensors().model().findRow(id));
    EXPECT_EQ(row.valueText, QStringLiteral("21.5\u00B0C"));
    EXPECT_TRUE(waitFor([&] { return !runtime.sensors().errorFlag(); }, 3000));
    engine.acStopExecute();
    settings.close();
}

} // namespace
