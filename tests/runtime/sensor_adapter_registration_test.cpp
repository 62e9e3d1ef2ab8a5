// A serial 1-Wire adapter on an FTDI chip, found through a recorded sysfs
// tree: registered as the sensor interface and never opened as a relay board.

#include "boards/board_session.h"
#include "boards/ftdi_registry.h"
#include "platform/d2xx_sim.h"
#include "platform/serial_device_identity.h"
#include "runtime/demo_hardware.h"
#include "runtime/sensor_adapter_registration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;

namespace {

// The same serial is written into the fake sysfs, given to the simulated D2XX chip list, and built
// into the by-id link name, so all three name one chip.
const QString kAdapterSerial = QStringLiteral("A1B2C3D4");

// /sys with one FTDI USB serial chip (ttyUSB0) and one on-board port (ttyS0),
// /dev with their nodes and a /dev/serial/by-id link.
class SysfsTree {
public:
    SysfsTree()
    {
        const QString usb = sys() + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-2");
        mkdir(usb + QStringLiteral("/1-2:1.0/ttyUSB0/tty/ttyUSB0"));
        write(usb + QStringLiteral("/idVendor"), "0403\n");
        write(usb + QStringLiteral("/idProduct"), "6001\n");
        write(usb + QStringLiteral("/serial"), kAdapterSerial.toLatin1() + '\n');
        const QString serial8250 = sys() + QStringLiteral("/devices/platform/serial8250/tty/ttyS0");
        mkdir(serial8250);
        mkdir(sys() + QStringLiteral("/class/tty/ttyUSB0"));
        mkdir(sys() + QStringLiteral("/class/tty/ttyS0"));
        // The link points at the ttyUSB0 folder inside the interface folder 1-2:1.0, not at 1-2
        // itself. The USB attributes are found only by climbing up from the link's target.
        QFile::link(usb + QStringLiteral("/1-2:1.0/ttyUSB0"), sys() + QStringLiteral("/class/tty/ttyUSB0/device"));
        QFile::link(sys() + QStringLiteral("/devices/platform/serial8250"), sys() + QStringLiteral("/class/tty/ttyS0/device"));
        mkdir(dev() + QStringLiteral("/serial/by-id"));
        // The /dev nodes are empty regular files; only their paths and the link to them matter
        // here.
        write(dev() + QStringLiteral("/ttyUSB0"), {});
        write(dev() + QStringLiteral("/ttyS0"), {});
        QFile::link(dev() + QStringLiteral("/ttyUSB0"), byId());
    }

    QString sys() const { return dir_.path() + QStringLiteral("/sys"); }
    QString dev() const { return dir_.path() + QStringLiteral("/dev"); }
    QString byId() const { return dev() + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0"); }
    QString devicesIni() const { return dir_.path() + QStringLiteral("/devices.ini"); }

private:
    static void mkdir(const QString& path) { QDir().mkpath(path); }
    // An ASSERT inside a void helper returns only from this helper. The constructor goes on
    // building the tree, but the test is already marked failed.
    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // The whole tree lives in this folder and is removed when the SysfsTree is destroyed.
    QTemporaryDir dir_;
};

TEST(SerialDeviceIdentity, FollowsTheLinkToTheUsbChip)
{
    SysfsTree tree;
    // The identity comes back with "0403" and "6001" read as hex, so 0x0403 and 0x6001.
    const auto identity = usbIdentityOfSerialDevice(tree.byId(), tree.sys());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->vendorId, 0x0403);
    EXPECT_EQ(identity->productId, 0x6001);
    EXPECT_EQ(identity->serial, kAdapterSerial);
    EXPECT_FALSE(usbIdentityOfSerialDevice(tree.dev() + QStringLiteral("/ttyS0"), tree.sys()).has_value())
        << "an on-board port has no USB chip";
    // A /dev name with no node and no sysfs entry also gives no identity, rather than an error.
    EXPECT_FALSE(usbIdentityOfSerialDevice(tree.dev() + QStringLiteral("/ttyUSB9"), tree.sys()).has_value());
}

// The members are built in the order they are declared. The simulated chips must exist before the
// driver that refers to them, and the driver before the board session.
class AdapterRegistration : public ::testing::Test {
protected:
    SysfsTree tree;
    d2xx::SimulatedD2xx sim{{{kAdapterSerial.toStdString(), "FT232R USB UART"}, {kDemoBoard8Serial, "FT245R USB FIFO"}}};
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};

