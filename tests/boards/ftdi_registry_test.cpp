/*
 * Tests for the FTDI device registry kept in an INI file. SaveDeviceInfo must write exact CRLF
 * sections, and LoadDeviceInfo must either read a section or refuse it with a problem text. Range
 * checks must stop two boards from claiming the same relays or switches, and lookups over an
 * attached device list must find the right board. Where no file is needed, sections are parsed
 * from literal text with iniFrom; where the bytes on disk matter, they are written into a
 * QTemporaryDir. Two parameterised tables cover loading and overlap, and each load row carries a
 * label that becomes its test name.
 */
#include "boards/ftdi_registry.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ha;

using ha::testing::readBytes;

namespace {

// Builds an in-memory registry from literal text, with no file path behind it.
IniFile iniFrom(const char* text)
{
    IniFile ini;
    ini.parse(QByteArray(text));
    return ini;
}

// Sets every relay field directly, bypassing the form, so tests can give ranges and modes no form
// would produce. The casts narrow the values to the uint16 fields.
TFTDIinterface relayBoard(const QString& id, TRelayboard size, int first, int last, TContactModes mode)
{
    TFTDIinterface d(id);
    d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
    d.setRelayBoard(size);
    d.FirstRelay = static_cast<std::uint16_t>(first);
    d.LastRelay = static_cast<std::uint16_t>(last);
    d.ContactModes = mode;
    return d;
}

} // namespace

TEST(FtdiRegistrySave, EightChannelBoardWritesTheExactSection)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("devices.ini"));
    TFTDIinterface d = relayBoard("A9000001", TRelayboard::rb8, 1, 8, TContactModes::cmNormal);
    ASSERT_TRUE(SaveDeviceInfo(d, ini, d.ID));
    // The exact bytes: keys in a fixed order, CRLF line ends, and an empty line closing the
    // section. Saving also sets IsRelayboard on the device.
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[A9000001]\r\nFTDIDeviceID=A9000001\r\nFTDIInterfaceType=0\r\n"
                                                "IsRelayBoard=1\r\nrbtype=8\r\nNumberofrelays=8\r\nFirstRelay=1\r\n"
                                                "LastRelay=8\r\nContactMode=0\r\n\r\n"));
    EXPECT_TRUE(d.IsRelayboard);
}

TEST(FtdiRegistrySave, OtherInterfaceGetsItsDescriptionBeforeWriting)
{
    struct Case {
        bool sensor;
        QString custom;
        QString expected;
    };
    // Without a custom text, the description falls back to a default chosen by the sensor flag. It
    // is set on the device even when the save itself fails.
    for (const Case& c : {Case{false, {}, "Other FTDI interface"}, Case{true, {}, "Sensor interface"},
                          Case{true, "1-Wire adapter", "1-Wire adapter"}}) {
        IniFile ini;
        TFTDIinterface d("FT1WIRE1");
        d.isSensorInterface = c.sensor;
        ASSERT_TRUE(SaveDeviceInfo(d, ini, d.ID, c.custom).ok == false); // no path: memory only, save fails
        // Without a file nothing stays in memory either.
        EXPECT_FALSE(ini.sectionExists("FT1WIRE1"));
        EXPECT_EQ(d.OtherFTDIDescription, c.expected);
    }
    QTemporaryDir dir;
    IniFile ini(dir.filePath("devices.ini"));
    TFTDIinterface d("FT1WIRE1");
    d.isSensorInterface = true;
    ASSERT_TRUE(SaveDeviceInfo(d, ini, d.ID));
    // With a file, the same device is written out: OtherBoardDescription follows the sensor flag,
    // and ContactMode=0 is the last key.
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[FT1WIRE1]\r\nFTDIDeviceID=FT1WIRE1\r\nFTDIInterfaceType=3\r\n"
                                                "IsRelayBoard=0\r\nIsSensorInterface=1\r\n"
                                                "OtherBoardDescription=Sensor interface\r\nContactMode=0\r\n\r\n"));
}

