/*
 * Tests the session that joins a program file on disk to the in-memory condition table. Opening
 * only records the file and its section names; loading fills the table; the edit commands (new,
 * load, save as, write, rename, delete) each return a ProgramOutcome with a status, a message, the
 * relays to reset and the rebuilt condition list. Each test builds its .prg files in a temporary
 * folder from rows made by the helpers below. It then checks file bytes, the session path, table
 * cells and how often the timer-reset callback ran. The failure cases check that the file, the
 * table and the current path stay exactly as they were.
 */
#include "engine/program_file_session.h"

#include "support/file_bytes.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


using namespace ha;
using Status = ProgramOutcome::Status;

using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

// A plain switch condition for one relay. Cell 39 is the name the condition list shows, and cell
// 40 is the description. The CR LF inside the description comes back as ", " once the row is
// loaded or read, as the later tests expect.
ConditionRow switchRow(int relay, const QString& name)
{
    ConditionRow row{};
    row[0] = "0";
    row[1] = QString::number(relay);
    row[2] = "1";
    row[3] = "0";
    row[5] = "Relay1";
    row[12] = "10";
    row[39] = name;
    row[40] = "Turn ON " + name + " if is turned ON Relay1 (Boiler) \r\nsecond line";
    return row;
}

// Each row goes into the section named by its cell 1, so switchRow(7, ...) lands in section "7".
QByteArray programText(const QList<ConditionRow>& rows)
{
    IniFile ini;
    for (const ConditionRow& row : rows)
        putProgramRow(ini, row[1].toInt(), row);
    return ini.toBytes();
}

class ProgramSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Counts timer-state resets, so a test can tell which commands reset timers (load, new,
        // save as) and which do not (delete, failures).
        session.setTimerStateReset([this] { ++timerResets; });
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QString newPrg() const { return file("new.prg"); }

    // Opens a program holding the given rows and loads it, as Start does.
    void openProgram(const QString& name, const QList<ConditionRow>& rows)
    {
        writeBytes(file(name), programText(rows));
        // open() alone leaves the table empty, so load() must follow before any table check.
        ASSERT_TRUE(session.open(file(name)).done());
        ASSERT_TRUE(session.load().done());
    }

    QTemporaryDir dir;
    ConditionTable table;
    // Members are built in declaration order, so dir already exists when its path is passed here.
    // That path is also where the new.prg fallback is created.
    ProgramSession session{table, dir.path()};
    int timerResets = 0;
};

TEST_F(ProgramSessionTest, OpensTheRecordedFileWithoutLoadingRows)
{
    // The session records section "2" but does not fill row 2 until load(). caption(false) leaves
    // the file name out.
    writeBytes(file("house.prg"), programText({switchRow(2, "Relay2 (Pump)")}));
    const ProgramOutcome o = session.open(file("house.prg"));
    EXPECT_EQ(o.status, Status::Done);
    EXPECT_TRUE(o.message.isEmpty());
    EXPECT_EQ(session.path(), file("house.prg"));
    EXPECT_EQ(session.sections(), QStringList({"2"}));
    EXPECT_FALSE(table.hasCondition(2));
    EXPECT_EQ(session.caption(true), "Corvane Automation - house.prg");
    EXPECT_EQ(session.caption(false), "Corvane Automation");
}

TEST_F(ProgramSessionTest, MissingRecordedFileFallsBackToNewPrgAndSaysSo)
{
    // A recorded file that no longer exists is not an error: the session switches to a freshly
    // created new.prg and names the lost file in its message.
    const ProgramOutcome o = session.open(file("gone.prg"));
    EXPECT_EQ(o.status, Status::Done);
    EXPECT_TRUE(o.message.contains("gone.prg")) << o.message.toStdString();
    EXPECT_EQ(session.path(), newPrg());
    EXPECT_TRUE(QFile::exists(newPrg()));
}

