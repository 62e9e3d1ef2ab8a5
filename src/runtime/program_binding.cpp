/*
 * Ties a ProgramSession to the running AutomationEngine. Every command that changes the program
 * goes through paused. paused clears the engine's include-conditions flag, runs the session call,
 * applies any reload or relay reset to the relay objects, and sets the flag again if it was set
 * before. The constructor gives the engine a loader that applies session_.load(), and gives the
 * session a hook that resets the engine's timers. The settings file is read fresh on each open or
 * remember.
 */
#include "runtime/program_binding.h"

#include "config/ini_file.h"
#include "engine/automation_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ha {

ProgramBinding::ProgramBinding(AutomationEngine& engine, QString dataFolder, QString settingsPath)
    : engine_(engine), session_(engine.table(), std::move(dataFolder)), settingsPath_(std::move(settingsPath))
{
    // Called by the session; assigning a default TimerStates returns the engine's timers to their
    // initial state.
    session_.setTimerStateReset([this] { engine_.timers() = TimerStates{}; });
    engine_.setConditionLoader([this](AutomationEngine&) { apply(session_.load()); });
}

ProgramOutcome ProgramBinding::openAtStartup(const QString& demoProgram)
{
    IniFile settings(settingsPath_);
    settings.load();
    // An empty string means nothing is recorded yet; only then does the demo program take its
    // place.
    QString recorded = settings.readString(program_texts::kSettingsSection, program_texts::kSettingsKey, {});
    if (recorded.isEmpty() && !demoProgram.isEmpty()) {
        // First run of the demo: its sample program, copied so the user can change it.
        const QString target = QFileInfo(settingsPath_).dir().filePath(QStringLiteral("demo.prg"));
        // An existing copy is kept so the user's edits survive later starts, while the permissions
        // are set every time, making the copy writable by its owner.
        if (!QFileInfo::exists(target))
            QFile::copy(demoProgram, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        recorded = target;
    }
    ProgramOutcome outcome = session_.open(recorded);
    // Open problems are logged with the ": " prefix and still returned, so the caller can show
    // them as well.
    if (!outcome.message.isEmpty())
        engine_.logError(QStringLiteral(": ") + outcome.message);
    return outcome;
}

bool ProgramBinding::rememberCurrentFile(QString* error)
{
    IniFile settings(settingsPath_);
    settings.load();
    const IniStatus st = settings.writeStringThrough(program_texts::kSettingsSection, program_texts::kSettingsKey,
                                                     session_.path());
    if (!st.ok && error)
        *error = st.error;
    return st.ok;
}

QString ProgramBinding::caption() const
{
    return session_.caption(engine_.settings().mode != ApplicationMode::SensorsOnly);
}

void ProgramBinding::apply(const ProgramOutcome& outcome)
{
    // Relays first lose their old condition, then, outside sensors-only mode, take the appearance
    // from the load; a relay number with no object is skipped in both loops.
    for (int n : outcome.relaysToReset) {
        if (RelayObject* r = engine_.relay(n)) {
            applyNoCondition(*r);
            engine_.notifyRelayChanged(n);
        }
    }
    if (engine_.settings().mode != ApplicationMode::SensorsOnly) {
        for (const RelayAppearance& a : outcome.load.relays) {
            if (RelayObject* r = engine_.relay(a.relay)) {
                applyRelayAppearance(*r, a);
                engine_.notifyRelayChanged(a.relay);
            }
        }
    }
    for (const QString& line : outcome.load.log)
        engine_.logError(QStringLiteral(": ") + line);
}

template <typename Command>
ProgramOutcome ProgramBinding::paused(Command command)
{
    // Conditions must not run against a half-replaced table.
    const bool wasIncluded = engine_.includeConditions();
    if (wasIncluded)
        engine_.toggleIncludeConditions();
    ProgramOutcome outcome = command();
    // A command that neither reloaded nor reset relays leaves the relay objects untouched.
    if (outcome.reloaded || !outcome.relaysToReset.isEmpty())
        apply(outcome);
    // Restored only if the command did not turn conditions back on itself; toggling
    // unconditionally would switch them off again.
    if (wasIncluded && !engine_.includeConditions())
        engine_.toggleIncludeConditions();
    return outcome;
}

ProgramOutcome ProgramBinding::newProgram(bool confirmed)
{
    return paused([&] {
        ProgramOutcome outcome = session_.newProgram(confirmed);
        // A refusal or failure returns before anything is cleared, so the old program and its
        // relays stay as they were.
        if (outcome.status == ProgramOutcome::Status::NeedsConfirmation
            || outcome.status == ProgramOutcome::Status::Failed)
            return outcome;
        engine_.showStatusText(3, program_texts::kStartingNewProgram);
        if (clearExpressions_)
            clearExpressions_();
        engine_.SvirelejiOFF1Click(); // a blank program starts with every relay off
        // Relays are numbered 1 to kMaxRelays; each existing one loses its condition so no
        // function of the old program survives into the blank one.
        for (int n = 1; n <= kMaxRelays; ++n) {
            if (RelayObject* r = engine_.relay(n)) {
                applyNoCondition(*r);
                engine_.notifyRelayChanged(n);
            }
        }
        return outcome;
    });
}

ProgramOutcome ProgramBinding::loadProgram(const QString& path)
{
    return paused([&] { return session_.loadProgram(path); });
}

ProgramOutcome ProgramBinding::saveAs(const QString& path)
{
    return paused([&] { return session_.saveAs(path); });
}

ProgramOutcome ProgramBinding::deleteCondition(int relay)
{
    return paused([&] { return session_.deleteCondition(relay); });
}

ProgramOutcome ProgramBinding::deleteAllConditions()
{
    return paused([&] { return session_.deleteAllConditions(); });
}

ProgramOutcome ProgramBinding::writeCondition(const ConditionRow& row)
{
    return paused([&] { return session_.writeCondition(row); });
}

bool ProgramBinding::renameRelay(int relay, const QString& newName, QString* error)
{
    RelayObject* r = engine_.relay(relay);
    const QString name = newName.trimmed();
    // Unknown relays and blank or whitespace-only names are refused before the file is touched.
    if (!r || name.isEmpty())
        return false;
    bool ok = true;
    paused([&] {
        const RenameOutcome renamed = session_.renameRelay(relay, r->ftNaziv(), name);
        if (renamed.status == ProgramOutcome::Status::Failed) {
            ok = false;
            if (error)
                *error = renamed.error;
        }
        // Success or failure reaches the caller through ok and error, not through this outcome,
        // which only reports NothingToDo.
        return ProgramOutcome{ProgramOutcome::Status::NothingToDo, {}, false, {}, {}};
    });
    // The in-memory name changes only after the file took it, so a failed write leaves the relay's
    // displayed name unchanged.
    if (ok) {
        r->SetftNaziv(name);
        engine_.notifyRelayChanged(relay);
    }
    return ok;
}

} // namespace ha
