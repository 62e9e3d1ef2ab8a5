#include "platform/d2xx_sim.h"
#include "platform/usb_hotplug_udev.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ha;

namespace {

using Props = QMap<QString, QString>;

// Property sets as `udevadm monitor --udev --property` shows them for an
// FT232R relay board plugged in and pulled out.
const Props kAddDevice{
    {"ACTION", "add"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2"},
    {"SUBSYSTEM", "usb"},
    {"DEVNAME", "/dev/bus/usb/001/007"},
    {"DEVTYPE", "usb_device"},
    {"PRODUCT", "403/6001/600"},
    {"TYPE", "0/0/0"},
    {"BUSNUM", "001"},
    {"DEVNUM", "007"},
    {"SEQNUM", "4412"},
    {"ID_VENDOR", "FTDI"},
    {"ID_VENDOR_ENC", "FTDI"},
    {"ID_VENDOR_ID", "0403"},
    {"ID_MODEL", "FT245R_USB_FIFO"},
    {"ID_MODEL_ID", "6001"},
    {"ID_REVISION", "0600"},
    {"ID_SERIAL", "FTDI_FT245R_USB_FIFO_A9000001"},
    {"ID_SERIAL_SHORT", "A9000001"},
    {"ID_BUS", "usb"},
    {"DRIVER", "usb"},
    {kSysfsSerialKey, "A9000001"}, // the device's sysfs attribute, added by the monitor
};
const Props kAddInterface{
    {"ACTION", "add"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"},
    {"SUBSYSTEM", "usb"},
    {"DEVTYPE", "usb_interface"},
    {"PRODUCT", "403/6001/600"},
    {"INTERFACE", "255/255/255"},
    {"ID_VENDOR_ID", "0403"},
    {"ID_MODEL_ID", "6001"},
    {"ID_SERIAL_SHORT", "A9000001"},
};
// The kernel's removal event: no ID_* properties, no serial.
const Props kRemoveDevice{
    {"ACTION", "remove"},
    {"DEVPATH", "/devices/pci0000:00/0000:00:14.0/usb1/1-2"},
    {"SUBSYSTEM", "usb"},
    {"DEVNAME", "/dev/bus/usb/001/007"},
    {"DEVTYPE", "usb_device"},
    {"PRODUCT", "403/6001/600"},
    {"TYPE", "0/0/0"},
    {"BUSNUM", "001"},
    {"DEVNUM", "007"},
    {"SEQNUM", "4420"},
};

} // namespace

TEST(UdevUsbEvent, ArrivalCarriesIdsAndSerial)
{
    UsbSerialMemory memory;
    const auto e = parseUdevUsbEvent(kAddDevice, memory);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->vendorId, 0x0403);
    EXPECT_EQ(e->productId, 0x6001);
    EXPECT_EQ(e->serial, "A9000001");
    EXPECT_TRUE(e->inserted);
    EXPECT_EQ(memory.find("/devices/pci0000:00/0000:00:14.0/usb1/1-2"), "A9000001");
}

TEST(UdevUsbEvent, RemovalTakesTheSerialRememberedByPath)
{
    UsbSerialMemory memory;
    ASSERT_TRUE(parseUdevUsbEvent(kAddDevice, memory));
    const auto e = parseUdevUsbEvent(kRemoveDevice, memory);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->inserted);
    EXPECT_EQ(e->vendorId, 0x0403); // from PRODUCT
    EXPECT_EQ(e->productId, 0x6001);
    EXPECT_EQ(e->serial, "A9000001");
    EXPECT_EQ(memory.size(), 0); // forgotten: the path may be another device next time

    // Removed again (a repeated event): the serial is no longer known.
    const auto again = parseUdevUsbEvent(kRemoveDevice, memory);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->serial.isEmpty());
}

TEST(UdevUsbEvent, RemovalWithItsOwnSerialKeepsIt)
{
    UsbSerialMemory memory;
    Props remove = kRemoveDevice;
    remove.insert(kSysfsSerialKey, "B7");
    const auto e = parseUdevUsbEvent(remove, memory);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->serial, "B7");
}