TEST_F(ProgramSessionTest, FallbackKeepsTheConditionsOfAnExistingNewPrg)
{
    const QByteArray kept = programText({switchRow(3, "Relay3 (Fan)")});
    writeBytes(newPrg(), kept);
    // An empty path also means new.prg. When new.prg already exists, its bytes must come through
    // untouched.
    ASSERT_TRUE(session.open({}).done());
    EXPECT_EQ(readBytes(newPrg()), kept);
    EXPECT_EQ(session.sections(), QStringList({"3"}));
}

TEST_F(ProgramSessionTest, CutOffRecordedFileStaysTheProgramWithWhatItHolds)
{
    // Missing keys read as empty: the user's program is not swapped for new.prg.
    const QByteArray whole = programText({switchRow(2, "Relay2 (Pump)"), switchRow(3, "Relay3 (Fan)")});
    // Keeps all of section [2] and only 60 bytes past the "[3]" header, so section 3 loses most of
    // its keys. Open still keeps this file, with no message and no new.prg. Load fills row 3 with
    // empty cells and logs "condition 3 has", and the file is not rewritten.
    const QByteArray cut = whole.left(whole.indexOf("[3]") + 60);
    writeBytes(file("house.prg"), cut);
    const ProgramOutcome o = session.open(file("house.prg"));
    EXPECT_EQ(o.status, Status::Done);
    EXPECT_TRUE(o.message.isEmpty()) << o.message.toStdString();
    EXPECT_EQ(session.path(), file("house.prg"));
    EXPECT_FALSE(QFile::exists(newPrg()));
    const ProgramOutcome loaded = session.load();
    ASSERT_TRUE(loaded.done()) << loaded.message.toStdString();
    EXPECT_TRUE(table.hasCondition(2));
    EXPECT_EQ(table.cell(3, 39), "");
    EXPECT_TRUE(loaded.load.log.join(' ').contains("condition 3 has")) << loaded.load.log.join(' ').toStdString();
    EXPECT_EQ(readBytes(file("house.prg")), cut);
}

TEST_F(ProgramSessionTest, BinaryRecordedFileIsLeftAloneAndNewPrgUsed)
{
    // An executable header followed by NUL bytes. Open reports it as binary, switches to new.prg
    // and never writes over the junk file.
    const QByteArray junk("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    writeBytes(file("house.prg"), junk);
    const ProgramOutcome o = session.open(file("house.prg"));
    EXPECT_EQ(o.status, Status::Done);
    EXPECT_TRUE(o.message.contains("binary")) << o.message.toStdString();
    EXPECT_EQ(session.path(), newPrg());
    EXPECT_EQ(readBytes(file("house.prg")), junk);
}

TEST_F(ProgramSessionTest, NewProgramWithoutConditionsDoesNotAsk)
{
    ASSERT_TRUE(session.open({}).done()); // creates an empty new.prg
    // Row 90 is set straight in the table without any file section. newProgram must still clear
    // it, and must list every relay for reset.
    table.setCell(90, 3, "1");            // a row left from earlier work
    const ProgramOutcome o = session.newProgram();
    EXPECT_EQ(o.status, Status::Done);
    EXPECT_FALSE(table.hasCondition(90));
    EXPECT_EQ(timerResets, 1);
    EXPECT_EQ(o.relaysToReset.size(), kMaxRelays);
    EXPECT_EQ(session.caption(true), "Corvane Automation - new.prg");
}

TEST_F(ProgramSessionTest, NewProgramAsksBeforeEmptyingNewPrgThatHoldsConditions)
{
    openProgram("new.prg", {switchRow(2, "Relay2 (Pump)")});
    const QByteArray before = readBytes(newPrg());

    // New.prg holds a condition, so the first call only asks. The file, the table and the timer
    // counter must be unchanged until newProgram(true) confirms, which empties the file to zero
    // bytes.
    const ProgramOutcome ask = session.newProgram();
    EXPECT_EQ(ask.status, Status::NeedsConfirmation);
    EXPECT_EQ(ask.message, program_texts::kNewProgramDeletesConditions);
    EXPECT_EQ(readBytes(newPrg()), before);
    EXPECT_TRUE(table.hasCondition(2));
    EXPECT_EQ(timerResets, 0);

    const ProgramOutcome done = session.newProgram(true);
    EXPECT_EQ(done.status, Status::Done);
    EXPECT_TRUE(readBytes(newPrg()).isEmpty());
    EXPECT_FALSE(table.hasCondition(2));
    EXPECT_TRUE(done.load.conditions.isEmpty());
    EXPECT_EQ(timerResets, 1);

    // A second "New program" in a row has nothing to ask about.
    EXPECT_EQ(session.newProgram().status, Status::Done);
}

TEST_F(ProgramSessionTest, LoadProgramReplacesEveryRowOfTheOldProgram)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)"), switchRow(5, "Relay5 (Lamp)")});
    writeBytes(file("b.prg"), programText({switchRow(7, "Relay7 (Gate)")}));

    // The new file's rows replace all old ones. relaysToReset covers relay 2 from the old program
    // but not relay 7, which the new program now drives.
    const ProgramOutcome o = session.loadProgram(file("b.prg"));
    ASSERT_EQ(o.status, Status::Done) << o.message.toStdString();
    EXPECT_FALSE(table.hasCondition(2));
    EXPECT_FALSE(table.hasCondition(5));
    EXPECT_TRUE(table.hasCondition(7));
    EXPECT_EQ(timerResets, 1);
    EXPECT_EQ(session.path(), file("b.prg"));
    EXPECT_TRUE(o.relaysToReset.contains(2));
    EXPECT_FALSE(o.relaysToReset.contains(7));
    EXPECT_EQ(o.load.conditions, QList<ConditionListItem>({{"Relay7 (Gate)", 7}}));
}

