/*
 * Tests for the device definition form and its save path. They cover the fixed choice lists and
 * how each setter enables, resets or refuses the other controls. They also cover how
 * CreateDeviceProp turns a finished form into board properties and relay pin numbers, and how
 * saveDefinedDevice writes a registry section and reports messages and row texts. The helpers in
 * the anonymous namespace build an attached device list and a ready relay form, so each test sets
 * only what it checks. Saves go to an IniFile inside a QTemporaryDir, so each test starts from an
 * empty registry.
 */
#include "boards/define_device_form.h"
#include "boards/ftdi_registry.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace ha;

using ha::testing::readBytes;

namespace {

// Builds a device list as if these serials were attached. Every entry gets the same interface
// description, so only the ID tells the entries apart.
std::vector<TFTDIinterface> attached(std::initializer_list<const char*> ids)
{
    std::vector<TFTDIinterface> list;
    for (const char* id : ids) {
        list.emplace_back(id);
        list.back().FTDI_InterfaceDescription = "FT245R USB FIFO";
    }
    return list;
}

// Sets the board type before the channel count and first relay, because the channel controls stay
// disabled until a relay board is chosen. firstIndex is an index into firstRelayItems, not a relay
// number: index 1 is relay 5 and index 2 is relay 9.
DefineDeviceForm relayForm(const char* id, int inputOutput, int firstIndex)
{
    DefineDeviceForm form(id, "FT245R USB FIFO");
    form.setBoardType(DefineDeviceForm::RelayBoard);
    form.setInputOutput(inputOutput);
    form.setFirstRelayIndex(firstIndex);
    return form;
}

// Keeps only the message texts, so a whole sequence of messages can be compared in one assertion.
QStringList texts(const DefineSaveResult& r)
{
    QStringList out;
    for (const auto& m : r.messages)
        out << m.text;
    return out;
}

} // namespace

// In every list except the first-relay list, entry 0 is a placeholder meaning nothing chosen. The
// first-relay list has 23 entries in steps of four, so index i gives relay 1 + 4i, and index 22
// gives 89.
TEST(DefineDeviceForm, ChoicesAndTheirTexts)
{
    EXPECT_EQ(DefineDeviceForm::boardTypeItems(),
              QStringList({"[Board Type]", "Relay board(Outputs)", "Switch board(Inputs)", "Other FTDI interface"}));
    EXPECT_EQ(DefineDeviceForm::inputOutputItems(),
              QStringList({"[I\\O board]", "Four channel relay board", "Eight channel relay board"}));
    const QStringList firsts = DefineDeviceForm::firstRelayItems();
    ASSERT_EQ(firsts.size(), 23);
    EXPECT_EQ(firsts.front(), "1");
    EXPECT_EQ(firsts[1], "5");
    EXPECT_EQ(firsts.back(), "89");
    EXPECT_EQ(DefineDeviceForm::outputContactItems(),
              QStringList({"[Output Contacts]", "First Four (1-4)", "Last Four (5-8)", "Even (2,4,6,8)", "Odd (1,3,5,7)"}));
}

