#pragma once

// Real FTDI boards through libftdi1. Devices are opened only by serial number,
// so other FTDI chips (serial consoles, the 1-Wire adapter) are never claimed.

#include "platform/d2xx.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ftdi_context;
struct ftdi_device_list;

namespace ha::d2xx {

class LibftdiD2xx final : public D2xx {
public:
    // USB timeouts are short so that a dead board cannot stall the cycle.
    explicit LibftdiD2xx(int usbTimeoutMs = 100);
    ~LibftdiD2xx() override;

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

    std::mutex mutex_;
    int timeoutMs_;
    ftdi_context* listContext_ = nullptr;
    ftdi_device_list* devices_ = nullptr;
    std::vector<void*> deviceOrder_; // libusb_device* in enumeration order
    std::map<FT_HANDLE, ftdi_context*> open_;
    FT_HANDLE nextHandle_ = 0x100;
};

} // namespace ha::d2xx