TEST(FtdiRegistrySave, RoundTripKeepsEveryProperty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("devices.ini");
    // Three kinds of board are written into one file and read back through a fresh IniFile. This
    // checks what actually reached the disk, not what the writer holds in memory.
    IniFile ini(path);
    TFTDIinterface four = relayBoard("B1", TRelayboard::rb4, 5, 8, TContactModes::cmEven);
    TFTDIinterface eight = relayBoard("B2", TRelayboard::rb8, 9, 16, TContactModes::cmNormal);
    TFTDIinterface other("B3");
    other.isSensorInterface = true;
    ASSERT_TRUE(SaveDeviceInfo(four, ini, "B1"));
    ASSERT_TRUE(SaveDeviceInfo(eight, ini, "B2"));
    ASSERT_TRUE(SaveDeviceInfo(other, ini, "B3", "Probe"));

    IniFile again(path);
    ASSERT_TRUE(again.load());
    // Sections come back in the order they were written.
    EXPECT_EQ(again.readSections(), QStringList({"B1", "B2", "B3"}));

    TFTDIinterface a("B1");
    ASSERT_TRUE(LoadDeviceInfo(a, again, "B1"));
    EXPECT_EQ(a.FTDIInterfaceType, TFTDI_InterfaceType::fiRelayBoard);
    EXPECT_TRUE(a.IsRelayboard);
    EXPECT_EQ(a.RelayBoard, TRelayboard::rb4);
    EXPECT_EQ(a.FirstRelay, 5);
    EXPECT_EQ(a.LastRelay, 8);
    EXPECT_EQ(a.ContactModes, TContactModes::cmEven);
    // Loading rebuilds the contact mode's name and the board description from the stored numbers.
    EXPECT_EQ(a.ContactMode, "cmEven");
    EXPECT_EQ(a.RelayboardDescription, "4 channel relay board");

    TFTDIinterface b("B2");
    ASSERT_TRUE(LoadDeviceInfo(b, again, "B2"));
    EXPECT_EQ(b.RelayBoard, TRelayboard::rb8);
    EXPECT_EQ(b.RelayboardDescription, "8 channel relay board");
    EXPECT_EQ(deviceContactsText(b), "9 - 16");

    TFTDIinterface c("B3");
    ASSERT_TRUE(LoadDeviceInfo(c, again, "B3"));
    // An other interface loads as don't care with no contact mode name. Its type text is the
    // custom description.
    EXPECT_TRUE(c.isDontCare());
    EXPECT_TRUE(c.isSensorInterface);
    EXPECT_EQ(c.OtherFTDIDescription, "Probe");
    EXPECT_TRUE(c.ContactMode.isEmpty());
    EXPECT_EQ(deviceContactsText(c), "none");
    EXPECT_EQ(deviceTypeText(c), "Probe");
}

TEST(FtdiRegistrySave, FailedSaveLeavesFileAndMemoryAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("devices.ini");
    IniFile ini(path);
    TFTDIinterface first = relayBoard("C1", TRelayboard::rb8, 1, 8, TContactModes::cmNormal);
    ASSERT_TRUE(SaveDeviceInfo(first, ini, "C1"));
    const QByteArray before = readBytes(path);

    // A folder that does not exist: the temporary file cannot be made.
    ini.setPath(dir.filePath("missing/devices.ini"));
    TFTDIinterface second = relayBoard("C2", TRelayboard::rb8, 9, 16, TContactModes::cmNormal);
    const IniStatus st = SaveDeviceInfo(second, ini, "C2");
    ASSERT_FALSE(st.ok);
    EXPECT_FALSE(st.error.isEmpty());
    // The failed save leaves the earlier file bytes intact and adds no C2 section in memory.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(ini.sectionExists("C2"));
}

