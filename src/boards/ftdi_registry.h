#pragma once

// The device registry (devices.ini): one section per FTDI serial number saying
// what the chip is. Load and save of TFTDIinterface, the checks made before a
// device is saved, and the lookups of the device list.

#include "boards/ftdi_interface.h"
#include "config/ini_file.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ha {

// Texts shown for devices and their rows.
namespace registry_text {
inline const QString kFailedToRead = QStringLiteral("[Failed to read data]");
inline const QString kOtherInterface = QStringLiteral("Other FTDI interface");
inline const QString kSensorInterface = QStringLiteral("Sensor interface");
inline const QString kRelayBoard4 = QStringLiteral("4 channel relay board");
inline const QString kRelayBoard8 = QStringLiteral("8 channel relay board");
inline const QString kInputBoard4 = QStringLiteral("4 channel input board");
inline const QString kInputBoard8 = QStringLiteral("8 channel input board");
} // namespace registry_text

// Why a section cannot be used; empty when it loaded cleanly.
struct RegistryLoadResult {
    bool ok = true;
    QString problem;
    explicit operator bool() const { return ok; }
};

// Reads section `board` into `device`. A section with a value that is not a
// number, or with a relay range outside 1..96 or reversed, is refused: the
// device is left as "don't care" (it binds no relay and is never opened) and
// the result says why. The device's ID is not changed: it is the serial
// number the chip reported (or the section name).
RegistryLoadResult LoadDeviceInfo(TFTDIinterface& device, const IniFile& ini, const QString& board);

// Writes the device's keys into section `board`, in the file's order, and
// saves the file. For a "don't care" device the description is set first:
// `customDescription` when not empty, else "Sensor interface" or
// "Other FTDI interface". On failure the file and the memory copy are left as
// they were.
IniStatus SaveDeviceInfo(TFTDIinterface& device, IniFile& ini, const QString& board,
                         const QString& customDescription = {});

// The keys and values SaveDeviceInfo writes, in order (without saving).
IniKeyValues deviceInfoValues(const TFTDIinterface& device);

// Sets the description texts from the type and board size.
void setBoardDescriptions(TFTDIinterface& device);

// The text of the manager's "Type" column for a defined device.
QString deviceTypeText(const TFTDIinterface& device);
// The text of the "I/O contact numbers " column for a defined device:
// first + " - " + last, or "none" for an interface that is left alone.
QString deviceContactsText(const TFTDIinterface& device);

// A serial number becomes a section name: refuse those that could not be
// written and read back as one (brackets, "=", ";", control characters,
// blanks at the ends, empty). Empty result when usable.
QString checkDeviceId(const QString& serial);
// The serial with unprintable characters shown as \xNN, for rows and logs.
QString printableDeviceId(const QString& serial);

// Reads a whole number the way the registry stores it; false for anything
// else (blank, text, fractions, out of int range).
bool parseRegistryInteger(const QString& text, int* value);

// The relay ranges claimed in the file: only relay-board sections (type 0)
// with a valid range.
struct ClaimedRange {
    QString section;
    int first = 0;
    int last = 0;
};
std::vector<ClaimedRange> claimedRelayRanges(const IniFile& ini);
std::vector<ClaimedRange> claimedSwitchRanges(const IniFile& ini);

// The message refusing a new range that overlaps a range of the file, or empty
// when it is free. Any overlap counts, not only the two ends.
QString relayRangeConflict(const IniFile& ini, int first, int last);
QString switchRangeConflict(const IniFile& ini, int first, int last);

// Largest "LastRelay" of the file's relay boards (FNumberOfRelaysinINi).
int largestLastRelay(const IniFile& ini);

// Device list lookups: the index of the first match, -1 when none.
int FindFTDIBoard(const std::vector<TFTDIinterface>& list, const QString& board);
// Only relay boards serve relays, whatever range another kind of section has.
int FindFTDIBoardbyLastRelay(const std::vector<TFTDIinterface>& list, int tagrelay);

} // namespace ha
