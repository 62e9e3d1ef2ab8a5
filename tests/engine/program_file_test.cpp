/*
 * Checks the program file in both directions. putProgramRow writes a condition row into an IniFile
 * section named by its relay, and readProgramFile and readProgramRows turn sections back into
 * rows, with a log of anything skipped. loadProgramRows then moves read rows into a ConditionTable
 * and derives the relay appearances and the condition list. Rows are built in memory or as raw
 * legacy bytes, parsed, and compared cell by cell. A missing or binary file is an error; damaged
 * or foreign content is read as far as it goes and noted in the log.
 */
#include "engine/program_file.h"
#include "engine/program_file_loader.h"

#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace ha;

using ha::testing::writeBytes;

namespace {

// The reader must return this wherever a legacy file holds its single-byte degree sign (see the
// Pump description further down), so expectations are written with it instead of the raw byte.
const QString kDeg = QString::fromUtf8("\xC2\xB0");

// A thermostat condition for the given relay. Cell 3 "1" is the kind the loader shows as
// Thermostat and cell 29 is the thermostat kind. Cells 14 and 15 hold the 21.0 and 20.0 that the
// description quotes. The description in cell 40 holds a CRLF on purpose, so round trips show how
// a line break is stored.
ConditionRow thermostatRow(int relay)
{
    ConditionRow row{};
    row[0] = "0";
    row[1] = QString::number(relay);
    row[2] = "0";
    row[3] = "1";
    row[12] = "10";
    row[13] = "ID28A2B3C4D5E6F701";
    row[14] = "21.0";
    row[15] = "20.0";
    row[29] = "0";
    row[39] = QStringLiteral("Relay%1 (Heater)").arg(relay);
    row[40] = "Turn OFF Relay3 (Heater) if Living is > 21.0" + kDeg + "C\r\nTurn ON Relay3 (Heater) if Living is <= 20.0"
              + kDeg + "C, again";
    return row;
}

// A file as the old program wrote it: CRLF, Windows-1252 degree sign, every key of the row.
QByteArray legacySection(int relay, const QByteArray& description)
{
    // The section header comes first. Every cell from 0 to kConditionCells-1 then gets a key line,
    // empty ones as bare "N=", so only cells 1 (relay), 3 ("1") and 40 (description) carry values.
    QByteArray text = "[" + QByteArray::number(relay) + "]\r\n";
    for (int cell = 0; cell < kConditionCells; ++cell) {
        QByteArray value;
        if (cell == 1)
            value = QByteArray::number(relay);
        else if (cell == 3)
            value = "1";
        else if (cell == 40)
            value = description;
        text += QByteArray::number(cell) + "=" + value + "\r\n";
    }
    // A blank line closes the section, so concatenating several calls gives a multi-section file.
    return text + "\r\n";
}

// Writes row 3 to a real file and reads it back. Every cell returns unchanged except cell 40,
// whose CRLF comes back as ", ". A faithful round trip leaves the log empty.
TEST(ProgramFile, RowRoundTripsThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    IniFile ini(path);
    const ConditionRow row = thermostatRow(3);
    ASSERT_TRUE(putProgramRow(ini, 3, row));
    ASSERT_TRUE(ini.save());

    const ProgramReadResult read = readProgramFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0].relay, 3);
    ConditionRow expected = row;
    expected[40] = "Turn OFF Relay3 (Heater) if Living is > 21.0" + kDeg + "C, Turn ON Relay3 (Heater) if Living is <= 20.0"
                   + kDeg + "C, again";
    EXPECT_EQ(read.rows[0].cells, expected);
    EXPECT_TRUE(read.log.isEmpty());
}

// One key is written per cell in numeric order, empty cells included. Cell 26 is empty in
// thermostatRow, and searching with CRLF on both sides proves "26=" is a whole line of its own.
TEST(ProgramFile, WritesAll151KeysInOrderEmptyOnesIncluded)
{
    IniFile ini;
    ASSERT_TRUE(putProgramRow(ini, 7, thermostatRow(7)));
    const QStringList keys = ini.readSection("7");
    ASSERT_EQ(keys.size(), kConditionCells);
    for (int cell = 0; cell < kConditionCells; ++cell)
        EXPECT_EQ(keys[cell], QString::number(cell));
    EXPECT_TRUE(ini.toBytes().contains("\r\n26=\r\n"));
}

