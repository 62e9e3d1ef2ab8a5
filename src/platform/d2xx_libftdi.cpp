#include "platform/d2xx_libftdi.h"

#include <libftdi1/ftdi.h>

#include <cstring>

namespace ha::d2xx {

namespace {

ftdi_context* newContext(int timeoutMs)
{
    ftdi_context* ctx = ftdi_new();
    if (!ctx)
        return nullptr;
    ctx->usb_read_timeout = timeoutMs;
    ctx->usb_write_timeout = timeoutMs;
    return ctx;
}

// libftdi returns negative codes; map the common ones to D2XX statuses.
FT_STATUS statusFromLibftdi(int rc)
{
    if (rc >= 0)
        return FT_OK;
    if (rc == -3 || rc == -4)
        return FT_DEVICE_NOT_FOUND;
    return FT_IO_ERROR;
}

constexpr int kOpenFailed = -4;  // libusb_open() failed
constexpr int kClaimFailed = -5; // unable to claim the device
// ftdi_usb_open_dev's answer to libusb's "access denied" ("inappropriate
// permissions on device!"); other calls use -8 for other things.
constexpr int kOpenDenied = -8;

bool permissionProblem(int rc, const char* libftdiError)
{
    return rc == kOpenFailed || (libftdiError && std::strstr(libftdiError, "permission") != nullptr);
}

} // namespace

FT_STATUS openStatusFromLibftdi(int rc)
{
    if (rc >= 0)
        return FT_OK;
    if (rc == kOpenFailed || rc == kClaimFailed || rc == kOpenDenied)
        return FT_DEVICE_NOT_OPENED;
    return FT_IO_ERROR;
}

std::string libftdiFailureText(const std::string& what, int rc, const char* libftdiError)
{
    std::string text = what + ": " + (libftdiError && *libftdiError ? libftdiError : "unknown error")
        + " (libftdi " + std::to_string(rc) + ")";
    if (permissionProblem(rc, libftdiError))
        text += ". The user may lack access to the USB device: install the udev rule for FTDI chips "
                "(vendor 0403, product 6001) described in the README, then plug the board in again";
    else if (rc == kClaimFailed)
        text += ". Another program or driver holds the device: close that program, or check the udev rule "
                "described in the README";
    return text;
}

LibftdiD2xx::LibftdiD2xx(int usbTimeoutMs) : timeoutMs_(usbTimeoutMs) {}

void LibftdiD2xx::setLogger(Logger logger)
{
    std::lock_guard lock(mutex_);
    logger_ = std::move(logger);
}

void LibftdiD2xx::log(const std::string& line)
{
    if (logger_)
        logger_(line);
}

void LibftdiD2xx::logListFailure(const std::string& line)
{
    if (line == lastListFailure_)
        return;
    lastListFailure_ = line;
    log(line);
}

LibftdiD2xx::~LibftdiD2xx()
{
    for (auto& [handle, ctx] : open_) {
        ftdi_usb_close(ctx);
        ftdi_free(ctx);
    }
    if (devices_)
        ftdi_list_free(&devices_);
    if (listContext_)
        ftdi_free(listContext_);
}

FT_STATUS LibftdiD2xx::enumerate()
{
    if (!listContext_) {
        listContext_ = newContext(timeoutMs_);
        if (!listContext_)
            return FT_INSUFFICIENT_RESOURCES;
    }
    if (devices_)
        ftdi_list_free(&devices_);
    deviceOrder_.clear();
    // vendor 0, product 0: every FTDI vendor/product pair libftdi knows.
    const int n = ftdi_usb_find_all(listContext_, &devices_, 0, 0);
    if (n < 0)
        return FT_OTHER_ERROR;
    for (ftdi_device_list* d = devices_; d; d = d->next)
        deviceOrder_.push_back(d->dev);
    return FT_OK;
}

FT_STATUS LibftdiD2xx::FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags)
{
    std::lock_guard lock(mutex_);
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        if (FT_STATUS s = enumerate())
            return s;
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(deviceOrder_.size());
        return FT_OK;
    }
    if ((flags & FT_LIST_BY_INDEX) == 0 || !arg2)
        return FT_INVALID_PARAMETER;
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (index >= deviceOrder_.size())
        return FT_DEVICE_NOT_FOUND;
    auto* dev = static_cast<libusb_device*>(deviceOrder_[index]);
    char text[128] = {};
    int rc = -1;
    const auto listFailure = [&](const char* what) {
        // Reading the strings opens the device: the same permission problem as opening it.
        logListFailure(libftdiFailureText(std::string("Reading the ") + what + " of FTDI device "
                                              + std::to_string(index),
                                          rc, ftdi_get_error_string(listContext_)));
        return FT_DEVICE_NOT_OPENED;
    };
    if ((flags & FT_OPEN_BY_SERIAL_NUMBER) != 0) {
        rc = ftdi_usb_get_strings(listContext_, dev, nullptr, 0, nullptr, 0, text, sizeof text);
        if (rc < 0)
            return listFailure("serial number");
        copyToListBuffer(text, std::strlen(text), arg2, kSerialBufferSize);
        return FT_OK;
    }
    if ((flags & FT_OPEN_BY_DESCRIPTION) != 0) {
        rc = ftdi_usb_get_strings(listContext_, dev, nullptr, 0, text, sizeof text, nullptr, 0);
        if (rc < 0)
            return listFailure("description");
        copyToListBuffer(text, std::strlen(text), arg2, kDescriptionBufferSize);
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

FT_STATUS LibftdiD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle)
{
    std::lock_guard lock(mutex_);
    if (!arg || !handle || flags != FT_OPEN_BY_SERIAL_NUMBER)
        return FT_INVALID_PARAMETER;
    if (deviceOrder_.empty())
        if (FT_STATUS s = enumerate())
            return s;
    for (void* p : deviceOrder_) {
        auto* dev = static_cast<libusb_device*>(p);
        char serial[128] = {};
        if (ftdi_usb_get_strings(listContext_, dev, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0)
            continue;
        if (std::strcmp(serial, arg) != 0)
            continue;
        ftdi_context* ctx = newContext(timeoutMs_);
        if (!ctx)
            return FT_INSUFFICIENT_RESOURCES;
        const int rc = ftdi_usb_open_dev(ctx, dev);
        if (rc < 0) {
            log(libftdiFailureText(std::string("Opening FTDI device ") + arg, rc, ftdi_get_error_string(ctx)));
            ftdi_free(ctx);
            return openStatusFromLibftdi(rc);
        }
        const FT_HANDLE h = nextHandle_++;
        open_[h] = ctx;
        *handle = h;
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

ftdi_context* LibftdiD2xx::context(FT_HANDLE handle)
{
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

FT_STATUS LibftdiD2xx::FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode)
{
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = context(handle);
    if (!ctx)
        return FT_INVALID_HANDLE;
    const unsigned char libMode = mode == FT_BITMODE_ASYNC_BITBANG ? BITMODE_BITBANG : BITMODE_RESET;
    return statusFromLibftdi(ftdi_set_bitmode(ctx, mask, libMode));
}

FT_STATUS LibftdiD2xx::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = context(handle);
    if (!ctx)
        return FT_INVALID_HANDLE;
    unsigned char value = 0;
    const int rc = ftdi_read_pins(ctx, &value); // reads the pins directly
    if (rc < 0)
        return FT_IO_ERROR;
    if (pins)
        *pins = value;
    return FT_OK;
}

FT_STATUS LibftdiD2xx::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t size,
                                std::uint32_t* written)
{
    std::lock_guard lock(mutex_);
    if (written)
        *written = 0;
    ftdi_context* ctx = context(handle);
    if (!ctx)
        return FT_INVALID_HANDLE;
    const int rc = ftdi_write_data(ctx, static_cast<const unsigned char*>(buffer), static_cast<int>(size));
    if (rc < 0)
        return FT_IO_ERROR;
    if (written)
        *written = static_cast<std::uint32_t>(rc);
    return FT_OK;
}

FT_STATUS LibftdiD2xx::FT_ResetPort(FT_HANDLE handle)
{
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = context(handle);
    if (!ctx)
        return FT_INVALID_HANDLE;
    return statusFromLibftdi(ftdi_usb_reset(ctx));
}

FT_STATUS LibftdiD2xx::FT_Close(FT_HANDLE handle)
{
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end())
        return FT_INVALID_HANDLE;
    ftdi_usb_close(it->second);
    ftdi_free(it->second);
    open_.erase(it);
    return FT_OK;
}

} // namespace ha::d2xx
