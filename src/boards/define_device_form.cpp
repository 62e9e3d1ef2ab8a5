#include "boards/define_device_form.h"

#include "boards/ftdi_registry.h"

#include <algorithm>

namespace ha {

namespace {
constexpr int kFirstRelayChoices = 23; // 1, 5, ... 89
} // namespace

QStringList DefineDeviceForm::boardTypeItems()
{
    return {QStringLiteral("[Board Type]"), QStringLiteral("Relay board(Outputs)"),
            QStringLiteral("Switch board(Inputs)"), QStringLiteral("Other FTDI interface")};
}

QStringList DefineDeviceForm::inputOutputItems()
{
    return {QStringLiteral("[I\\O board]"), QStringLiteral("Four channel relay board"),
            QStringLiteral("Eight channel relay board")};
}

QStringList DefineDeviceForm::firstRelayItems()
{
    QStringList items;
    for (int i = 0; i < kFirstRelayChoices; ++i)
        items << QString::number(1 + 4 * i);
    return items;
}

QStringList DefineDeviceForm::outputContactItems()
{
    return {QStringLiteral("[Output Contacts]"), QStringLiteral("First Four (1-4)"), QStringLiteral("Last Four (5-8)"),
            QStringLiteral("Even (2,4,6,8)"), QStringLiteral("Odd (1,3,5,7)")};
}

DefineDeviceForm::DefineDeviceForm(QString chipId, QString chipType)
    : chipId_(std::move(chipId)), chipType_(std::move(chipType))
{
}

QString DefineDeviceForm::setBoardType(int index)
{
    if (index == SwitchBoard) {
        boardType_ = NoBoardType;
        return QStringLiteral("Not implemented yet");
    }
    boardType_ = std::clamp(index, 0, 3);
    return {};
}

void DefineDeviceForm::setInputOutput(int index)
{
    inputOutput_ = std::clamp(index, 0, 2);
    if (inputOutput_ == NoInputOutput)
        firstRelayIndex_ = 0;
    outputContacts_ = inputOutput_ == FourChannels ? 3 : 0; // "Even (2,4,6,8)" or cmNormal
}

void DefineDeviceForm::setFirstRelayIndex(int index)
{
    firstRelayIndex_ = std::clamp(index, 0, kFirstRelayChoices - 1);
}

void DefineDeviceForm::setOutputContacts(int index)
{
    outputContacts_ = std::clamp(index, 0, 4);
}

void DefineDeviceForm::setSensorInterface(bool checked)
{
    sensorInterface_ = checked;
    customDescription_ = checked ? QStringLiteral("Sensor interface") : defaultDescription();
}

int DefineDeviceForm::lastRelay() const
{
    switch (inputOutput_) {
    case FourChannels:
        return firstRelay() + 3;
    case EightChannels:
        return firstRelay() + 7;
    default:
        return 8;
    }
}

bool DefineDeviceForm::inputOutputEnabled() const
{
    return boardType_ == RelayBoard || boardType_ == SwitchBoard;
}

bool DefineDeviceForm::firstRelayEnabled() const
{
    return inputOutputEnabled() && inputOutput_ != NoInputOutput;
}

bool DefineDeviceForm::outputContactsEnabled() const
{
    return inputOutputEnabled() && inputOutput_ == FourChannels;
}

bool DefineDeviceForm::sensorControlsVisible() const
{
    return boardType_ == OtherInterface;
}

bool DefineDeviceForm::saveEnabled() const
{
    return firstRelayEnabled() || boardType_ == OtherInterface;
}

void CreateDeviceProp(TFTDIinterface& device, const DefineDeviceForm& form)
{
    switch (form.boardType()) {
    case DefineDeviceForm::NoBoardType:
        device.FTDIInterfaceType = TFTDI_InterfaceType::fiDontcare;
        break;
    case DefineDeviceForm::RelayBoard:
        device.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
        break;
    case DefineDeviceForm::SwitchBoard:
        device.FTDIInterfaceType = TFTDI_InterfaceType::fiSwitchboard;
        break;
    default:
        break; // "Other FTDI interface" keeps the type (don't care for a new device)
    }
    if (device.FTDIInterfaceType == TFTDI_InterfaceType::fiRelayBoard) {
        if (form.inputOutput() == DefineDeviceForm::FourChannels)
            device.setRelayBoard(TRelayboard::rb4);
        else if (form.inputOutput() == DefineDeviceForm::EightChannels)
            device.setRelayBoard(TRelayboard::rb8);
        device.FirstRelay = static_cast<std::uint16_t>(form.firstRelay());
        device.LastRelay = static_cast<std::uint16_t>(form.lastRelay());
    }
    if (device.isDontCare()) {
        device.isSensorInterface = form.sensorInterface();
    } else {
        device.ContactModes = static_cast<TContactModes>(form.outputContacts());
        device.ContactMode = contactModeName(device.ContactModes).toString();
    }
}

DefineSaveResult saveDefinedDevice(const DefineDeviceForm& form, std::vector<TFTDIinterface>& deviceList,
                                   IniFile& ini)
{
    using Kind = DefineSaveResult::Kind;
    DefineSaveResult result;
    const bool hadSections = !ini.readSections().isEmpty();

    if (form.boardType() == DefineDeviceForm::RelayBoard) {
        const QString conflict = relayRangeConflict(ini, form.firstRelay(), form.lastRelay());
        if (!conflict.isEmpty()) {
            result.messages.push_back({Kind::Error, conflict});
            return result;
        }
    }
    const int index = FindFTDIBoard(deviceList, form.chipId());
    if (index < 0) {
        result.messages.push_back({Kind::Error, QStringLiteral("Device NOT FOUND!")});
        return result;
    }
    // Work on a copy: the list keeps the old definition if the file cannot be written.
    TFTDIinterface device = deviceList[index];
    CreateDeviceProp(device, form);
    const QString custom = device.isDontCare() ? form.customDescription() : QString();
    if (IniStatus st = SaveDeviceInfo(device, ini, device.ID, custom); !st) {
        result.messages.push_back({Kind::Error, st.error});
        return result;
    }
    setBoardDescriptions(device);
    deviceList[index] = device;
    result.saved = true;
    result.typeText = deviceTypeText(device);
    result.contactsText = deviceContactsText(device);
    result.messages.push_back({Kind::Information, QStringLiteral("Device properties has been saved!")});
    if (!hadSections)
        result.messages.push_back(
            {Kind::Error, QStringLiteral("List with devices not loaded properly! Try again, or restart application.")});
    return result;
}

} // namespace ha