TEST(ProgramFile, ReadsAFileInTheOldProgramsConventions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.prg");
    // Two legacy sections back to back. The raw byte before "C" in relay 4's description must come
    // back as kDeg, and the second section must still be read as relay 9.
    writeBytes(path, legacySection(4, "Turn ON Relay4 (Pump) if (Collector < 90.0\xB0" "C), Turn OFF Relay4 (Pump) if x")
                         + legacySection(9, "plain"));

    const ProgramReadResult read = readProgramFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].cells[40],
              "Turn ON Relay4 (Pump) if (Collector < 90.0" + kDeg + "C), Turn OFF Relay4 (Pump) if x");
    EXPECT_EQ(read.rows[1].relay, 9);
}

TEST(ProgramFile, MissingKeysReadAsEmptyAndTheRestOfTheFileIsRead)
{
    // A section without some keys (cut off, or written by hand) is read with
    // those cells empty; the other conditions of the file are all there.
    QByteArray bytes = legacySection(1, "one") + legacySection(2, "two") + legacySection(3, "three");
    // Only section 2 loses its cell 40 line.
    bytes.replace("\r\n40=two\r\n", "\r\n");
    // QByteArray::replace changes every match, so all three sections lose cell 12. Conditions 1
    // and 3 end with 150 of 151 keys and condition 2 with 149, hence three log lines.
    bytes.replace("\r\n12=\r\n", "\r\n");
    IniFile ini;
    ini.parse(bytes);
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 3);
    EXPECT_EQ(read.rows[1].relay, 2);
    // The missing description reads as empty while cell 3 of the same row keeps its value.
    EXPECT_EQ(read.rows[1].cells[40], "");
    EXPECT_EQ(read.rows[1].cells[3], "1");
    EXPECT_EQ(read.rows[2].cells[40], "three");
    ASSERT_EQ(read.log.size(), 3) << read.log.join('\n').toStdString();
    EXPECT_TRUE(read.log[0].contains("condition 1 has 150 of 151")) << read.log[0].toStdString();
    EXPECT_TRUE(read.log[1].contains("condition 2 has 149 of 151")) << read.log[1].toStdString();
}

TEST(ProgramFile, FileCutOffInTheMiddleKeepsEveryCompleteCell)
{
    const QByteArray whole = legacySection(1, "one") + legacySection(2, "two");
    // The cut falls 40 bytes into section 2. After "[2]\r\n" and the key lines for cells 0 to 7,
    // it lands just after the "8" of the cell 8 line. Cells 0 to 7 of condition 2 are whole and
    // cell 40 never arrives.
    const int cut = whole.indexOf("[2]") + 40;
    IniFile ini;
    ini.parse(whole.left(cut));
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].cells[40], "one");
    EXPECT_EQ(read.rows[1].cells[3], "1");
    EXPECT_EQ(read.rows[1].cells[40], "");
}

TEST(ProgramFile, LineEndsOfEveryKindReadTheSame)
{
    const QByteArray crlf = legacySection(4, "four") + legacySection(9, "nine");
    // Each pass rewrites every CRLF as LF or CR alone. All three forms must yield the same two
    // sections and an empty log.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        QByteArray bytes = crlf;
        bytes.replace("\r\n", end);
        IniFile ini;
        ini.parse(bytes);
        const ProgramReadResult read = readProgramRows(ini);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        // toHex puts the line end into the failure message, since CR and LF are invisible.
        ASSERT_EQ(read.rows.size(), 2) << "line end " << QByteArray(end).toHex().constData();
        EXPECT_EQ(read.rows[1].cells[40], "nine");
        EXPECT_TRUE(read.log.isEmpty()) << read.log.join('\n').toStdString();
    }
}

