#pragma once

// Board detection (DetektujPloce): lists the attached FTDI chips, matches them
// with the registry, builds the device list and the manager's rows, finds the
// registered devices that are missing and works out the number of relays.
// It only reports: the caller logs, mails and shows (the lines and mails here
// carry no date; the caller puts the date and time in front).

#include "boards/ftdi_interface.h"
#include "config/ini_file.h"
#include "platform/d2xx.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ha {

// Definitions of chips the registry does not know (the simulated demo boards);
// nullopt when the chip is not defined there either.
using DeviceDefinitionLookup = std::function<std::optional<TFTDIinterface>(const QString& serial)>;

namespace detection_text {
inline const QString kFailedToReadInUse = QStringLiteral("[Failed to read - in use]");
inline const QString kUndefined = QStringLiteral("[Undefined]");
inline const QString kNotAvailable = QStringLiteral("NOT AVAILABLE!");
inline const QString kNone = QStringLiteral("none");
} // namespace detection_text

// One row of the "Detected FTDI devices" list.
struct ManagerRow {
    enum class Kind {
        Defined,            // attached, with a section
        Undefined,          // attached, no section
        SerialUnreadable,   // "[Failed to read data]"
        DescriptionUnreadable,
        Missing,            // defined, not attached: "NOT AVAILABLE!"
    };
    Kind kind = Kind::Undefined;
    QString id;
    QString interface; // "Interface"
    QString type;      // "Type"
    QString contacts;  // "I/O contact numbers "
    bool hasSection = false; // a section of this ID exists ("Delete")
    bool definable = false;  // no section and a usable ID ("Define")
};

// A notification to mail; the subject still lacks its leading date and time.
struct HardwareMail {
    QString subjectSuffix;
    QString body;
};

// Text and colour of the status line under the relays (lbreleji).
struct StatusLineUpdate {
    QString text;
    enum class Color { Black, Blue, Red } color = Color::Black;
};

struct DetectionReport {
    QStringList DeviceList;             // the registry's section names
    bool countRead = false;             // GetFTDeviceCount answered
    std::int32_t FBrojUredjaja = 0;     // chips attached
    std::uint16_t FNumberOfRelays = 0;  // relays of the installation, at most 96
    std::uint16_t FNumberOfRelaysinINi = 0;
    bool FBoardError = false;           // a registered board is missing
    std::vector<TFTDIinterface> devices; // the device list, enumeration order
    std::vector<ManagerRow> rows;
    QString heading;               // the manager's heading, when detection sets it
    QString errorServerResponse;   // the web status text, when detection sets it
    QStringList logLines;          // ": Hardware failure.." ... (no date yet)
    std::vector<HardwareMail> mails;
    bool showManager = false;      // a registered device is missing
    bool showErrorLabel = false;   // "errorlabel": no section at all, chips attached
    QString statusLine;            // lbreleji at the end: "Number of FTDI devices: " + count
};

// The "errorlabel" notice.
QString noDefinedInterfaceNotice();

// Runs detection. `progress` (optional) receives the status line while it
// works ("Devices: ..." in blue, "Detecting FTDI devices..").
// `fallback` defines chips that have no section.
DetectionReport DetektujPloce(d2xx::D2xx& d2xx, const IniFile& registry, const DeviceDefinitionLookup& fallback = {},
                              const std::function<void(const StatusLineUpdate&)>& progress = {});

} // namespace ha