TEST(DefineDeviceForm, RulesOfTheControls)
{
    DefineDeviceForm form("A1", "FT245R");
    EXPECT_FALSE(form.saveEnabled());
    EXPECT_FALSE(form.inputOutputEnabled());

    // A refused choice returns its reason as text and leaves the board type unchanged. An accepted
    // choice returns an empty string.
    EXPECT_EQ(form.setBoardType(DefineDeviceForm::SwitchBoard), "Not implemented yet");
    EXPECT_EQ(form.boardType(), DefineDeviceForm::NoBoardType);

    EXPECT_TRUE(form.setBoardType(DefineDeviceForm::RelayBoard).isEmpty());
    EXPECT_TRUE(form.inputOutputEnabled());
    EXPECT_FALSE(form.firstRelayEnabled());
    EXPECT_FALSE(form.saveEnabled());
    EXPECT_EQ(form.lastRelay(), 8);

    form.setInputOutput(DefineDeviceForm::FourChannels);
    EXPECT_TRUE(form.firstRelayEnabled());
    EXPECT_TRUE(form.outputContactsEnabled());
    EXPECT_EQ(form.outputContacts(), 3); // "Even (2,4,6,8)"
    form.setFirstRelayIndex(1);
    // Index 1 on the first-relay list is relay 5, and a four-channel board starting at 5 ends at
    // 8.
    EXPECT_EQ(form.firstRelay(), 5);
    EXPECT_EQ(form.lastRelay(), 8);
    EXPECT_TRUE(form.saveEnabled());

    form.setInputOutput(DefineDeviceForm::EightChannels);
    EXPECT_FALSE(form.outputContactsEnabled());
    EXPECT_EQ(form.outputContacts(), 0);
    // Eight channels keep the first relay at 5 and move the end to 5 + 7 = 12. The contact choice
    // is cleared to 0 and disabled, since it only applies to four-channel boards.
    EXPECT_EQ(form.lastRelay(), 12);

    form.setInputOutput(DefineDeviceForm::NoInputOutput);
    // Clearing the channel count resets the range to 1..8 and disables saving again.
    EXPECT_EQ(form.firstRelay(), 1);
    EXPECT_EQ(form.lastRelay(), 8);
    EXPECT_FALSE(form.saveEnabled());

    // An other interface needs no relay choices, so saving is enabled at once. Its description
    // follows the sensor check box in both directions.
    form.setBoardType(DefineDeviceForm::OtherInterface);
    EXPECT_TRUE(form.sensorControlsVisible());
    EXPECT_TRUE(form.saveEnabled());
    EXPECT_EQ(form.customDescription(), "Other FTDI interface");
    form.setSensorInterface(true);
    EXPECT_EQ(form.customDescription(), "Sensor interface");
    form.setSensorInterface(false);
    EXPECT_EQ(form.customDescription(), "Other FTDI interface");
}

// Traces a form through CreateDeviceProp twice: four channels from relay 5 with the default even
// contacts, then eight channels from relay 5.
TEST(DefineDeviceForm, BoardsFromRelayFiveAndTheirPins)
{
    TFTDIinterface d("A1");
    DefineDeviceForm form = relayForm("A1", DefineDeviceForm::FourChannels, 1);
    CreateDeviceProp(d, form);
    EXPECT_EQ(d.FTDIInterfaceType, TFTDI_InterfaceType::fiRelayBoard);
    EXPECT_EQ(d.RelayBoard, TRelayboard::rb4);
    EXPECT_EQ(d.FirstRelay, 5);
    EXPECT_EQ(d.LastRelay, 8);
    EXPECT_EQ(d.ContactMode, "cmEven");
    // Relay 5 is pin D1, 8 is D7.
    EXPECT_EQ(relayBit(5, d.ContactMode), 1);
    EXPECT_EQ(relayBit(8, d.ContactMode), 7);

    // Eight channels from relay 5: relays 5..8 on D4..D7, 9..12 on D0..D3.
    TFTDIinterface e("A2");
    CreateDeviceProp(e, relayForm("A2", DefineDeviceForm::EightChannels, 1));
    EXPECT_EQ(e.FirstRelay, 5);
    EXPECT_EQ(e.LastRelay, 12);
    EXPECT_EQ(e.ContactMode, "cmNormal");
    EXPECT_EQ(relayBit(5, e.ContactMode), 4);
    EXPECT_EQ(relayBit(8, e.ContactMode), 7);
    EXPECT_EQ(relayBit(9, e.ContactMode), 0);
    EXPECT_EQ(relayBit(12, e.ContactMode), 3);
}