TEST_F(ProgramSessionTest, DamagedFileIsRefusedAndTheCurrentProgramStays)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    writeBytes(file("junk.prg"), QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10));

    // A binary file and a missing file must both fail with the file named in the message. The
    // path, the table and the timers must stay on a.prg.
    for (const QString name : {"junk.prg", "none.prg"}) {
        const ProgramOutcome o = session.loadProgram(file(name));
        EXPECT_EQ(o.status, Status::Failed) << name.toStdString();
        EXPECT_TRUE(o.message.contains(name)) << o.message.toStdString();
        EXPECT_EQ(session.path(), file("a.prg"));
        EXPECT_TRUE(table.hasCondition(2));
        EXPECT_EQ(timerResets, 0);
    }
}

TEST_F(ProgramSessionTest, SaveAsWritesTheProgramAndContinuesWithIt)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)"), switchRow(5, "Relay5 (Lamp)")});
    // After save as, the copy matches a.prg byte for byte, the session continues on the copy, and
    // timers reset once.
    const ProgramOutcome o = session.saveAs(file("copy.prg"));
    ASSERT_EQ(o.status, Status::Done) << o.message.toStdString();
    EXPECT_EQ(readBytes(file("copy.prg")), readBytes(file("a.prg")));
    EXPECT_EQ(session.path(), file("copy.prg"));
    EXPECT_TRUE(table.hasCondition(2));
    EXPECT_TRUE(table.hasCondition(5));
    EXPECT_EQ(timerResets, 1);
}

TEST_F(ProgramSessionTest, SaveAsOntoTheCurrentFileKeepsItsContent)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    const QByteArray before = readBytes(file("a.prg"));
    // Saving onto the file already open must not truncate it before writing.
    ASSERT_TRUE(session.saveAs(file("a.prg")).done());
    EXPECT_EQ(readBytes(file("a.prg")), before);
    EXPECT_TRUE(table.hasCondition(2));
}

