/*
 * Keeps the current program file as an IniFile in memory, ties it to the shared ConditionTable and
 * runs the program-file commands on both. Commands that change the file build a changed copy, save
 * it and only then adopt it; commit then reloads every row through load() and reload(), which
 * calls loadProgramRows. Commands that replace the program go through switchTo. lastLoad_ keeps
 * the manager list of the last load for conditionIndexForRelay and renameRelay.
 */
#include "engine/program_file_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ha {

namespace {

using Status = ProgramOutcome::Status;

ProgramOutcome failed(const QString& why)
{
    ProgramOutcome o;
    o.status = Status::Failed;
    o.message = why;
    return o;
}

ProgramOutcome nothingToDo()
{
    ProgramOutcome o;
    o.status = Status::NothingToDo;
    return o;
}

QList<bool> relaysWithCondition(const ConditionTable& table)
{
    // Indexed by relay number; entry 0 stays false.
    QList<bool> has(kConditionRows, false);
    for (int relay = 1; relay <= kMaxRelays; ++relay)
        has[relay] = table.hasCondition(relay);
    return has;
}

bool holdsAnything(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return true; // cannot tell: treat it as worth asking about
    // A file of whitespace only counts as empty, so "New program" does not ask.
    return !f.readAll().trimmed().isEmpty();
}

QString relayListText(const QString& number, const QString& name)
{
    // E.g. number "5" and name "Pump" give "Relay5 (Pump)".
    return QStringLiteral("Relay") + number + QStringLiteral(" (") + name + u')';
}

} // namespace

ProgramSession::ProgramSession(ConditionTable& table, QString dataFolder)
    : table_(table), dataFolder_(std::move(dataFolder))
{
}

QString ProgramSession::newProgramPath() const
{
    return QDir(dataFolder_).filePath(program_texts::kNewProgramFileName);
}

QString ProgramSession::fileName() const
{
    return QFileInfo(ini_.path()).fileName();
}

QString ProgramSession::caption(bool relaysShown) const
{
    return relaysShown ? program_texts::kCaptionPrefix + fileName() : program_texts::kCaption;
}

QStringList ProgramSession::sections() const
{
    QStringList names = ini_.readSections();
    names.removeAll(QString());
    return names;
}

ProgramOutcome ProgramSession::open(const QString& recordedPath)
{
    QString note;
    if (!recordedPath.isEmpty()) {
        IniFile ini;
        const ProgramReadResult read = readProgramFile(recordedPath, &ini);
        if (read.ok()) {
            // The rows are not loaded here; reloaded stays false and only the read log is passed
            // on.
            ini_ = std::move(ini);
            ProgramOutcome o;
            o.load.log = read.log;
            return o;
        }
        // The note tells a missing file apart from one that exists but did not read.
        note = QFileInfo(recordedPath).exists()
                   ? QStringLiteral("The program file could not be opened: %1").arg(read.error)
                   : QStringLiteral("The program file %1 was not found.").arg(recordedPath);
    }

    const QString fresh = newProgramPath();
    ProgramOutcome o;
    if (QFileInfo(fresh).exists()) {
        IniFile ini;
        const ProgramReadResult read = readProgramFile(fresh, &ini);
        if (!read.ok()) {
            // Neither file is usable; keep both untouched and run without a program.
            ini_ = IniFile();
            // With ini_ empty, isOpen() is false, so later commands report that no program file is
            // open.
            return failed(note.isEmpty() ? read.error : note + QStringLiteral("\r\n") + read.error);
        }
        ini_ = std::move(ini);
        o.load.log = read.log;
    } else {
        IniFile empty(fresh);
        if (IniStatus st = empty.save(); !st) {
            ini_ = IniFile();
            return failed(note.isEmpty() ? st.error : note + QStringLiteral("\r\n") + st.error);
        }
        ini_ = std::move(empty);
    }
    if (!note.isEmpty())
        o.message = note + QStringLiteral(" ") + program_texts::kNewProgramFileName + QStringLiteral(" is used.");
    return o;
}

