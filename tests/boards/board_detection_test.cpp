#include "boards/board_detection.h"
#include "boards/board_session.h"
#include "boards/ftdi_registry.h"
#include "platform/d2xx_sim.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace ha;
using namespace ha::d2xx;
using Kind = ManagerRow::Kind;

namespace {

IniFile iniFrom(const char* text)
{
    IniFile ini;
    ini.parse(QByteArray(text));
    return ini;
}

const char* kBoard1to8 = "[A9000001]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=1\r\nLastRelay=8\r\nContactMode=0\r\n";
const char* kBoard9to16 = "[A9000002]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=9\r\nLastRelay=16\r\nContactMode=0\r\n";

struct RowText {
    QString id, interface, type, contacts;
};

void expectRow(const ManagerRow& row, Kind kind, const RowText& t)
{
    EXPECT_EQ(row.kind, kind) << row.id.toStdString();
    EXPECT_EQ(row.id, t.id);
    EXPECT_EQ(row.interface, t.interface) << row.id.toStdString();
    EXPECT_EQ(row.type, t.type) << row.id.toStdString();
    EXPECT_EQ(row.contacts, t.contacts) << row.id.toStdString();
}

} // namespace

TEST(BoardDetection, DefinedAndUndefinedChips)
{
    SimulatedD2xx sim({{"A9000001", "FT245R USB FIFO"}, {"FTX00042", "FT232R USB UART"}});
    const IniFile ini = iniFrom(kBoard1to8);
    std::vector<StatusLineUpdate> progress;
    const DetectionReport r = DetektujPloce(sim, ini, {}, [&](const StatusLineUpdate& u) { progress.push_back(u); });

    EXPECT_TRUE(r.countRead);
    EXPECT_EQ(r.FBrojUredjaja, 2);
    EXPECT_EQ(r.FNumberOfRelays, 8);
    EXPECT_EQ(r.FNumberOfRelaysinINi, 8);
    EXPECT_FALSE(r.FBoardError);
    EXPECT_FALSE(r.showManager);
    EXPECT_FALSE(r.showErrorLabel);
    EXPECT_TRUE(r.logLines.isEmpty());
    EXPECT_TRUE(r.mails.empty());
    EXPECT_EQ(r.statusLine, "Number of FTDI devices: 2");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().text, "Devices: 2, check USB and Power supply");
    EXPECT_EQ(progress.front().color, StatusLineUpdate::Color::Blue);

    ASSERT_EQ(r.rows.size(), 2u);
    expectRow(r.rows[0], Kind::Defined, {"A9000001", "FT245R USB FIFO", "8 channel relay board", "1 - 8"});
    EXPECT_TRUE(r.rows[0].hasSection);
    EXPECT_FALSE(r.rows[0].definable);
    expectRow(r.rows[1], Kind::Undefined, {"FTX00042", "FT232R USB UART", "[Undefined]", "[Undefined]"});
    EXPECT_TRUE(r.rows[1].definable);

    ASSERT_EQ(r.devices.size(), 2u);
    EXPECT_EQ(r.devices[0].ContactMode, "cmNormal");
    EXPECT_EQ(r.devices[0].FTDI_InterfaceDescription, "FT245R USB FIFO");
    EXPECT_TRUE(r.devices[1].isDontCare());
}

TEST(BoardDetection, MissingRelayBoardIsReportedOnce)
{
    SimulatedD2xx sim(std::vector<SimulatedBoardSpec>{{"A9000001", "FT245R USB FIFO"}});
    const IniFile ini = iniFrom((QByteArray(kBoard1to8) + kBoard9to16).constData());
    const DetectionReport r = DetektujPloce(sim, ini);

    EXPECT_EQ(r.FNumberOfRelays, 16); // the largest LastRelay of the file
    EXPECT_TRUE(r.FBoardError);
    EXPECT_TRUE(r.showManager);
    ASSERT_EQ(r.rows.size(), 2u);
    expectRow(r.rows[1], Kind::Missing, {"A9000002", "NOT AVAILABLE!", "8 channel relay board", "9 - 16"});
    EXPECT_EQ(r.heading, "FTDI device with A9000002 ID is missing!");
    EXPECT_EQ(r.errorServerResponse, r.heading);
    EXPECT_EQ(r.logLines, QStringList({": Hardware failure..A9000002 (8 channel relay board) device is missing!"}));
    ASSERT_EQ(r.mails.size(), 1u);
    EXPECT_EQ(r.mails[0].subjectSuffix, ": CV_Home_Automation hardware failure");
    EXPECT_EQ(r.mails[0].body, "A9000002 (8 channel relay board) device is missing! Please check connected hardware!");
}

