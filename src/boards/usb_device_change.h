#pragma once

// What a USB arrival or removal means for the boards (USBDeviceChange): the
// balloon to show and whether the automation must stop.

#include "boards/ftdi_interface.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ha {

inline constexpr std::uint16_t kFtdiVendorId = 0x0403;
inline constexpr std::uint16_t kFt232rProductId = 0x6001;

enum class TDeviceOperation { doInsert, doRemove };

struct BalloonNotice {
    enum class Icon { Information, Warning, Error };
    QString title;
    QString text;
    Icon icon = Icon::Information;
    int durationMs = 0;
};

struct DeviceChangeDecision {
    std::optional<BalloonNotice> balloon;
    bool stopAutomation = false;
    // A notification to mail (subject without its leading date and time).
    QString mailSubjectSuffix;
    QString mailBody;
};

// The name a device goes by in the balloons.
QString deviceDisplayName(const TFTDIinterface& device);

// `running`: the automation runs; `devices`: the device list.
DeviceChangeDecision USBDeviceChange(std::uint16_t vid, std::uint16_t pid, const QString& serial,
                                     TDeviceOperation operation, bool running,
                                     const std::vector<TFTDIinterface>& devices);

} // namespace ha