ProgramOutcome ProgramSession::reload(const QList<ProgramRow>& rows, QStringList log, bool replacesProgram)
{
    // Which relays had a condition before this load, used below to pick the relays to reset.
    const QList<bool> before = relaysWithCondition(table_);
    if (replacesProgram) {
        // loadProgramRows empties these rows too; emptying them here first lets the timer reset
        // run after the old rows are gone and before the new ones load.
        for (int relay = 1; relay <= kMaxRelays; ++relay)
            table_.clearRow(relay);
        if (timerStateReset_)
            timerStateReset_();
    }
    lastLoad_ = loadProgramRows(table_, rows);
    // The caller's read log comes before the loader's mend lines.
    lastLoad_.log = log + lastLoad_.log;

    ProgramOutcome o;
    o.reloaded = true;
    o.load = lastLoad_;
    // On a plain reload only relays that lost their condition are reset; when the program is
    // replaced, every relay without a condition is, e.g. relay 7 with none before and none now.
    for (int relay = 1; relay <= kMaxRelays; ++relay)
        if (!table_.hasCondition(relay) && (replacesProgram || before[relay]))
            o.relaysToReset.append(relay);
    return o;
}

ProgramOutcome ProgramSession::load()
{
    if (!isOpen())
        return failed(QStringLiteral("No program file is open."));
    const ProgramReadResult read = readProgramRows(ini_);
    if (!read.ok()) {
        // Run no half-read program: the rows stay empty until a good file is loaded.
        for (int relay = 1; relay <= kMaxRelays; ++relay)
            table_.clearRow(relay);
        // lastLoad_ is emptied too, so conditions() and conditionIndexForRelay see no list.
        lastLoad_ = {};
        return failed(ini_.path() + QStringLiteral("\r\n") + read.error);
    }
    return reload(read.rows, read.log, false);
}

ProgramOutcome ProgramSession::switchTo(IniFile ini, const QStringList& readLog)
{
    // Reads the in-memory ini before adopting it; on failure ini_ and the table are untouched and
    // the current program stays. The log passed on is readLog; this read's own log is not added.
    const ProgramReadResult read = readProgramRows(ini);
    if (!read.ok())
        return failed(read.error);
    ini_ = std::move(ini);
    return reload(read.rows, readLog, true);
}

ProgramOutcome ProgramSession::newProgram(bool confirmed)
{
    const QString fresh = newProgramPath();
    if (!confirmed && holdsAnything(fresh)) {
        ProgramOutcome o;
        o.status = Status::NeedsConfirmation;
        o.message = program_texts::kNewProgramDeletesConditions;
        return o;
    }
    IniFile empty(fresh);
    // new.prg is overwritten on disk before switchTo reads it; if that read fails, the file is
    // already empty while the old program stays current.
    if (IniStatus st = empty.save(); !st)
        return failed(st.error);
    return switchTo(std::move(empty), {});
}

ProgramOutcome ProgramSession::loadProgram(const QString& path)
{
    IniFile ini;
    const ProgramReadResult read = readProgramFile(path, &ini);
    if (!read.ok())
        return failed(read.error);
    return switchTo(std::move(ini), read.log);
}

ProgramOutcome ProgramSession::saveAs(const QString& path)
{
    if (!isOpen())
        return failed(QStringLiteral("No program file is open."));
    IniFile copy = ini_;
    copy.setPath(path);
    if (IniStatus st = copy.save(); !st)
        return failed(st.error);
    // Continue with what is on disk now, so the new file is proven readable.
    return loadProgram(path);
}

ProgramOutcome ProgramSession::commit(IniFile changed, const QString& doneMessage)
{
    // If the save fails, ini_ and the table stay as they were; if it succeeds but load() then
    // fails, the file is written and the table rows are emptied.
    if (IniStatus st = changed.save(); !st)
        return failed(st.error);
    ini_ = std::move(changed);
    ProgramOutcome o = load();
    // writeCondition passes an empty doneMessage, so a Done outcome then shows nothing.
    if (o.done())
        o.message = doneMessage;
    return o;
}

ProgramOutcome ProgramSession::writeCondition(const ConditionRow& row)
{
    if (!isOpen())
        return failed(QStringLiteral("No program file is open."));
    // Cell 1 names the relay; the row goes into that relay's section, not a chosen one.
    const int relay = relayOfSection(row[1]);
    if (relay == 0)
        return failed(QStringLiteral("The condition names no relay 1 to 96 (cell 1 is \"%1\").").arg(row[1]));
    IniFile changed = ini_;
    if (IniStatus st = putProgramRow(changed, relay, row); !st)
        return failed(st.error);
    return commit(std::move(changed), {});
}

IniStatus ProgramSession::saveRow(int relay)
{
    if (!isOpen())
        return IniStatus::failure(QStringLiteral("No program file is open."));
    IniFile changed = ini_;
    if (IniStatus st = putProgramRow(changed, relay, table_.row(relay)); !st)
        return st;
    if (IniStatus st = changed.save(); !st)
        return st;
    ini_ = std::move(changed);
    return IniStatus::success();
}