// Any line lacking '=' is dropped with a log entry containing "ignored". A note inside a section
// leaves its condition intact. Prose, or keys before any section header, yield no row.
TEST(ProgramFile, LinesWithoutEqualsSignAreIgnoredAndLogged)
{
    struct Case {
        const char* label;
        QByteArray bytes;
        int rows;
    };
    QByteArray noted = legacySection(5, "five");
    // Puts the note line directly after cell 7 of relay 5.
    noted.replace("\r\n7=\r\n", "\r\n7=\r\nhand-written note\r\n");
    const Case cases[] = {
        {"note inside a condition", noted, 1},
        {"prose", "Dear diary,\r\ntoday the pump ran.\r\n", 0},
        {"keys without a section", "0=0\r\n1=3\r\n", 0},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.parse(c.bytes);
        const ProgramReadResult read = readProgramRows(ini);
        ASSERT_TRUE(read.ok()) << c.label << ": " << read.error.toStdString();
        EXPECT_EQ(read.rows.size(), c.rows) << c.label;
        ASSERT_FALSE(read.log.isEmpty()) << c.label;
        EXPECT_TRUE(read.log[0].contains("ignored")) << read.log[0].toStdString();
    }
}

// Relay 6 appears twice. The first section's description wins and no second row is produced.
TEST(ProgramFile, RepeatedSectionReadsTheFirst)
{
    IniFile ini;
    ini.parse(legacySection(6, "first") + legacySection(6, "second"));
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0].cells[40], "first");
}

TEST(ProgramFile, BinaryDataIsRefusedWithAClearError)
{
    IniFile ini;
    // Sixteen bytes holding NUL and control characters, passed with an explicit length so the
    // embedded NULs are kept. The reader must fail with the stated message instead of returning
    // rows.
    ini.parse(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const ProgramReadResult read = readProgramRows(ini);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.startsWith("The file is not a program file")) << read.error.toStdString();
}

TEST(ProgramFile, MissingFileIsAnError)
{
    QTemporaryDir dir;
    // The error for an absent file names that file.
    const ProgramReadResult read = readProgramFile(dir.filePath("none.prg"));
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("none.prg"));
}

TEST(ProgramFile, OnlyRelayNumbersAreSectionsOfRows)
{
    struct Case {
        const char* name;
        int relay;
    };
    // relayOfSection accepts only plain decimals 1 through 96. Zero, 97, negatives, leading zeros,
    // exponents, letters, an empty name, a leading space and large numbers all give 0.
    const Case cases[] = {{"1", 1}, {"96", 96}, {"0", 0}, {"97", 0}, {"-1", 0}, {"05", 0},
                          {"1e1", 0}, {"abc", 0}, {"", 0}, {" 5", 0}, {"1000", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(relayOfSection(c.name), c.relay) << c.name;

    IniFile ini;
    // A valid [5] is followed by the out-of-range [97] and a named [Program]. Only relay 5 becomes
    // a row, and each rejected section gets its own log line in file order.
    ini.parse(legacySection(5, "ok") + "[97]\r\n0=0\r\n[Program]\r\nPath=x\r\n");
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0].relay, 5);
    ASSERT_EQ(read.log.size(), 2);
    EXPECT_TRUE(read.log[0].contains("[97]"));
    EXPECT_TRUE(read.log[1].contains("[Program]"));
}

TEST(ProgramFile, ForeignKeysAreSkippedAndEmptySectionsAreNoCondition)
{
    IniFile ini;
    // Adds a non-numeric key and key 151, one past the last cell, to [5], then appends an empty
    // [6]. The row for 5 is read, [6] gives no row, and two lines reach the log.
    ini.parse(legacySection(5, "ok").replace("[5]\r\n", "[5]\r\nnote=hand made\r\n151=x\r\n") + "[6]\r\n");
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.log.size(), 2);
}

