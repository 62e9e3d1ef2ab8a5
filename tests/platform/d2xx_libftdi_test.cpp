/*
 * Checks how a failed libftdi call becomes a status and a message. openStatusFromLibftdi maps
 * libftdi's negative return codes to FT_STATUS values. libftdiFailureText builds text that starts
 * with the caller's context, libftdi's own text and its code, and may then add advice. A table of
 * open failures runs through one parameterised test, and a separate test covers success, a -8 from
 * another call and a null text.
 */
#include "platform/d2xx_libftdi.h"

#include <gtest/gtest.h>

using namespace ha::d2xx;

namespace {

// hint is text the message must contain; nullptr means the message must not mention udev at all.
struct OpenFailureCase {
    int rc;
    FT_STATUS status;
    const char* libftdiText;
    const char* hint; // a part of the advice, or nullptr for none
};

class LibftdiOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(LibftdiOpenFailure, MapsTheStatusAndKeepsLibftdisOwnText)
{
    const OpenFailureCase& c = GetParam();
    EXPECT_EQ(openStatusFromLibftdi(c.rc), c.status) << c.rc;
    const std::string text = libftdiFailureText("Opening FTDI device A9000001", c.rc, c.libftdiText);
    // rfind at position 0 returning 0 means the text starts with the prefix, e.g. "Opening FTDI
    // device A9000001: libusb_open() failed (libftdi -4)".
    EXPECT_EQ(text.rfind(std::string("Opening FTDI device A9000001: ") + c.libftdiText + " (libftdi "
                             + std::to_string(c.rc) + ")",
                         0),
              0u)
        << text;
    if (c.hint)
        EXPECT_NE(text.find(c.hint), std::string::npos) << text;
    else
        EXPECT_EQ(text.find("udev"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibftdiOpenFailure,
    ::testing::Values(
        // No permission for the USB device: found, but not opened.
        OpenFailureCase{-4, FT_DEVICE_NOT_OPENED, "libusb_open() failed", "udev rule"},
        OpenFailureCase{-8, FT_DEVICE_NOT_OPENED, "inappropriate permissions on device!", "udev rule"},
        // Claimed by another program or driver.
        OpenFailureCase{-5, FT_DEVICE_NOT_OPENED,
                        "unable to claim usb device. Make sure the default FTDI driver is not in use",
                        "Another program or driver holds the device"},
        OpenFailureCase{-3, FT_IO_ERROR, "unable to config device", nullptr},
        OpenFailureCase{-12, FT_IO_ERROR, "libusb_get_configuration () failed", nullptr}));

TEST(LibftdiOpenFailure, SuccessAndMissingText)
{
    // -8 of a listing is another failure (the description), with no permission in it.
    EXPECT_EQ(libftdiFailureText("Reading the description of FTDI device 0", -8, "get product description failed")
                  .find("udev"),
              std::string::npos);
    EXPECT_EQ(openStatusFromLibftdi(0), FT_OK);
    // "Opening FTDI device X: " is 23 characters long, so a null libftdi text puts "unknown error"
    // right after the context, at position 23.
    EXPECT_EQ(libftdiFailureText("Opening FTDI device X", -4, nullptr).find("unknown error"), 23u);
}

} // namespace