TEST(DefineDeviceForm, SaveWritesTheSectionAndReportsTheRow)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("devices.ini"));
    auto list = attached({"A1", "A2"});

    // Index 0 with eight channels is relays 1..8. The save also updates the matching entry in
    // list, as the type check below shows.
    const DefineSaveResult first = saveDefinedDevice(relayForm("A1", DefineDeviceForm::EightChannels, 0), list, ini);
    ASSERT_TRUE(first.saved);
    // The very first definition also shows the notice about an empty registry.
    EXPECT_EQ(texts(first), QStringList({"Device properties has been saved!",
                                         "List with devices not loaded properly! Try again, or restart application."}));
    EXPECT_EQ(first.typeText, "8 channel relay board");
    EXPECT_EQ(first.contactsText, "1 - 8");
    EXPECT_EQ(list[0].FTDIInterfaceType, TFTDI_InterfaceType::fiRelayBoard);

    // The second device is an other interface marked as a sensor. Its row shows no contacts, and
    // its section holds type 3 with the sensor description in CRLF lines.
    DefineDeviceForm other("A2", "FT232R");
    other.setBoardType(DefineDeviceForm::OtherInterface);
    other.setSensorInterface(true);
    const DefineSaveResult second = saveDefinedDevice(other, list, ini);
    ASSERT_TRUE(second.saved);
    EXPECT_EQ(texts(second), QStringList({"Device properties has been saved!"}));
    EXPECT_EQ(second.typeText, "Sensor interface");
    EXPECT_EQ(second.contactsText, "none");
    EXPECT_TRUE(readBytes(ini.path()).contains("[A2]\r\nFTDIDeviceID=A2\r\nFTDIInterfaceType=3\r\nIsRelayBoard=0\r\n"
                                               "IsSensorInterface=1\r\nOtherBoardDescription=Sensor interface\r\n"));
}

TEST(DefineDeviceForm, SaveRefusals)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("devices.ini"));
    auto list = attached({"A1", "A2", "A3"});
    ASSERT_TRUE(saveDefinedDevice(relayForm("A1", DefineDeviceForm::FourChannels, 2), list, ini).saved); // 9..12
    // Snapshot of the file, compared at the end to show that none of the refused saves below wrote
    // anything.
    const QByteArray before = readBytes(ini.path());

    // The device's own section counts: a defined board is deleted before it is defined again.
    EXPECT_EQ(texts(saveDefinedDevice(relayForm("A1", DefineDeviceForm::FourChannels, 2), list, ini)),
              QStringList({"9 or 12 relay is already assigned to A1 interface!"}));
    // 5..12 reaches into 9..12 with its last relay.
    EXPECT_EQ(texts(saveDefinedDevice(relayForm("A2", DefineDeviceForm::EightChannels, 1), list, ini)),
              QStringList({"5 or 12 relay is already assigned to A1 interface!"}));
    // An eight-channel board from 9 over a four-channel 11..14 overlaps although neither end lies inside.
    IniFile other(dir.filePath("other.ini"));
    auto list2 = attached({"B1", "B2"});
    // B1's section is built by hand. Properties come from a four-channel form, then the range is
    // moved to 11..14, which no first-relay index gives, and the result is written straight
    // through SaveDeviceInfo.
    DefineDeviceForm four = relayForm("B1", DefineDeviceForm::FourChannels, 2);
    TFTDIinterface b1 = list2[0];
    CreateDeviceProp(b1, four);
    b1.FirstRelay = 11;
    b1.LastRelay = 14;
    ASSERT_TRUE(SaveDeviceInfo(b1, other, "B1"));
    // Index 2 with eight channels is 9..16, which contains the whole of 11..14.
    EXPECT_EQ(texts(saveDefinedDevice(relayForm("B2", DefineDeviceForm::EightChannels, 2), list2, other)),
              QStringList({"9 or 16 relay is already assigned to B1 interface!"}));

    // A device that is no longer in the device list.
    EXPECT_EQ(texts(saveDefinedDevice(relayForm("GONE", DefineDeviceForm::EightChannels, 10), list, ini)),
              QStringList({"Device NOT FOUND!"}));
    EXPECT_EQ(readBytes(ini.path()), before);
    // A refused save also leaves A2's list entry at its default type.
    EXPECT_EQ(list[1].FTDIInterfaceType, TFTDI_InterfaceType::fiDontcare);
}
