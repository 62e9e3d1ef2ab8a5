#pragma once

// A small D2XX-style interface to FTDI chips: the calls the relay boards need,
// with the driver's status codes. Back-ends: libftdi1 for real boards
// (d2xx_libftdi.h) and simulated boards (d2xx_sim.h).

#include <cstddef>
#include <cstdint>

namespace ha::d2xx {

using FT_STATUS = std::uint32_t;
using FT_HANDLE = std::uintptr_t; // 0 = not open

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

// Flags of FT_ListDevices and FT_OpenEx.
inline constexpr std::uint32_t FT_LIST_NUMBER_ONLY = 0x80000000u;
inline constexpr std::uint32_t FT_LIST_BY_INDEX = 0x40000000u;
inline constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1u;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2u;

// Bit modes of FT_SetBitMode.
inline constexpr std::uint8_t FT_BITMODE_RESET = 0x00;
inline constexpr std::uint8_t FT_BITMODE_ASYNC_BITBANG = 0x01;

// Buffer sizes the callers hand to the by-index listing. A serial number is
// listed whole up to the longest a USB string can be (126 characters), so
// that the one opened is the one listed; FTDI's own chips have at most 16.
inline constexpr std::size_t kSerialBufferSize = 128;
inline constexpr std::size_t kDescriptionBufferSize = 64;

// One back-end of the interface. All calls are made from one thread (the
// main thread); implementations may still be called from tests on others.
class D2xx {
public:
    virtual ~D2xx() = default;

    // FT_LIST_NUMBER_ONLY: arg1 points to a uint32_t that receives the count.
    // FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER / FT_OPEN_BY_DESCRIPTION:
    // arg1 is the index (cast to a pointer-sized integer), arg2 a buffer of
    // kSerialBufferSize / kDescriptionBufferSize bytes that receives a
    // zero-terminated text.
    virtual FT_STATUS FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) = 0;
    virtual FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) = 0;
    virtual FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) = 0;
    virtual FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t size,
                               std::uint32_t* written) = 0;
    virtual FT_STATUS FT_ResetPort(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
};

// Copies text into a fixed buffer as the driver does: truncated to the
// buffer, zero-terminated when it is shorter. A text that fills the buffer has
// no terminator (a 16-character serial in the 16-byte buffer): readers stop
// at the buffer's size.
void copyToListBuffer(const char* text, std::size_t length, void* buffer, std::size_t bufferSize);

} // namespace ha::d2xx
