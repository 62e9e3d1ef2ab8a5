#pragma once

// The choices of the "Define FTDI device properties" dialog and its rules,
// without widgets: the dialog shows this state and forwards every change.

#include "boards/ftdi_interface.h"
#include "config/ini_file.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ha {

class DefineDeviceForm {
public:
    enum BoardType { NoBoardType = 0, RelayBoard = 1, SwitchBoard = 2, OtherInterface = 3 };
    enum InputOutput { NoInputOutput = 0, FourChannels = 1, EightChannels = 2 };

    static QStringList boardTypeItems();    // "[Board Type]", ...
    static QStringList inputOutputItems();  // "[I\O board]", ...
    static QStringList firstRelayItems();   // "1", "5", ... "89"
    static QStringList outputContactItems(); // "[Output Contacts]", ...
    static QString defaultDescription() { return QStringLiteral("Other FTDI interface"); }

    DefineDeviceForm(QString chipId, QString chipType);

    const QString& chipId() const { return chipId_; }
    const QString& chipType() const { return chipType_; }

    // Changes. setBoardType returns the message to show, if any
    // ("Not implemented yet" for input boards, which it refuses).
    QString setBoardType(int index);
    void setInputOutput(int index);
    void setFirstRelayIndex(int index);
    void setOutputContacts(int index);
    void setSensorInterface(bool checked);
    void setCustomDescription(const QString& text) { customDescription_ = text; }

    int boardType() const { return boardType_; }
    int inputOutput() const { return inputOutput_; }
    int firstRelayIndex() const { return firstRelayIndex_; }
    int outputContacts() const { return outputContacts_; }
    bool sensorInterface() const { return sensorInterface_; }
    const QString& customDescription() const { return customDescription_; }

    int firstRelay() const { return 1 + 4 * firstRelayIndex_; }
    int lastRelay() const; // first + 3 or + 7; 8 while no board size is chosen

    bool inputOutputEnabled() const;
    bool firstRelayEnabled() const;
    bool outputContactsEnabled() const;
    bool sensorControlsVisible() const;
    bool saveEnabled() const;

private:
    QString chipId_;
    QString chipType_;
    int boardType_ = NoBoardType;
    int inputOutput_ = NoInputOutput;
    int firstRelayIndex_ = 0;
    int outputContacts_ = 0;
    bool sensorInterface_ = false;
    QString customDescription_ = defaultDescription();
};

// Copies the dialog's choices into the device.
void CreateDeviceProp(TFTDIinterface& device, const DefineDeviceForm& form);

// What saving the dialog led to: the messages to show, in order, and whether
// the device was written (then the dialog closes and detection runs).
struct DefineSaveResult {
    enum class Kind { Information, Error };
    struct Message {
        Kind kind;
        QString text;
    };
    bool saved = false;
    std::vector<Message> messages;
    QString typeText;     // the manager row's "Type" after a save
    QString contactsText; // and its "I/O contact numbers "
};

// The dialog's "Save": range check against the file, the device looked up in
// the device list, CreateDeviceProp and SaveDeviceInfo.
DefineSaveResult saveDefinedDevice(const DefineDeviceForm& form, std::vector<TFTDIinterface>& deviceList,
                                   IniFile& ini);

} // namespace ha