TEST(BoardDetection, MissingOtherInterfaceIsOnlyListed)
{
    SimulatedD2xx sim(std::vector<SimulatedBoardSpec>{{"A9000001", "FT245R USB FIFO"}});
    const IniFile ini = iniFrom((QByteArray(kBoard1to8)
                                 + "[OTHER1]\r\nFTDIInterfaceType=3\r\nIsSensorInterface=0\r\nOtherBoardDescription=Scale\r\n"
                                   "[PROBE1]\r\nFTDIInterfaceType=3\r\nIsSensorInterface=1\r\nOtherBoardDescription=Sensor interface\r\n")
                                    .constData());
    const DetectionReport r = DetektujPloce(sim, ini);
    ASSERT_EQ(r.rows.size(), 3u);
    expectRow(r.rows[1], Kind::Missing, {"OTHER1", "NOT AVAILABLE!", "Scale", "none"});
    // The sensor interface counts as hardware in use.
    expectRow(r.rows[2], Kind::Missing, {"PROBE1", "NOT AVAILABLE!", "Sensor interface", "none"});
    EXPECT_EQ(r.logLines, QStringList({": Hardware failure..PROBE1 (Sensor interface) device is missing!"}));
    EXPECT_EQ(r.mails.size(), 1u);
    EXPECT_TRUE(r.FBoardError);

    const IniFile onlyOther = iniFrom("[OTHER1]\r\nFTDIInterfaceType=3\r\n");
    const DetectionReport quiet = DetektujPloce(sim, onlyOther);
    EXPECT_FALSE(quiet.FBoardError);
    EXPECT_FALSE(quiet.showManager);
    EXPECT_TRUE(quiet.logLines.isEmpty());
    EXPECT_TRUE(quiet.mails.empty());
}

TEST(BoardDetection, UnreadableSerialOrDescription)
{
    SimulatedD2xx sim({{"S1", "FT245R", 0, false, true},
                       {"S2", "FT245R", 0, false, false},
                       {"A9000001", "FT245R", 0, true, false}});
    const DetectionReport r = DetektujPloce(sim, iniFrom(kBoard1to8));
    ASSERT_EQ(r.rows.size(), 3u);
    expectRow(r.rows[0], Kind::SerialUnreadable, {"[Failed to read data]", "FT245R", "", ""});
    EXPECT_FALSE(r.rows[0].definable);
    expectRow(r.rows[1], Kind::SerialUnreadable,
              {"[Failed to read data]", "[Failed to read - in use]", "[Undefined]", "[Undefined]"});
    expectRow(r.rows[2], Kind::DescriptionUnreadable,
              {"A9000001", "[Failed to read - in use]", "[Undefined]", "[Undefined]"});
    // Only chips with a serial number are in the device list; the defined one still counts.
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_EQ(r.devices[0].ID, "A9000001");
    EXPECT_EQ(r.FNumberOfRelays, 8);
    EXPECT_EQ(r.FBrojUredjaja, 3);
}

TEST(BoardDetection, CountUnreadable)
{
    SimulatedD2xx sim({{"A9000001"}});
    sim.failCall(D2xxCall::ListDevices, FT_IO_ERROR, 1);
    const DetectionReport r = DetektujPloce(sim, iniFrom(kBoard1to8));
    EXPECT_FALSE(r.countRead);
    EXPECT_EQ(r.FBrojUredjaja, 0);
    EXPECT_EQ(r.statusLine, "Number of FTDI devices: ");
    // The registered board is then missing.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].kind, Kind::Missing);
}

TEST(BoardDetection, EmptyRegistryWithAChipShowsTheNotice)
{
    SimulatedD2xx sim({{"A9000001"}});
    const DetectionReport r = DetektujPloce(sim, IniFile());
    EXPECT_TRUE(r.showErrorLabel);
    EXPECT_EQ(r.FNumberOfRelays, 0);
    EXPECT_EQ(noDefinedInterfaceNotice(),
              "\r\nThere is no defined FTDI interface as relay board.\r\n\r\nGo to Settings -> FTDI Devices in order to "
              "define attached devices, or CLICK HERE...");

    SimulatedD2xx none;
    EXPECT_FALSE(DetektujPloce(none, IniFile()).showErrorLabel);
}