TEST(ProgramFile, StoredDescriptionReplacesEveryLineBreak)
{
    // CRLF counts as one break, and CR and LF alone as one each; every break becomes ", ". Text
    // without breaks, even text ending in ", ", passes through unchanged.
    EXPECT_EQ(storedDescription("a\r\nb\nc\rd"), "a, b, c, d");
    EXPECT_EQ(storedDescription("Pulse Relay5 (Lamp) ON (00:00:05) OFF (00:00:05), "),
              "Pulse Relay5 (Lamp) ON (00:00:05) OFF (00:00:05), ");
}

// A line break in the name cell 39, relay 0 and relay 97 are each refused. The empty section list
// afterwards shows that a refusal writes nothing.
TEST(ProgramFile, RowsThatCannotBeStoredAreRefused)
{
    IniFile ini;
    ConditionRow row = thermostatRow(2);
    row[39] = "two\nlines";
    EXPECT_FALSE(putProgramRow(ini, 2, row).ok);
    EXPECT_FALSE(putProgramRow(ini, 0, thermostatRow(2)).ok);
    EXPECT_FALSE(putProgramRow(ini, 97, thermostatRow(2)).ok);
    EXPECT_TRUE(ini.readSections().isEmpty());
}

// ---- loader ----

ConditionRow timerRow(int relay, const QString& kind, const QString& step)
{
    // A timer condition. Cell 3 "2" is the kind the loader treats as a timer, 12 is the step that
    // becomes the relay interval, 31 is the 250 that kind 3 shows as "250msec.", and 53 is the
    // timer kind.
    ConditionRow row{};
    row[0] = "0";
    row[1] = QString::number(relay);
    row[3] = "2";
    row[12] = step;
    row[31] = "250";
    row[39] = QStringLiteral("Relay%1 (Lamp)").arg(relay);
    row[53] = kind;
    return row;
}

TEST(ProgramLoader, EmptiesEveryRowOfTheEarlierProgram)
{
    // loadProgramRows clears the whole table before loading. Cells set in rows 50, 96 and 1 are
    // gone, and only relay 2 has a condition.
    ConditionTable table;
    table.setCell(50, 3, "0");
    table.setCell(96, 1, "96");
    table.setCell(1, 40, "old");
    loadProgramRows(table, {{2, thermostatRow(2)}});
    EXPECT_FALSE(table.hasCondition(50));
    EXPECT_TRUE(table.cell(96, 1).isEmpty());
    EXPECT_TRUE(table.cell(1, 40).isEmpty());
    EXPECT_TRUE(table.hasCondition(2));
}

TEST(ProgramLoader, EmptyThermostatKindBecomesZero)
{
    ConditionTable table;
    ConditionRow row = thermostatRow(3);
    // An empty cell 29 is stored as "0", while a real value such as "2" is kept.
    row[29].clear();
    loadProgramRows(table, {{3, row}});
    EXPECT_EQ(table.cell(3, 29), "0");
    row[29] = "2";
    loadProgramRows(table, {{3, row}});
    EXPECT_EQ(table.cell(3, 29), "2");
}

TEST(ProgramLoader, NonNumericCellsTakeTheirDefaultAndTheLoadGoesOn)
{
    ConditionTable table;
    ConditionRow badStep = timerRow(4, "0", "ten");
    ConditionRow badType = thermostatRow(5);
    badType[3] = "x";
    ConditionRow badKind = thermostatRow(6);
    badKind[29] = "1,5";
    // Each bad cell is logged as condition, cell and quoted value, then replaced. Step "ten"
    // becomes the default "10"; kind "x" becomes empty, so condition 5 vanishes; thermostat kind
    // "1,5" becomes "0". The load goes on to relay 7.
    const ProgramLoadResult r = loadProgramRows(table, {{4, badStep}, {5, badType}, {6, badKind}, {7, timerRow(7, "3", "1")}});

    EXPECT_EQ(table.cell(4, 12), "10");
    EXPECT_TRUE(table.cell(5, 3).isEmpty());
    EXPECT_FALSE(table.hasCondition(5));
    EXPECT_EQ(table.cell(6, 29), "0");
    EXPECT_TRUE(table.hasCondition(7));
    ASSERT_EQ(r.log.size(), 3);
    EXPECT_TRUE(r.log[0].contains("condition 4, cell 12 \"ten\""));
    EXPECT_TRUE(r.log[1].contains("condition 5, cell 3 \"x\""));
    EXPECT_TRUE(r.log[2].contains("condition 6, cell 29 \"1,5\""));
    // There are three appearances for four rows because condition 5 has none. The first, relay 4,
    // takes its interval from the default step.
    ASSERT_EQ(r.relays.size(), 3);
    EXPECT_EQ(r.relays[0].interval, 10);
}