TEST(FtdiRegistrySave, SerialThatCannotNameASectionIsRefused)
{
    IniFile ini;
    // Each serial holds a bracket, '=', ';', a line break, a control character or a leading space,
    // or is empty. All of them are refused both by SaveDeviceInfo and by checkDeviceId.
    for (const QString& bad : {QString("AB]C"), QString("[AB"), QString("A=B"), QString("A;B"), QString("A\nB"),
                               QString("A\x01" "B"), QString(" AB"), QString()}) {
        TFTDIinterface d = relayBoard(bad, TRelayboard::rb8, 1, 8, TContactModes::cmNormal);
        const IniStatus st = SaveDeviceInfo(d, ini, bad);
        EXPECT_FALSE(st.ok) << bad.toStdString();
        EXPECT_FALSE(checkDeviceId(bad).isEmpty()) << bad.toStdString();
    }
    // No refused serial left a section behind in memory.
    EXPECT_TRUE(ini.readSections().isEmpty());
    EXPECT_TRUE(checkDeviceId("A9000001").isEmpty());
    // printableDeviceId shows control characters as \x escapes, so an ID can be quoted in a
    // message.
    EXPECT_EQ(printableDeviceId(QString("A\x01" "B")), "A\\x01B");
}

// One row of the load table. type, first, last and contactMode are what the device must hold after
// the call, whether the load was accepted or refused.
struct LoadCase {
    const char* label;
    const char* section; // the body of section [X1]
    bool ok;
    TFTDI_InterfaceType type;
    int first;
    int last;
    const char* contactMode;
    const char* problemPart; // part of the problem text when refused
};

class FtdiRegistryLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(FtdiRegistryLoad, ReadsOrRefuses)
{
    const LoadCase& c = GetParam();
    // Every row gets a fresh section [X1] holding the row's body.
    IniFile ini = iniFrom((QByteArray("[X1]\r\n") + c.section).constData());
    TFTDIinterface d("X1");
    // Set before loading to show that a load, even a refused one, keeps the ID and the attached
    // interface's description.
    d.FTDI_InterfaceDescription = "FT245R";
    const RegistryLoadResult r = LoadDeviceInfo(d, ini, "X1");
    EXPECT_EQ(r.ok, c.ok) << c.label << " " << r.problem.toStdString();
    EXPECT_EQ(d.FTDIInterfaceType, c.type) << c.label;
    EXPECT_EQ(d.FirstRelay, c.first) << c.label;
    EXPECT_EQ(d.LastRelay, c.last) << c.label;
    EXPECT_EQ(d.ContactMode, c.contactMode) << c.label;
    EXPECT_EQ(d.ID, "X1");
    EXPECT_EQ(d.FTDI_InterfaceDescription, "FT245R");
    if (!c.ok)
        EXPECT_TRUE(r.problem.contains(c.problemPart)) << r.problem.toStdString();
}

