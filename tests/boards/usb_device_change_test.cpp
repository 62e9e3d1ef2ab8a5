#include "boards/ftdi_registry.h"
#include "boards/usb_device_change.h"

#include <gtest/gtest.h>

using namespace ha;
using Icon = BalloonNotice::Icon;

namespace {

std::vector<TFTDIinterface> deviceList()
{
    std::vector<TFTDIinterface> list;
    TFTDIinterface relays("A9000001");
    relays.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
    relays.setRelayBoard(TRelayboard::rb8);
    setBoardDescriptions(relays);
    list.push_back(relays);

    TFTDIinterface probe("P1");
    probe.isSensorInterface = true;
    probe.OtherFTDIDescription = "Sensor interface";
    list.push_back(probe);

    TFTDIinterface other("U1");
    other.FTDI_InterfaceDescription = "FT232R USB UART";
    list.push_back(other);
    return list;
}

struct Case {
    const char* label;
    std::uint16_t pid;
    const char* serial;
    TDeviceOperation op;
    bool running;
    bool balloon;
    const char* title;
    const char* text;
    Icon icon;
    int ms;
    bool stop;
};

class UsbDeviceChangeTable : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(UsbDeviceChangeTable, BalloonAndStop)
{
    const Case& c = GetParam();
    const DeviceChangeDecision d = USBDeviceChange(0x0403, c.pid, c.serial, c.op, c.running, deviceList());
    ASSERT_EQ(d.balloon.has_value(), c.balloon) << c.label;
    EXPECT_EQ(d.stopAutomation, c.stop) << c.label;
    if (!c.balloon)
        return;
    EXPECT_EQ(d.balloon->title, c.title);
    EXPECT_EQ(d.balloon->text, c.text);
    EXPECT_EQ(d.balloon->icon, c.icon);
    EXPECT_EQ(d.balloon->durationMs, c.ms);
    if (c.stop) {
        EXPECT_EQ(d.mailSubjectSuffix, ": CV_Home_Automation hardware configuration error");
        EXPECT_EQ(d.mailBody, c.text);
    } else {
        EXPECT_TRUE(d.mailBody.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbDeviceChangeTable,
    ::testing::Values(
        Case{"other product ignored", 0x6010, "A9000001", TDeviceOperation::doRemove, true, false, "", "", Icon::Error,
             0, false},
        Case{"relay board pulled while running", 0x6001, "A9000001", TDeviceOperation::doRemove, true, true,
             "FTDI device error!", "8 channel relay board (A9000001) has been disconnected!", Icon::Error, 30000, true},
        Case{"sensor interface pulled while running", 0x6001, "P1", TDeviceOperation::doRemove, true, true,
             "FTDI device error!", "Sensor interface (P1) has been disconnected!", Icon::Error, 30000, true},
        Case{"unused chip pulled while running", 0x6001, "U1", TDeviceOperation::doRemove, true, true,
             "FTDI device information",
             "FT232R USB UART (U1) has been disconnected!\r\nNot included in current configuration...", Icon::Warning,
             8000, false},
        Case{"known chip back while running", 0x6001, "A9000001", TDeviceOperation::doInsert, true, true,
             "FTDI device info...", "8 channel relay board (A9000001) is connected!", Icon::Information, 10000, false},
        Case{"unknown chip while running", 0x6001, "Z9", TDeviceOperation::doInsert, true, false, "", "",
             Icon::Information, 0, false},
        Case{"plugged while stopped", 0x6001, "Z9", TDeviceOperation::doInsert, false, true, "FTDI device info...",
             "FTDI device with Z9 number is connected!", Icon::Information, 8000, false},
        Case{"pulled while stopped", 0x6001, "A9000001", TDeviceOperation::doRemove, false, true,
             "FTDI device info...", "FTDI device with A9000001 number is disconnected!", Icon::Warning, 8000, false}),
    [](const auto& info) {
        std::string n = info.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(UsbDeviceChange, OtherVendorIgnored)
{
    EXPECT_FALSE(USBDeviceChange(0x067b, 0x6001, "A9000001", TDeviceOperation::doRemove, false, deviceList()).balloon);
}