TEST_F(ProgramSessionTest, FailedSaveAsIsReportedAndTheOldFileStaysCurrent)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    const QByteArray existing = "[9]\r\n";
    writeBytes(file("target.prg"), existing);

    ProgramOutcome o;
    {
        // The limit lives only inside this block, so the later save as into a missing folder runs
        // without it. Target.prg must keep its old bytes even though the write failed.
        ha::testing::FileSizeLimit limit(100);
        o = session.saveAs(file("target.prg"));
    }
    EXPECT_EQ(o.status, Status::Failed);
    EXPECT_TRUE(o.message.contains("target.prg")) << o.message.toStdString();
    EXPECT_EQ(readBytes(file("target.prg")), existing);
    EXPECT_EQ(session.path(), file("a.prg"));
    EXPECT_TRUE(table.hasCondition(2));

    // The folder does not exist, so the save fails and the session stays on a.prg.
    const ProgramOutcome noFolder = session.saveAs(file("no/such/folder.prg"));
    EXPECT_EQ(noFolder.status, Status::Failed);
    EXPECT_EQ(session.path(), file("a.prg"));
}

TEST_F(ProgramSessionTest, WriteConditionWritesTheWholeRowAndReloads)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    // Writing a row stores all kConditionCells keys of section 4 and reloads the table, so the
    // list now has two conditions.
    const ProgramOutcome o = session.writeCondition(switchRow(4, "Relay4 (Fan)"));
    ASSERT_EQ(o.status, Status::Done) << o.message.toStdString();
    EXPECT_TRUE(o.reloaded);
    EXPECT_EQ(table.cell(4, 40), "Turn ON Relay4 (Fan) if is turned ON Relay1 (Boiler) , second line");
    EXPECT_EQ(o.load.conditions.size(), 2);

    IniFile onDisk(file("a.prg"));
    ASSERT_TRUE(onDisk.load());
    EXPECT_EQ(onDisk.readSection("4").size(), kConditionCells);
    // Only a.prg is left in the folder, so no temporary file outlives the write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.prg"}));
}

TEST_F(ProgramSessionTest, FailedWriteLeavesFileMemoryAndTableAsTheyWere)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    const QByteArray before = readBytes(file("a.prg"));
    ProgramOutcome o;
    {
        // The cap is 100 bytes above the current size, and the test expects the write of section 4
        // to fail under it. Afterwards neither the disk file, nor the session's in-memory file,
        // nor the table may show section 4.
        ha::testing::FileSizeLimit limit(before.size() + 100);
        o = session.writeCondition(switchRow(4, "Relay4 (Fan)"));
    }
    EXPECT_EQ(o.status, Status::Failed);
    EXPECT_FALSE(o.message.isEmpty());
    EXPECT_EQ(readBytes(file("a.prg")), before);
    EXPECT_FALSE(session.file().sectionExists("4"));
    EXPECT_FALSE(table.hasCondition(4));

    ConditionRow noRelay = switchRow(4, "x");
    // Relay number 0 in cell 1 is refused before any write.
    noRelay[1] = "0";
    EXPECT_EQ(session.writeCondition(noRelay).status, Status::Failed);
}

TEST_F(ProgramSessionTest, SaveRowWritesTheTablesRowInPlace)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    // Cell 24 is changed only in the table. saveRow must copy the table's row to disk rather than
    // the file's old copy.
    table.setCell(2, 24, "OR"); // an operator default the evaluation stored
    ASSERT_TRUE(session.saveRow(2));
    IniFile onDisk(file("a.prg"));
    ASSERT_TRUE(onDisk.load());
    EXPECT_EQ(onDisk.readString("2", "24"), "OR");
}

TEST_F(ProgramSessionTest, ManagerShowsTheConditionFromTheFile)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    // The details come from the file. The label gets a "Condition name: " prefix, and the CR LF in
    // the description becomes ", ".
    const ConditionDetails d = session.details(2);
    EXPECT_EQ(d.nameLabel, "Condition name: Relay2 (Pump)");
    EXPECT_EQ(d.description, "Turn ON Relay2 (Pump) if is turned ON Relay1 (Boiler) , second line");
    // Gives the position in the condition list. A name that the relay's condition does not match,
    // or a relay without a condition, gives -1.
    EXPECT_EQ(session.conditionIndexForRelay(2, "Pump"), 0);
    EXPECT_EQ(session.conditionIndexForRelay(2, "Other name"), -1);
    EXPECT_EQ(session.conditionIndexForRelay(3, "Pump"), -1);
}