IniStatus ProgramSession::replaceRow(int rowNumber, const ConditionRow& row)
{
    if (!isOpen())
        return IniStatus::failure(QStringLiteral("No program file is open."));
    if (!isRelayNumber(rowNumber))
        return IniStatus::failure(QStringLiteral("There is no condition row %1.").arg(rowNumber));
    IniFile changed = ini_;
    if (IniStatus st = putProgramRow(changed, rowNumber, row); !st)
        return st;
    if (IniStatus st = changed.save(); !st)
        return st;
    ini_ = std::move(changed);
    table_.setRow(rowNumber, row);
    return IniStatus::success();
}

ConditionDetails ProgramSession::details(int relay) const
{
    const QString section = QString::number(relay);
    // Read from the file, not the table, so cell 40 has ", " where the table has line breaks.
    return {program_texts::kConditionNamePrefix + ini_.readString(section, QStringLiteral("39")),
            ini_.readString(section, QStringLiteral("40"))};
}

int ProgramSession::conditionIndexForRelay(int relay, const QString& ftNaziv) const
{
    const QString number = QString::number(relay);
    // Only the first row whose cell 1 is the relay's number is tried, and an item matches only
    // when its name (cell 39) is exactly "Relay<n> (<ftNaziv>)"; otherwise -1 without looking
    // further.
    for (int row = 1; row <= kMaxRelays; ++row) {
        if (table_.cell(row, 1) != number)
            continue;
        const QString text = relayListText(number, ftNaziv);
        for (int i = 0; i < lastLoad_.conditions.size(); ++i)
            if (lastLoad_.conditions[i].name == text)
                return i;
        return -1;
    }
    return -1;
}

ProgramOutcome ProgramSession::deleteCondition(int relay)
{
    const QString section = QString::number(relay);
    // A relay without a section gives NothingToDo; nothing is written or reloaded.
    if (!isOpen() || !ini_.sectionExists(section))
        return nothingToDo();
    IniFile changed = ini_;
    changed.eraseSection(section);
    return commit(std::move(changed), program_texts::kConditionDeleted);
}

ProgramOutcome ProgramSession::deleteAllConditions()
{
    if (!isOpen() || ini_.readSections().isEmpty())
        return nothingToDo();
    IniFile changed = ini_;
    // Iterates the unfiltered section list, so sections with empty names are erased too.
    for (const QString& section : ini_.readSections())
        changed.eraseSection(section);
    return commit(std::move(changed), program_texts::kConditionsDeleted);
}

RenameOutcome ProgramSession::renameRelay(int relay, const QString& oldName, const QString& newName)
{
    RenameOutcome out;
    const QString number = QString::number(relay);
    int row = 1;
    // Finds the first row whose cell 1 is the relay's number; the section checked and written is
    // named after that row's index.
    while (row <= kMaxRelays && table_.cell(row, 1) != number)
        ++row;
    const QString section = QString::number(row);
    if (row > kMaxRelays || !ini_.sectionExists(section))
        return out;

    const QString oldText = relayListText(number, oldName);
    const QString newText = relayListText(number, newName);
    QString name = table_.cell(row, kCellConditionName);
    QString description = table_.cell(row, kCellDescription);
    // Case is ignored: with old "pump" and new "Heater", "Relay5 (Pump) on" becomes "Relay5
    // (Heater) on".
    name.replace(oldText, newText, Qt::CaseInsensitive);
    description.replace(oldText, newText, Qt::CaseInsensitive);
    out.description = description;
    if (name == table_.cell(row, kCellConditionName) && description == table_.cell(row, kCellDescription))
        return out;

    IniFile changed = ini_;
    // Cell 40 is written in its stored form; each write runs only if the one before succeeded, and
    // the file is saved last.
    IniStatus st = changed.writeString(section, QStringLiteral("40"), storedDescription(description));
    if (st)
        st = changed.writeString(section, QStringLiteral("39"), name);
    if (st)
        st = changed.save();
    if (!st) {
        out.status = Status::Failed;
        out.error = st.error;
        out.description = table_.cell(row, kCellDescription);
        return out;
    }
    ini_ = std::move(changed);
    // The old name is taken before the cell changes, as it is the key for finding the manager
    // item; only the first item with that name is renamed.
    const QString listedName = table_.cell(row, kCellConditionName);
    table_.setCell(row, kCellConditionName, name);
    table_.setCell(row, kCellDescription, description);
    for (int i = 0; i < lastLoad_.conditions.size(); ++i) {
        if (lastLoad_.conditions[i].name == listedName) {
            lastLoad_.conditions[i].name = name;
            out.listIndex = i;
            break;
        }
    }
    out.status = Status::Done;
    return out;
}

} // namespace ha