TEST(UdevUsbEvent, SerialIsTheRawSysfsAttributeNotUdevsRewrite)
{
    // udev replaces blanks and other unusual characters in ID_SERIAL_SHORT;
    // the chip (and libftdi's listing) has the serial as it is.
    UsbSerialMemory memory;
    Props add = kAddDevice;
    add[kSysfsSerialKey] = "A9 00/01";
    add["ID_SERIAL_SHORT"] = "A9_00_01";
    const auto in = parseUdevUsbEvent(add, memory);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->serial, "A9 00/01");
    const auto out = parseUdevUsbEvent(kRemoveDevice, memory);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->serial, "A9 00/01");

    // Without the attribute (a chip with no serial) udev's text is not taken.
    Props none = kAddDevice;
    none.remove(kSysfsSerialKey);
    const auto bare = parseUdevUsbEvent(none, memory);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->serial.isEmpty());
}

TEST(UdevUsbMonitor, AsksForALargerReceiveBuffer)
{
    UdevUsbMonitor monitor;
    QString error;
    ASSERT_TRUE(monitor.start(&error)) << error.toStdString();
    // The kernel's default for a netlink socket is rmem_default (about
    // 200 KiB); the monitor asks for more and gets at least rmem_max.
    const int fresh = [] {
        const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        int size = 0;
        socklen_t length = sizeof size;
        getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
        close(fd);
        return size;
    }();
    EXPECT_GT(monitor.receiveBufferBytes(), fresh);
    if (geteuid() == 0) // root may force it past rmem_max: all of it
        EXPECT_GE(monitor.receiveBufferBytes(), kUdevReceiveBufferBytes);
}

TEST(UdevUsbEvent, IgnoredEvents)
{
    UsbSerialMemory memory;
    EXPECT_FALSE(parseUdevUsbEvent(kAddInterface, memory)) << "interfaces are not devices";
    Props bind = kAddDevice;
    bind["ACTION"] = "bind";
    EXPECT_FALSE(parseUdevUsbEvent(bind, memory));
    Props block = kAddDevice;
    block["SUBSYSTEM"] = "block";
    EXPECT_FALSE(parseUdevUsbEvent(block, memory));
    Props noIds = kAddDevice;
    noIds.remove("ID_VENDOR_ID");
    noIds.remove("PRODUCT");
    EXPECT_FALSE(parseUdevUsbEvent(noIds, memory));
    Props badIds = kAddDevice;
    badIds["ID_VENDOR_ID"] = "zz";
    badIds["PRODUCT"] = "12345/6001/600";
    EXPECT_FALSE(parseUdevUsbEvent(badIds, memory));
    EXPECT_EQ(memory.size(), 0);
}

TEST(UdevUsbEvent, OtherChipsStillParsedForTheHandlerToFilter)
{
    UsbSerialMemory memory;
    Props ft2232 = kAddDevice;
    ft2232["ID_MODEL_ID"] = "6010";
    const auto e = parseUdevUsbEvent(ft2232, memory);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->productId, 0x6010);
}

TEST(SimulatedUsbHotplug, PlugAndUnplugArriveThroughTheEventLoop)
{
    d2xx::SimulatedD2xx sim(std::vector<d2xx::SimulatedBoardSpec>{{"A9000001"}});
    SimulatedUsbHotplug source(sim);
    std::vector<std::tuple<quint16, quint16, QString, bool>> events;
    QObject::connect(&source, &UsbHotplugSource::deviceChanged,
                     [&](quint16 v, quint16 p, const QString& s, bool in) { events.emplace_back(v, p, s, in); });
    ASSERT_TRUE(sim.unplug("A9000001"));
    EXPECT_TRUE(events.empty()) << "delivered later, never inside unplug()";
    ASSERT_TRUE(sim.plug("A9000001"));
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_tuple(quint16(0x0403), quint16(0x6001), QString("A9000001"), false));
    EXPECT_EQ(events[1], std::make_tuple(quint16(0x0403), quint16(0x6001), QString("A9000001"), true));
}
