#pragma once

#include "config/ini_file.h"
#include "engine/condition_table.h"
#include "engine/program_file.h"
#include "engine/program_file_loader.h"
#include "engine/program_file_texts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ha {

// What a program-file command did, for the main window to show and apply.
struct ProgramOutcome {
    enum class Status {
        Done,              // changed; show `message` when not empty (information box)
        NothingToDo,       // nothing was written or loaded
        NeedsConfirmation, // ask `message` (Yes/No); on Yes repeat the call confirmed
        Failed,            // nothing changed; show `message` (error box)
    };

    Status status = Status::Done;
    QString message;
    bool reloaded = false;    // the ConditionTable was loaded again: apply `load`
    ProgramLoadResult load;   // manager list, relay appearances, log lines for the error log
    QList<int> relaysToReset; // relays without a condition now: rtSwitch and an empty timer text

    bool done() const { return status == Status::Done; }
};

// The texts the condition manager shows for one condition.
struct ConditionDetails {
    QString nameLabel;   // "Condition name: " + cell 39
    QString description; // cell 40 as stored
};

struct RenameOutcome {
    ProgramOutcome::Status status = ProgramOutcome::Status::NothingToDo;
    QString error;       // when Failed
    QString description; // the condition's new cell 40, for the description label
    int listIndex = -1;  // the manager item that was renamed, -1 when none
};

// The current program file and the commands on it. Every change is one atomic
// write of the whole file: a crash leaves the old or the new file, never a mix.
// A failed write changes neither the file, the memory copy nor the table.
//
// GUI-free: the main window asks the questions, shows the texts
// (program_file_texts.h), pauses the evaluation ("Include conditions") around
// every call that writes or loads, and applies the outcome to the relay objects
// and the manager list.
class ProgramSession {
public:
    // `dataFolder` holds "new.prg", the fresh program.
    ProgramSession(ConditionTable& table, QString dataFolder);

    // Called each time another program replaces the current one (New, Load, Save
    // as), after rows 1..96 are emptied and before the new rows are loaded, so
    // that no timer of the old program runs on. The per-relay timer state lives
    // with the automation cycle, which passes its reset here.
    void setTimerStateReset(std::function<void()> reset) { timerStateReset_ = std::move(reset); }

    // Start-up: opens the program file recorded in the settings. A missing or
    // unreadable recorded file falls back to new.prg (kept as it is when it
    // exists, created empty otherwise), with `message` saying why. The rows are
    // not loaded here; Start loads them with load().
    ProgramOutcome open(const QString& recordedPath);

    // Loads every condition of the current file into the ConditionTable.
    ProgramOutcome load();

    bool isOpen() const { return !ini_.path().isEmpty(); }
    QString path() const { return ini_.path(); }
    QString fileName() const;
    // "Corvane Automation - " + file name while relays are shown, else "Corvane Automation".
    QString caption(bool relaysShown) const;
    // The file's section names in file order (empty names dropped).
    QStringList sections() const;
    // The manager list of the last load.
    const QList<ConditionListItem>& conditions() const { return lastLoad_.conditions; }
    const IniFile& file() const { return ini_; }

    // "New program": empties new.prg and continues with it. When new.prg still
    // holds anything, the first call asks (NeedsConfirmation) and changes nothing.
    ProgramOutcome newProgram(bool confirmed = false);
    // "Load program": a file that cannot be read or is damaged is refused and the
    // current program stays.
    ProgramOutcome loadProgram(const QString& path);
    // "Save as..": writes the program to `path` and continues with it; when the
    // write fails the current file stays current.
    ProgramOutcome saveAs(const QString& path);

    // Wizard Finish: writes the row into the section named by its cell 1 (all
    // 151 keys, one write) and loads every condition again.
    ProgramOutcome writeCondition(const ConditionRow& row);
    // Editors: writes the table's row of `relay` to the file as one write, without a reload.
    IniStatus saveRow(int relay);
    // Editors: writes `row` into section `rowNumber` (all 151 keys, one write)
    // and only then makes it the table's row, so a failed write leaves table
    // and file as they were. No reload.
    IniStatus replaceRow(int rowNumber, const ConditionRow& row);

    // Manager: the texts shown for the condition of `relay`, read from the file.
    ConditionDetails details(int relay) const;
    // "Delete condition" on a relay object: the index in conditions() of the item
    // "Relay" + n + " (" + ftNaziv + ")" for the first row whose cell 1 is the
    // relay's number, or -1.
    int conditionIndexForRelay(int relay, const QString& ftNaziv) const;
    // "Delete": erases the relay's section and reloads.
    ProgramOutcome deleteCondition(int relay);
    // The number "Delete all" erases: every section of the file.
    int conditionCount() const { return static_cast<int>(ini_.readSections().size()); }
    // "Delete all": erases every section of the file (also unnamed and
    // same-named conditions the list does not show) and reloads.
    ProgramOutcome deleteAllConditions();

    // Renaming a relay from `oldName` to `newName`: replaces "Relay<n> (<old>)"
    // by "Relay<n> (<new>)" (ignoring case) in cells 39 and 40 of the first row
    // whose cell 1 is the relay's number and writes both keys. Without such a row
    // (or its section) nothing is written.
    RenameOutcome renameRelay(int relay, const QString& oldName, const QString& newName);

private:
    ProgramOutcome reload(const QList<ProgramRow>& rows, QStringList log, bool replacesProgram);
    ProgramOutcome switchTo(IniFile ini, const QStringList& readLog);
    ProgramOutcome commit(IniFile changed, const QString& doneMessage);
    QString newProgramPath() const;

    ConditionTable& table_;
    QString dataFolder_;
    IniFile ini_;
    ProgramLoadResult lastLoad_;
    std::function<void()> timerStateReset_;
};

} // namespace ha