TEST_F(ProgramSessionTest, DeleteOneConditionErasesItsSection)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)"), switchRow(5, "Relay5 (Lamp)")});
    // Deleting one condition erases its section and lists only that relay for reset. Unlike load,
    // it does not reset timers.
    const ProgramOutcome o = session.deleteCondition(2);
    ASSERT_EQ(o.status, Status::Done) << o.message.toStdString();
    EXPECT_EQ(o.message, "Condition deleted successfully!");
    EXPECT_EQ(o.relaysToReset, QList<int>({2}));
    EXPECT_FALSE(table.hasCondition(2));
    EXPECT_TRUE(table.hasCondition(5));
    EXPECT_EQ(o.load.conditions, QList<ConditionListItem>({{"Relay5 (Lamp)", 5}}));
    EXPECT_FALSE(readBytes(file("a.prg")).contains("[2]"));
    EXPECT_EQ(timerResets, 0);

    const QByteArray before = readBytes(file("a.prg"));
    // A second delete of the same relay finds nothing and leaves the file byte for byte as it was.
    EXPECT_EQ(session.deleteCondition(2).status, Status::NothingToDo);
    EXPECT_EQ(readBytes(file("a.prg")), before);
}

TEST_F(ProgramSessionTest, SameNamedConditionsShowOnceAndDeleteTheFirst)
{
    // Two conditions named "Pumps" appear once in the list, under the first relay (3). Once 3 is
    // deleted, the rebuilt list shows relay 6 under that name.
    openProgram("a.prg", {switchRow(3, "Pumps"), switchRow(6, "Pumps")});
    ASSERT_EQ(session.conditions(), QList<ConditionListItem>({{"Pumps", 3}}));
    const ProgramOutcome o = session.deleteCondition(session.conditions()[0].relay);
    EXPECT_FALSE(table.hasCondition(3));
    EXPECT_EQ(o.load.conditions, QList<ConditionListItem>({{"Pumps", 6}}));
}

TEST_F(ProgramSessionTest, DeleteAllCountsAndDeletesTheListedConditions)
{
    ConditionRow unnamed = switchRow(8, "");
    // Row 8 has no name and is not listed, and the second "Pumps" is hidden behind the first. So
    // the count is 2, and delete-all removes only relays 2 and 9.
    openProgram("a.prg", {switchRow(2, "Pumps"), switchRow(5, "Pumps"), unnamed, switchRow(9, "Relay9 (Bell)")});
    ASSERT_EQ(session.conditions(), QList<ConditionListItem>({{"Pumps", 2}, {"Relay9 (Bell)", 9}}));
    EXPECT_EQ(session.conditionCount(), 2);
    EXPECT_EQ(program_texts::deleteAllQuestion(session.conditionCount()), "Delete all 2 conditions?");

    const ProgramOutcome o = session.deleteAllConditions();
    ASSERT_EQ(o.status, Status::Done) << o.message.toStdString();
    EXPECT_EQ(o.message, "Conditions deleted successfully!");
    EXPECT_EQ(o.relaysToReset, QList<int>({2, 9}));
    EXPECT_FALSE(table.hasCondition(2));
    EXPECT_FALSE(table.hasCondition(9));
    // What the list did not show stays, and the rebuilt list shows the second "Pumps".
    EXPECT_TRUE(table.hasCondition(5));
    EXPECT_TRUE(table.hasCondition(8));
    EXPECT_EQ(session.file().readSections(), QStringList({"5", "8"}));
    EXPECT_EQ(session.conditions(), QList<ConditionListItem>({{"Pumps", 5}}));
}

