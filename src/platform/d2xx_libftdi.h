#pragma once

// Real FTDI boards through libftdi1. Devices are opened only by serial number,
// so other FTDI chips (serial consoles, the 1-Wire adapter) are never claimed.

#include "platform/d2xx.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ftdi_context;
struct ftdi_device_list;

namespace ha::d2xx {

// The status a failed ftdi_usb_open_dev stands for. -4 (the device cannot be
// opened: usually no permission), -8 (no permission, said plainly) and -5 (it
// cannot be claimed: another program or driver holds it) mean the device was
// found but not opened.
FT_STATUS openStatusFromLibftdi(int rc);
// The log line for a device that libftdi could not open or read: its own
// error text and, for the permission and claim failures, what to check.
std::string libftdiFailureText(const std::string& what, int rc, const char* libftdiError);

class LibftdiD2xx final : public D2xx {
public:
    using Logger = std::function<void(const std::string& line)>;

    // USB timeouts are short so that a dead board cannot stall the cycle.
    explicit LibftdiD2xx(int usbTimeoutMs = 100);
    ~LibftdiD2xx() override;

    // Receives libftdi's own reason when a device cannot be opened or read.
    void setLogger(Logger logger);

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) override;
    FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t size,
                       std::uint32_t* written) override;
    FT_STATUS FT_ResetPort(FT_HANDLE handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;

private:
    FT_STATUS enumerate(); // refreshes devices_
    ftdi_context* context(FT_HANDLE handle);
    void log(const std::string& line);
    // A device whose strings cannot be read is listed at every detection: say so once.
    void logListFailure(const std::string& line);

    std::mutex mutex_;
    int timeoutMs_;
    ftdi_context* listContext_ = nullptr;
    ftdi_device_list* devices_ = nullptr;
    std::vector<void*> deviceOrder_; // libusb_device* in enumeration order
    std::map<FT_HANDLE, ftdi_context*> open_;
    FT_HANDLE nextHandle_ = 0x100;
    Logger logger_;
    std::string lastListFailure_;
};

} // namespace ha::d2xx