TEST(ProgramLoader, ManagerListHasEachNameOnceInFileOrder)
{
    ConditionTable table;
    ConditionRow unnamed = thermostatRow(8);
    unnamed[39].clear();
    ConditionRow sameName = thermostatRow(9);
    sameName[39] = "Relay2 (Heater)";
    // The list keeps file order and each name once. Relay 8 has no name and relay 9 repeats relay
    // 2's, so only 5 and 2 remain, while all four rows still get an appearance.
    const ProgramLoadResult r =
        loadProgramRows(table, {{5, thermostatRow(5)}, {2, thermostatRow(2)}, {8, unnamed}, {9, sameName}});
    const QList<ConditionListItem> expected{{"Relay5 (Heater)", 5}, {"Relay2 (Heater)", 2}};
    EXPECT_EQ(r.conditions, expected);
    EXPECT_EQ(r.relays.size(), 4);
}

TEST(ProgramLoader, RelayAppearanceFollowsTheConditionKind)
{
    ConditionTable table;
    ConditionRow sw = thermostatRow(1);
    sw[3] = "0";
    ConditionRow unknownKind = thermostatRow(6);
    unknownKind[3] = "7";
    // Cell 3 picks the appearance: "0" is Switch, "1" is Thermostat, and "2" is a timer with cell
    // 12 as its interval. Timer kind 0 shows "00:00:00", and kind 3 shows cell 31 followed by
    // "msec.". The unknown kind "7" gives no entry.
    const ProgramLoadResult r = loadProgramRows(
        table, {{1, sw}, {2, thermostatRow(2)}, {3, timerRow(3, "0", "1")}, {4, timerRow(4, "3", "10")}, {6, unknownKind}});
    using F = TtipRelea;
    const QList<RelayAppearance> expected{
        {1, F::rtSwitch, "Switch", std::nullopt},
        {2, F::rtThermostat, "Thermostat", std::nullopt},
        {3, F::rtTimer, "00:00:00", 1},
        {4, F::rtTimer, "250msec.", 10},
    };
    EXPECT_EQ(r.relays, expected);
}

TEST(ProgramLoader, ScratchRowHoldsTheLastRowRead)
{
    ConditionTable table;
    // Row 0 ends up equal to the last row loaded, relay 3's timer.
    loadProgramRows(table, {{2, thermostatRow(2)}, {3, timerRow(3, "0", "1")}});
    EXPECT_EQ(table.row(0), table.row(3));
}

TEST(ProgramLoader, AppearanceIsAppliedToTheRelayObject)
{
    RelayObject relay(4);
    relay.SetTajmerTekst("Sensor N/A");
    // applyRelayAppearance sets the type, the text and, when given, the interval. A null interval
    // keeps the earlier 1. applyNoCondition returns the relay to a switch with no text.
    applyRelayAppearance(relay, {4, TtipRelea::rtTimer, "250msec.", 1});
    EXPECT_EQ(relay.TipRelea(), TtipRelea::rtTimer);
    EXPECT_EQ(relay.TajmerTekst(), "250msec.");
    EXPECT_EQ(relay.Interval, 1);
    applyRelayAppearance(relay, {4, TtipRelea::rtThermostat, "Thermostat", std::nullopt});
    EXPECT_EQ(relay.Interval, 1);
    applyNoCondition(relay);
    EXPECT_EQ(relay.TipRelea(), TtipRelea::rtSwitch);
    EXPECT_TRUE(relay.TajmerTekst().isEmpty());
}

} // namespace