TEST_F(ProgramSessionTest, DeleteAllWithAnEmptyListDoesNothing)
{
    // The only condition is unnamed, so the list is empty and delete-all does nothing, not even a
    // write.
    openProgram("a.prg", {switchRow(8, "")});
    const QByteArray before = readBytes(file("a.prg"));
    EXPECT_EQ(session.conditionCount(), 0);
    EXPECT_EQ(session.deleteAllConditions().status, Status::NothingToDo);
    EXPECT_TRUE(table.hasCondition(8));
    EXPECT_EQ(readBytes(file("a.prg")), before);
}

TEST_F(ProgramSessionTest, FailedDeleteChangesNothing)
{
    openProgram("a.prg", {switchRow(2, "Relay2 (Pump)")});
    const QByteArray before = readBytes(file("a.prg"));
    QFile::remove(file("a.prg"));
    // A folder now stands where a.prg was, so replacing the file fails. The table row and the
    // in-memory section must both survive.
    QDir().mkdir(file("a.prg")); // the target became a folder: the rename cannot succeed
    const ProgramOutcome o = session.deleteAllConditions();
    EXPECT_EQ(o.status, Status::Failed);
    EXPECT_TRUE(table.hasCondition(2));
    EXPECT_TRUE(session.file().sectionExists("2"));
}

TEST_F(ProgramSessionTest, RenameReplacesTheRelayTextInNameAndDescription)
{
    openProgram("a.prg", {switchRow(4, "Relay4 (Fan)")});
    // "FAN" matches "Fan" in the name regardless of case. The name, the description, the list
    // entry, the table cell and the file are all updated, and the section keeps its full cell
    // count.
    const RenameOutcome r = session.renameRelay(4, "FAN", "Ceiling fan");
    ASSERT_EQ(r.status, Status::Done) << r.error.toStdString();
    EXPECT_EQ(r.listIndex, 0);
    EXPECT_EQ(r.description, "Turn ON Relay4 (Ceiling fan) if is turned ON Relay1 (Boiler) , second line");
    EXPECT_EQ(session.conditions()[0].name, "Relay4 (Ceiling fan)");
    EXPECT_EQ(table.cell(4, 39), "Relay4 (Ceiling fan)");

    IniFile onDisk(file("a.prg"));
    ASSERT_TRUE(onDisk.load());
    EXPECT_EQ(onDisk.readString("4", "39"), "Relay4 (Ceiling fan)");
    EXPECT_EQ(onDisk.readString("4", "40"), r.description);
    EXPECT_EQ(onDisk.readSection("4").size(), kConditionCells);
}

TEST_F(ProgramSessionTest, RenameWithoutAMatchingRowWritesNothing)
{
    openProgram("a.prg", {switchRow(4, "Relay4 (Fan)")});
    const QByteArray before = readBytes(file("a.prg"));
    const QDateTime stamp = QFileInfo(file("a.prg")).lastModified();

    // A relay without a condition, or text the name does not contain, gives NothingToDo. The
    // unchanged modification time shows the file was not rewritten.
    EXPECT_EQ(session.renameRelay(6, "Lamp", "Hall lamp").status, Status::NothingToDo);
    EXPECT_EQ(session.renameRelay(4, "Other", "New").status, Status::NothingToDo);
    EXPECT_EQ(readBytes(file("a.prg")), before);
    EXPECT_EQ(QFileInfo(file("a.prg")).lastModified(), stamp);
}

TEST_F(ProgramSessionTest, NothingIsWrittenWithoutAnOpenProgram)
{
    // Before any open(), writes and load fail, saveRow reports not ok, and delete finds nothing to
    // delete.
    EXPECT_EQ(session.writeCondition(switchRow(2, "x")).status, Status::Failed);
    EXPECT_EQ(session.load().status, Status::Failed);
    EXPECT_FALSE(session.saveRow(2).ok);
    EXPECT_EQ(session.deleteCondition(2).status, Status::NothingToDo);
}

} // namespace
