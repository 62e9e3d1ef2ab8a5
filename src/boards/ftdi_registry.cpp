#include "boards/ftdi_registry.h"

#include <algorithm>

namespace ha {

using namespace registry_text;

namespace {

const QString kKeyId = QStringLiteral("FTDIDeviceID");
const QString kKeyType = QStringLiteral("FTDIInterfaceType");
const QString kKeyIsRelay = QStringLiteral("IsRelayBoard");
const QString kKeyRbType = QStringLiteral("rbtype");
const QString kKeyRelays = QStringLiteral("Numberofrelays");
const QString kKeyFirstRelay = QStringLiteral("FirstRelay");
const QString kKeyLastRelay = QStringLiteral("LastRelay");
const QString kKeySbType = QStringLiteral("sbtype");
const QString kKeySwitches = QStringLiteral("Numberofswitches");
const QString kKeyFirstSwitch = QStringLiteral("FirstSwitch");
const QString kKeyLastSwitch = QStringLiteral("LastSwitch");
const QString kKeySensor = QStringLiteral("IsSensorInterface");
const QString kKeyOther = QStringLiteral("OtherBoardDescription");
const QString kKeyContactMode = QStringLiteral("ContactMode");

// Reads an integer key; a missing key gives `fallback`, a key that is there
// but not a number is a problem.
bool readNumber(const IniFile& ini, const QString& section, const QString& key, int fallback, int* value,
                QString* problem)
{
    if (!ini.valueExists(section, key)) {
        *value = fallback;
        return true;
    }
    const QString text = ini.readString(section, key);
    if (parseRegistryInteger(text, value))
        return true;
    *problem = QStringLiteral("%1=%2 is not a number").arg(key, text);
    return false;
}

bool validRange(int first, int last, int maxNumber, QString* problem, const QString& what)
{
    if (first < 1 || first > maxNumber) {
        *problem = QStringLiteral("First%1=%2 is outside 1 to %3").arg(what).arg(first).arg(maxNumber);
        return false;
    }
    if (last < 1 || last > maxNumber) {
        *problem = QStringLiteral("Last%1=%2 is outside 1 to %3").arg(what).arg(last).arg(maxNumber);
        return false;
    }
    if (first > last) {
        *problem = QStringLiteral("First%1=%2 is above Last%1=%3").arg(what).arg(first).arg(last);
        return false;
    }
    return true;
}

// Inputs are numbered like relays; nothing reads them, so the same bound holds.
constexpr int kMaxSwitchNumber = kMaxRelayNumber;

RegistryLoadResult refuse(TFTDIinterface& device, const QString& problem)
{
    const QString id = device.ID;
    const QString description = device.FTDI_InterfaceDescription;
    device = TFTDIinterface(id);
    device.FTDI_InterfaceDescription = description;
    return {false, problem};
}

std::vector<ClaimedRange> claimedRanges(const IniFile& ini, TFTDI_InterfaceType type)
{
    std::vector<ClaimedRange> out;
    for (const QString& section : ini.readSections()) {
        TFTDIinterface d(section);
        if (!LoadDeviceInfo(d, ini, section) || d.FTDIInterfaceType != type)
            continue;
        if (type == TFTDI_InterfaceType::fiRelayBoard)
            out.push_back({section, d.FirstRelay, d.LastRelay});
        else
            out.push_back({section, d.FirstSwitch, d.LastSwitch});
    }
    return out;
}

QString rangeConflict(const std::vector<ClaimedRange>& ranges, int first, int last, const QString& what)
{
    for (const ClaimedRange& r : ranges) {
        if (first <= r.last && r.first <= last)
            return QString::number(first) + QStringLiteral(" or ") + QString::number(last) + QLatin1Char(' ') + what
                + QStringLiteral(" is already assigned to ") + r.section + QStringLiteral(" interface!");
    }
    return {};
}

} // namespace

bool parseRegistryInteger(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

QString checkDeviceId(const QString& serial)
{
    if (serial.isEmpty())
        return QStringLiteral("the serial number is empty");
    for (const QChar c : serial) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("the serial number contains a control character");
        if (c == u'[' || c == u']' || c == u'=' || c == u';')
            return QStringLiteral("the serial number contains \"%1\"").arg(c);
    }
    if (serial.front().isSpace() || serial.back().isSpace())
        return QStringLiteral("the serial number begins or ends with a blank");
    if (QString why = IniFile::checkSectionName(serial); !why.isEmpty())
        return why;
    return {};
}

QString printableDeviceId(const QString& serial)
{
    QString out;
    for (const QChar c : serial) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

RegistryLoadResult LoadDeviceInfo(TFTDIinterface& device, const IniFile& ini, const QString& board)
{
    QString problem;
    int type = 3;
    if (!readNumber(ini, board, kKeyType, 3, &type, &problem))
        return refuse(device, problem);
    device.FTDIInterfaceType = (type >= 0 && type <= 3) ? static_cast<TFTDI_InterfaceType>(type)
                                                         : TFTDI_InterfaceType::fiDontcare;
    int isRelay = 0;
    if (!readNumber(ini, board, kKeyIsRelay, 0, &isRelay, &problem))
        return refuse(device, problem);
    device.IsRelayboard = isRelay != 0 || device.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard;
    device.FirstRelay = device.LastRelay = 0;
    device.FirstSwitch = device.LastSwitch = 0;

    if (device.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard) {
        int rb = 8, first = 1, last = 8;
        if (!readNumber(ini, board, kKeyRbType, 8, &rb, &problem)
            || !readNumber(ini, board, kKeyFirstRelay, 1, &first, &problem)
            || !readNumber(ini, board, kKeyLastRelay, 8, &last, &problem))
            return refuse(device, problem);
        if (!validRange(first, last, kMaxRelayNumber, &problem, QStringLiteral("Relay")))
            return refuse(device, problem);
        if (rb == 4)
            device.setRelayBoard(TRelayboard::rb4);
        else if (rb == 8)
            device.setRelayBoard(TRelayboard::rb8);
        device.FirstRelay = static_cast<std::uint16_t>(first);
        device.LastRelay = static_cast<std::uint16_t>(last);
    } else {
        // Only relay boards bind relays, whatever range keys another kind has.
        device.IsRelayboard = false;
    }
    if (device.FTDIInterfaceType == TFTDI_InterfaceType::fiSwitchboard
        || device.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayAndSwitch) {
        int sb = 8, first = 1, last = 8;
        if (!readNumber(ini, board, kKeySbType, 8, &sb, &problem)
            || !readNumber(ini, board, kKeyFirstSwitch, 1, &first, &problem)
            || !readNumber(ini, board, kKeyLastSwitch, 8, &last, &problem))
            return refuse(device, problem);
        if (!validRange(first, last, kMaxSwitchNumber, &problem, QStringLiteral("Switch")))
            return refuse(device, problem);
        if (sb == 4)
            device.setSwitchboard(TSwitchboard::sb4);
        else if (sb == 8)
            device.setSwitchboard(TSwitchboard::sb8);
        device.FirstSwitch = static_cast<std::uint16_t>(first);
        device.LastSwitch = static_cast<std::uint16_t>(last);
    }

    int sensor = 0;
    if (!readNumber(ini, board, kKeySensor, 0, &sensor, &problem))
        return refuse(device, problem);
    device.isSensorInterface = sensor != 0;
    device.OtherFTDIDescription = ini.readString(board, kKeyOther, kOtherInterface);

    device.ContactModes = TContactModes::cmNormal;
    device.ContactMode.clear();
    if (device.FTDIInterfaceType != TFTDI_InterfaceType::fiDontcare) {
        int mode = 0;
        if (!readNumber(ini, board, kKeyContactMode, 0, &mode, &problem))
            return refuse(device, problem);
        // An unknown mode leaves the name empty: the driver then maps no relay.
        if (mode >= 0 && mode <= 4) {
            device.ContactModes = static_cast<TContactModes>(mode);
            device.ContactMode = contactModeName(device.ContactModes).toString();
        }
    }
    setBoardDescriptions(device);
    return {};
}

void setBoardDescriptions(TFTDIinterface& device)
{
    device.RelayboardDescription = device.RelayBoard == TRelayboard::rb4 ? kRelayBoard4 : kRelayBoard8;
    device.SwitchboardDescription = device.Switchboard == TSwitchboard::sb4 ? kInputBoard4 : kInputBoard8;
}

IniKeyValues deviceInfoValues(const TFTDIinterface& device)
{
    const int type = static_cast<int>(device.FTDIInterfaceType);
    IniKeyValues v;
    v.append({kKeyId, device.ID});
    v.append({kKeyType, QString::number(type)});
    v.append({kKeyIsRelay, QString::number(type == 0 ? 1 : 0)});
    switch (device.FTDIInterfaceType) {
    case TFTDI_InterfaceType::fiRelayBoard: {
        const QString size = device.RelayBoard == TRelayboard::rb4 ? QStringLiteral("4") : QStringLiteral("8");
        v.append({kKeyRbType, size});
        v.append({kKeyRelays, size});
        v.append({kKeyFirstRelay, QString::number(device.FirstRelay)});
        v.append({kKeyLastRelay, QString::number(device.LastRelay)});
        break;
    }
    case TFTDI_InterfaceType::fiSwitchboard: {
        const QString size = device.Switchboard == TSwitchboard::sb4 ? QStringLiteral("4") : QStringLiteral("8");
        v.append({kKeySbType, size});
        v.append({kKeySwitches, size});
        v.append({kKeyFirstSwitch, QString::number(device.FirstSwitch)});
        v.append({kKeyLastSwitch, QString::number(device.LastSwitch)});
        break;
    }
    case TFTDI_InterfaceType::fiDontcare:
        v.append({kKeySensor, QString::number(device.isSensorInterface ? 1 : 0)});
        v.append({kKeyOther, device.OtherFTDIDescription});
        break;
    case TFTDI_InterfaceType::fiRelayAndSwitch:
        break;
    }
    v.append({kKeyContactMode, QString::number(static_cast<int>(device.ContactModes))});
    return v;
}

IniStatus SaveDeviceInfo(TFTDIinterface& device, IniFile& ini, const QString& board, const QString& customDescription)
{
    if (QString why = checkDeviceId(board); !why.isEmpty())
        return IniStatus::failure(QStringLiteral("The device cannot be saved: ") + why + QLatin1Char('.'));
    if (device.isDontCare()) {
        if (!customDescription.isEmpty())
            device.OtherFTDIDescription = customDescription;
        else
            device.OtherFTDIDescription = device.isSensorInterface ? kSensorInterface : kOtherInterface;
    }
    device.IsRelayboard = device.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard;

    // Written at once into the file as it is now; a failed write leaves memory as it was.
    return ini.writeSectionThrough(board, deviceInfoValues(device));
}

QString deviceTypeText(const TFTDIinterface& device)
{
    switch (device.FTDIInterfaceType) {
    case TFTDI_InterfaceType::fiRelayBoard:
        return device.RelayboardDescription;
    case TFTDI_InterfaceType::fiSwitchboard:
        return device.SwitchboardDescription;
    case TFTDI_InterfaceType::fiRelayAndSwitch:
    case TFTDI_InterfaceType::fiDontcare:
        break;
    }
    return device.OtherFTDIDescription;
}

QString deviceContactsText(const TFTDIinterface& device)
{
    switch (device.FTDIInterfaceType) {
    case TFTDI_InterfaceType::fiRelayBoard:
        return QString::number(device.FirstRelay) + QStringLiteral(" - ") + QString::number(device.LastRelay);
    case TFTDI_InterfaceType::fiSwitchboard:
        return QString::number(device.FirstSwitch) + QStringLiteral(" - ") + QString::number(device.LastSwitch);
    case TFTDI_InterfaceType::fiRelayAndSwitch:
    case TFTDI_InterfaceType::fiDontcare:
        break;
    }
    return QStringLiteral("none");
}

std::vector<ClaimedRange> claimedRelayRanges(const IniFile& ini)
{
    return claimedRanges(ini, TFTDI_InterfaceType::fiRelayBoard);
}

std::vector<ClaimedRange> claimedSwitchRanges(const IniFile& ini)
{
    return claimedRanges(ini, TFTDI_InterfaceType::fiSwitchboard);
}

QString relayRangeConflict(const IniFile& ini, int first, int last)
{
    return rangeConflict(claimedRelayRanges(ini), first, last, QStringLiteral("relay"));
}

QString switchRangeConflict(const IniFile& ini, int first, int last)
{
    return rangeConflict(claimedSwitchRanges(ini), first, last, QStringLiteral("switch"));
}

int largestLastRelay(const IniFile& ini)
{
    int largest = 0;
    for (const ClaimedRange& r : claimedRelayRanges(ini))
        largest = std::max(largest, r.last);
    return largest;
}

int FindFTDIBoard(const std::vector<TFTDIinterface>& list, const QString& board)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].ID == board)
            return static_cast<int>(i);
    return -1;
}

int FindFTDIBoardbyLastRelay(const std::vector<TFTDIinterface>& list, int tagrelay)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TFTDIinterface& d = list[i];
        if (d.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard && d.servesRelay(tagrelay))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace ha