// Together the rows show four things. A refused load leaves the device as don't care with range
// 0..0. Non-relay types and types outside 0..3 bind no relays. A relay board with missing keys
// defaults to 1..8 with normal contacts. The problem text quotes the offending key and value.
INSTANTIATE_TEST_SUITE_P(
    Table, FtdiRegistryLoad,
    ::testing::Values(
        LoadCase{"defaults of a relay board", "FTDIInterfaceType=0\r\n", true, TFTDI_InterfaceType::fiRelayBoard, 1, 8,
                 "cmNormal", ""},
        LoadCase{"empty section is don't care", "", true, TFTDI_InterfaceType::fiDontcare, 0, 0, "", ""},
        LoadCase{"type outside 0..3", "FTDIInterfaceType=7\r\nFirstRelay=1\r\nLastRelay=8\r\n", true,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", ""},
        LoadCase{"contact mode 9 maps no relay", "FTDIInterfaceType=0\r\nContactMode=9\r\n", true,
                 TFTDI_InterfaceType::fiRelayBoard, 1, 8, "", ""},
        LoadCase{"odd four-channel board", "FTDIInterfaceType=0\r\nrbtype=4\r\nFirstRelay=93\r\nLastRelay=96\r\nContactMode=4\r\n",
                 true, TFTDI_InterfaceType::fiRelayBoard, 93, 96, "cmOdd", ""},
        LoadCase{"keys ignore case", "ftdiinterfacetype=0\r\nFIRSTRELAY=17\r\nlastrelay=24\r\n", true,
                 TFTDI_InterfaceType::fiRelayBoard, 17, 24, "cmNormal", ""},
        LoadCase{"input board claims no relays", "FTDIInterfaceType=1\r\nFirstRelay=1\r\nLastRelay=8\r\nContactMode=0\r\n",
                 true, TFTDI_InterfaceType::fiSwitchboard, 0, 0, "cmNormal", ""},
        LoadCase{"other interface claims no relays", "FTDIInterfaceType=3\r\nFirstRelay=1\r\nLastRelay=8\r\n", true,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", ""},
        LoadCase{"last relay above 96", "FTDIInterfaceType=0\r\nFirstRelay=89\r\nLastRelay=120\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "LastRelay=120"},
        LoadCase{"first above last", "FTDIInterfaceType=0\r\nFirstRelay=9\r\nLastRelay=4\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "above"},
        LoadCase{"first relay 0", "FTDIInterfaceType=0\r\nFirstRelay=0\r\nLastRelay=8\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "FirstRelay=0"},
        LoadCase{"negative last relay", "FTDIInterfaceType=0\r\nFirstRelay=1\r\nLastRelay=-3\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "LastRelay=-3"},
        LoadCase{"text for a number", "FTDIInterfaceType=0\r\nFirstRelay=one\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "FirstRelay=one is not a number"},
        LoadCase{"text for the type", "FTDIInterfaceType=relay\r\n", false, TFTDI_InterfaceType::fiDontcare, 0, 0,
                 "", "FTDIInterfaceType=relay"},
        LoadCase{"fraction for the contact mode", "FTDIInterfaceType=0\r\nContactMode=1.5\r\n", false,
                 TFTDI_InterfaceType::fiDontcare, 0, 0, "", "ContactMode=1.5"}),
    [](const auto& info) {
        // Makes a test name from the label by replacing every character that is not a letter or
        // digit with '_', since gtest test names may contain only letters, digits and underscores.
        std::string n = info.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

struct RangeCase {
    int first;
    int last;
    const char* expected; // empty when free
};

class FtdiRegistryRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FtdiRegistryRange, AnyOverlapIsRefused)
{
    // A four-channel board serves 11..14 and an eight-channel one 33..40; an
    // input board and an other interface carry range keys that bind nothing.
    const IniFile ini = iniFrom("[FOUR]\r\nFTDIInterfaceType=0\r\nrbtype=4\r\nFirstRelay=11\r\nLastRelay=14\r\n"
                                "[EIGHT]\r\nFTDIInterfaceType=0\r\nFirstRelay=33\r\nLastRelay=40\r\n"
                                "[INPUTS]\r\nFTDIInterfaceType=1\r\nFirstRelay=49\r\nLastRelay=56\r\n"
                                "[OTHER]\r\nFTDIInterfaceType=3\r\nFirstRelay=57\r\nLastRelay=64\r\n"
                                "[BROKEN]\r\nFTDIInterfaceType=0\r\nFirstRelay=x\r\nLastRelay=72\r\n");
    const RangeCase& c = GetParam();
    EXPECT_EQ(relayRangeConflict(ini, c.first, c.last), QString(c.expected)) << c.first << "-" << c.last;
}

// Any shared relay counts as overlap. 9..16 contains 11..14, 13..16 and 5..12 each share relays
// with it, and 29..36 reaches into 33..40. 15..22 starts right after 14 and 25..32 lies between
// the two boards, so both are free. 49..56, 57..64 and 65..72 show that INPUTS, OTHER and the
// unreadable BROKEN section claim nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, FtdiRegistryRange,
    ::testing::Values(RangeCase{9, 16, "9 or 16 relay is already assigned to FOUR interface!"},
                      RangeCase{13, 16, "13 or 16 relay is already assigned to FOUR interface!"},
                      RangeCase{5, 12, "5 or 12 relay is already assigned to FOUR interface!"},
                      RangeCase{11, 14, "11 or 14 relay is already assigned to FOUR interface!"},
                      RangeCase{1, 8, ""}, RangeCase{15, 22, ""}, RangeCase{25, 32, ""},
                      RangeCase{29, 36, "29 or 36 relay is already assigned to EIGHT interface!"},
                      RangeCase{49, 56, ""}, RangeCase{57, 64, ""}, RangeCase{65, 72, ""}));

TEST(FtdiRegistryRange, DefiningOneToEightOverFiveToTwelveNamesTheOtherBoard)
{
    const IniFile ini = iniFrom("[A9000002]\r\nFTDIInterfaceType=0\r\nFirstRelay=5\r\nLastRelay=12\r\n");
    // The message names the requested range and the board already defined; here 5..12 shares
    // relays 5..8 with the requested 1..8.
    EXPECT_EQ(relayRangeConflict(ini, 1, 8), "1 or 8 relay is already assigned to A9000002 interface!");
    const IniFile inputs = iniFrom("[S1]\r\nFTDIInterfaceType=1\r\nFirstSwitch=1\r\nLastSwitch=8\r\n");
    // Switch ranges are checked the same way, against FirstSwitch and LastSwitch.
    EXPECT_EQ(switchRangeConflict(inputs, 5, 12), "5 or 12 switch is already assigned to S1 interface!");
}

TEST(FtdiRegistryLookup, LargestLastRelayCountsValidRelayBoardsOnly)
{
    const IniFile ini = iniFrom("[A]\r\nFTDIInterfaceType=0\r\nFirstRelay=9\r\nLastrelay=16\r\n"
                                "[B]\r\nFTDIInterfaceType=3\r\nLastRelay=40\r\n"
                                "[C]\r\nFTDIInterfaceType=0\r\nFirstRelay=1\r\nLastRelay=200\r\n");
    // A counts despite its mixed-case Lastrelay key. B is not a relay board, and C is refused for
    // a last relay above 96, so the result is 16.
    EXPECT_EQ(largestLastRelay(ini), 16);
}

TEST(FtdiRegistryLookup, FindsBoardsByIdAndRelay)
{
    std::vector<TFTDIinterface> list;
    TFTDIinterface inputs("IN");
    inputs.FTDIInterfaceType = TFTDI_InterfaceType::fiSwitchboard;
    inputs.FirstRelay = 1; // stale range keys of another kind never bind relays
    inputs.LastRelay = 8;
    list.push_back(inputs);
    list.push_back(relayBoard("R1", TRelayboard::rb8, 1, 8, TContactModes::cmNormal));
    list.push_back(relayBoard("R2", TRelayboard::rb4, 9, 12, TContactModes::cmFirstFour));

    // Returns the device's index in the list, or -1 when no ID matches.
    EXPECT_EQ(FindFTDIBoard(list, "R2"), 2);
    EXPECT_EQ(FindFTDIBoard(list, "r2"), -1); // exact match
    // Finds the relay board whose range contains the relay. 1 and 8 hit R1 at index 1 rather than
    // the switch board IN at index 0, and 12 hits R2 at index 2. 13 and 0 lie in no range.
    EXPECT_EQ(FindFTDIBoardbyLastRelay(list, 1), 1);
    EXPECT_EQ(FindFTDIBoardbyLastRelay(list, 8), 1);
    EXPECT_EQ(FindFTDIBoardbyLastRelay(list, 12), 2);
    EXPECT_EQ(FindFTDIBoardbyLastRelay(list, 13), -1);
    EXPECT_EQ(FindFTDIBoardbyLastRelay(list, 0), -1);
}