TEST(BoardDetection, BrokenSectionsBindNothing)
{
    SimulatedD2xx sim({{"A9000001", "FT245R"}, {"A9000003", "FT245R"}});
    const IniFile ini = iniFrom("[A9000001]\r\nFTDIInterfaceType=0\r\nFirstRelay=89\r\nLastRelay=104\r\n"
                                "[A9000003]\r\nFTDIInterfaceType=1\r\nFirstRelay=1\r\nLastRelay=8\r\n"
                                "[A9000009]\r\nFTDIInterfaceType=zero\r\n");
    const DetectionReport r = DetektujPloce(sim, ini);
    EXPECT_EQ(r.FNumberOfRelays, 0);
    ASSERT_EQ(r.devices.size(), 2u);
    EXPECT_TRUE(r.devices[0].isDontCare());
    EXPECT_EQ(FindFTDIBoardbyLastRelay(r.devices, 1), -1);
    EXPECT_EQ(FindFTDIBoardbyLastRelay(r.devices, 90), -1);
    expectRow(r.rows[0], Kind::Undefined, {"A9000001", "FT245R", "[Undefined]", "[Undefined]"});
    EXPECT_TRUE(r.rows[0].hasSection); // "Delete" can remove it
    EXPECT_FALSE(r.rows[0].definable);
    expectRow(r.rows[2], Kind::Missing, {"A9000009", "NOT AVAILABLE!", "[Undefined]", "[Undefined]"});
    EXPECT_FALSE(r.FBoardError);
    ASSERT_EQ(r.logLines.size(), 2);
    EXPECT_EQ(r.logLines[0], ": Device definition A9000001 in devices.ini skipped: LastRelay=104 is outside 1 to 96");
    EXPECT_TRUE(r.logLines[1].contains("FTDIInterfaceType=zero is not a number"));
}

TEST(BoardDetection, SerialThatCannotNameASectionStaysUndefined)
{
    SimulatedD2xx sim(std::vector<SimulatedBoardSpec>{{"AB]=\x01", "FT245R"}});
    const DetectionReport r = DetektujPloce(sim, iniFrom("[AB]\r\nFTDIInterfaceType=0\r\n"));
    ASSERT_EQ(r.rows.size(), 2u);
    expectRow(r.rows[0], Kind::Undefined, {"AB]=\\x01", "FT245R", "[Undefined]", "[Undefined]"});
    EXPECT_FALSE(r.rows[0].definable);
    ASSERT_EQ(r.logLines.size(), 2);
    EXPECT_TRUE(r.logLines[0].startsWith(": FTDI device \"AB]=\\x01\" cannot be defined"));
}

TEST(BoardDetection, RelayCountNeverPassesNinetySix)
{
    std::vector<SimulatedBoardSpec> boards;
    QByteArray file;
    for (int i = 0; i < 14; ++i) {
        const QString id = QStringLiteral("B%1").arg(i);
        boards.push_back({id.toStdString()});
        // Overlapping ranges from an old file add up past 96.
        file += "[" + id.toLatin1() + "]\r\nFTDIInterfaceType=0\r\nFirstRelay=89\r\nLastRelay=96\r\n";
    }
    SimulatedD2xx sim(boards);
    const DetectionReport r = DetektujPloce(sim, iniFrom(file.constData()));
    EXPECT_EQ(r.FNumberOfRelays, 96);
    EXPECT_EQ(r.logLines.size(), 1);
}

TEST(BoardSessionDetect, ReadsTheFileAgainAndRefusesWhileBoardsAreOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("devices.ini");
    SimulatedD2xx sim({{"A9000001"}});
    RelayOutputDriver driver(sim);
    BoardSession session(driver);
    session.setRegistryPath(path);

    auto first = session.detect();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->FNumberOfRelays, 0);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kBoard1to8);
    f.close();
    auto second = session.detect();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->FNumberOfRelays, 8);
    ASSERT_EQ(session.devices().size(), 1u);
    EXPECT_EQ(session.FindFTDIBoardbyLastRelay(8), 0);

    ASSERT_TRUE(session.open().ok);
    EXPECT_FALSE(session.detect()); // the device list stays as the open boards need it
    EXPECT_EQ(session.devices().size(), 1u);
    session.shutdown(true);
    EXPECT_TRUE(session.devices().empty());
    EXPECT_TRUE(session.rows().empty());
}
