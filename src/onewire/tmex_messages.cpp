#include "onewire/tmex_messages.h"

namespace ha {

namespace {

struct CodeText {
    int code;
    const char* text;
};

template <std::size_t N>
std::optional<QString> lookup(const CodeText (&table)[N], int code)
{
    for (const auto& entry : table)
        if (entry.code == code)
            return QString::fromLatin1(entry.text);
    return std::nullopt;
}

constexpr CodeText kStartSession[] = {
    {-201, "Hardware specific driver not found and is required"},
    {-200, "1-wire invalid session"},
    {0, "Port not available, it is being used by another application"},
};

constexpr CodeText kSetup[] = {
    {0, "1-wire setup failed"},
    {2, "Setup ok but 1-Wire network shorted"},
    {3, "1-Wire network does not exist"},
    {4, "TMSetup not supported"},
    {-1, "1-Wire network has not been initialized"},
    {-2, "Specified 1-Wire network nonexistent"},
    {-3, "Function not supported"},
    {-12, "Failure to communicate with hardware adapter"},
    {-13, "An unsolicited event occurred on the 1-Wire"},
    {-200, "Session not valid"},
    {-201, "Hardware Specific (1 wire error) driver not found and is required"},
};

constexpr CodeText kClose[] = {
    {1, "1-Wire network has been disconnected"},
    {-1, "1-Wire network has not been initialized"},
    {-2, "Specified 1-Wire network nonexistent"},
    {-3, "Function not supported"},
    {-12, "Failure to communicate with hardware adapter"},
    {-13, "An unsolicited event occurred on the 1-Wire"},
    {-200, "Session not valid"},
    {-201, "Hardware_Specific driver not found and is required"},
};

constexpr CodeText kAccess[] = {
    {0, "No presence on 1-Wire network"},
    {-1, "Specified 1-Wire network has not been initialized with a call to the TMSetup function"},
    {-2, "Specified 1-Wire network nonexistent"},
    {-3, "Function not supported"},
    {-200, "Session not valid"},
    {-201, "Hardware_Specific driver not found and is required"},
};

constexpr CodeText kCrc[] = {
    {0, "CRC check is OK!"},
    {-1, "1-Wire network not initialized with TMSetup"},
    {-2, "Specified 1-Wire network nonexistent"},
    {-3, "Function not supported"},
    {-4, "Error reading or writing a packet"},
    {-5, "Packet larger than provided buffer"},
    {-6, "Not enough room for packet on device"},
    {-7, "Device not found"},
    {-8, "Block transfer too long"},
    {-9, "Wrong type of device for this function"},
    {-10, "The page being read is redirected"},
    {-11, "The device is written in a way that can not be changed"},
    {-200, "Session not valid"},
    {-201, "Hardware_Specific driver not found and is required"},
};

constexpr CodeText kValidSession[] = {
    {-201, "Hardware_Specific driver not found and is required"},
    {-200, " INVALID_SESSION"},
    {0, "Session_handle is no longer valid"},
};

} // namespace

std::optional<QString> startSessionMessage(std::int32_t handle) { return lookup(kStartSession, handle); }
std::optional<QString> setupMessage(std::int16_t result) { return lookup(kSetup, result); }
std::optional<QString> closeMessage(std::int16_t result) { return lookup(kClose, result); }
std::optional<QString> accessMessage(std::int16_t result) { return lookup(kAccess, result); }
std::optional<QString> crcMessage(std::int16_t result) { return lookup(kCrc, result); }
std::optional<QString> validSessionMessage(std::int16_t result) { return lookup(kValidSession, result); }

QString communicationSpeedText(std::int16_t levelResult)
{
    switch (levelResult) {
    case 0: return QStringLiteral("Normal communication speed");
    case 1: return QStringLiteral("Overdrive communication speed");
    case 2: return QStringLiteral("Relaxed communication speed");
    default: return QStringLiteral("Error in communication");
    }
}

QString resolutionText(std::uint8_t configuration)
{
    switch (configuration & 0x60) {
    case 0x00: return kNineBitsText;
    case 0x20: return QStringLiteral("10 bits resolution");
    case 0x40: return QStringLiteral("11 bits resolution");
    default: return QStringLiteral("12 bits resolution");
    }
}

QString unknownResultText(const char* call, std::int32_t code)
{
    return QStringLiteral("%1 failed with code %2").arg(QString::fromLatin1(call)).arg(code);
}

std::optional<QString> adapterStatusText(std::int16_t portType, std::int16_t portNum)
{
    const QString number = QString::number(portNum);
    switch (portType) {
    case 1: return QStringLiteral("DS9097E-type serial port adapter, port ") + number;
    case 2: return QStringLiteral("Parallel port adapter, port ") + number;
    case 5: return QStringLiteral("DS90907U-type serial port adapter, port ") + number;
    case 6: return QStringLiteral("USB port adapters, port ") + number;
    default: return std::nullopt;
    }
}

QString adapterPanelText(std::int16_t portType, std::int16_t portNum)
{
    const QString number = QString::number(portNum);
    switch (portType) {
    case 1: return QStringLiteral("DS9097E type serial port adapter, port ") + number;
    case 2: return QStringLiteral("Parallel port adapter, port ") + number;
    case 5: return QStringLiteral("DS90907U type serial port adapter, port ") + number;
    case 6: return QStringLiteral("USB port adapter, port ") + number;
    default: return {};
    }
}

} // namespace ha