    // The registry path is set before saving, so the board's definition lands in the tree's
    // devices.ini. There detect can find a defined relay board next to the adapter.
    void SetUp() override
    {
        boards.setRegistryPath(tree.devicesIni());
        // This dereference assumes the demo definitions include this serial.
        TFTDIinterface relay = *demoDefinitions()(QString::fromLatin1(kDemoBoard8Serial));
        ASSERT_TRUE(SaveDeviceInfo(relay, boards.registry(), relay.ID));
    }

    void detectAndOpen()
    {
        ASSERT_TRUE(boards.detect().has_value());
        EXPECT_TRUE(boards.open().ok);
    }
};

// The adapter's stored section marks it don't-care, a sensor interface, described as "Sensor
// interface". Detect and open then open the relay board but leave the adapter's chip closed.
TEST_F(AdapterRegistration, BecomesTheSensorInterfaceAndIsNeverOpened)
{
    const auto result = registerSensorAdapter(tree.byId(), boards, tree.sys());
    EXPECT_EQ(result.serial, kAdapterSerial);
    EXPECT_TRUE(result.sectionWritten);
    EXPECT_TRUE(result.note.isEmpty()) << result.note.toStdString();

    IniFile file(tree.devicesIni());
    ASSERT_TRUE(file.load());
    TFTDIinterface stored(kAdapterSerial);
    LoadDeviceInfo(stored, file, kAdapterSerial);
    EXPECT_TRUE(stored.isDontCare());
    EXPECT_TRUE(stored.isSensorInterface);
    EXPECT_EQ(stored.OtherFTDIDescription, QStringLiteral("Sensor interface"));

    detectAndOpen();
    EXPECT_FALSE(sim.isOpen(kAdapterSerial.toStdString()));
    EXPECT_TRUE(sim.isOpen(kDemoBoard8Serial));
}

// This time the user has already stored a relay-board definition under the adapter's serial.
// Registration leaves that section as it is and reports the serial in its note, yet opening still
// skips the chip.
TEST_F(AdapterRegistration, ChipDefinedAsRelayBoardIsStillLeftAlone)
{
    TFTDIinterface wrong = *demoDefinitions()(QString::fromLatin1(kDemoBoard4Serial));
    wrong.ID = kAdapterSerial;
    ASSERT_TRUE(SaveDeviceInfo(wrong, boards.registry(), kAdapterSerial));

    const auto result = registerSensorAdapter(tree.byId(), boards, tree.sys());
    EXPECT_FALSE(result.sectionWritten) << "the user's definition stays";
    EXPECT_TRUE(result.note.contains(kAdapterSerial)) << result.note.toStdString();
    detectAndOpen();
    EXPECT_FALSE(sim.isOpen(kAdapterSerial.toStdString()));
    EXPECT_TRUE(sim.isOpen(kDemoBoard8Serial));
}

// An on-board port has no USB identity. So there is no serial, nothing is written, and no adapter
// serial is recorded.
TEST_F(AdapterRegistration, OnBoardPortNeedsNothing)
{
    const auto result = registerSensorAdapter(tree.dev() + QStringLiteral("/ttyS0"), boards, tree.sys());
    EXPECT_TRUE(result.serial.isEmpty());
    EXPECT_FALSE(result.sectionWritten);
    EXPECT_TRUE(boards.sensorAdapterSerials().isEmpty());
}

} // namespace
