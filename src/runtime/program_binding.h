#pragma once

// The current program file joined to the running engine: loads apply the
// relays' functions and timer texts, commands run with the conditions paused
// ("Include conditions" unchecked) and resumed afterwards, and the file in use
// is remembered in the settings.

#include "engine/program_file_session.h"

#include <QString>

#include <functional>

namespace ha {

class AutomationEngine;

class ProgramBinding {
public:
    ProgramBinding(AutomationEngine& engine, QString dataFolder, QString settingsPath);

    // Opens the program recorded in the settings (or the fallback); `demoProgram`
    // is copied into the data folder and used when nothing is recorded yet.
    ProgramOutcome openAtStartup(const QString& demoProgram = {});
    // Records the current file in the settings ("Program", "Path").
    bool rememberCurrentFile(QString* error = nullptr);

    ProgramSession& session() { return session_; }
    QString caption() const;

    // The window's commands; each applies its outcome and returns it so the
    // window can show the message.
    ProgramOutcome newProgram(bool confirmed);
    ProgramOutcome loadProgram(const QString& path);
    ProgramOutcome saveAs(const QString& path);
    ProgramOutcome deleteCondition(int relay);
    ProgramOutcome deleteAllConditions();
    ProgramOutcome writeCondition(const ConditionRow& row);
    // Editors: the row's new cells into the file and then the table (no pause, no reload).
    IniStatus replaceRow(int rowNumber, const ConditionRow& row) { return session_.replaceRow(rowNumber, row); }
    // The relay's new display name, also in its condition's name and
    // description; false with `error` when the file could not be written.
    bool renameRelay(int relay, const QString& newName, QString* error = nullptr);

    // Called when the expressions of the old program must be forgotten.
    void setClearExpressions(std::function<void()> clear) { clearExpressions_ = std::move(clear); }

    // Applies a load to the relay objects (used by the engine's loader too).
    void apply(const ProgramOutcome& outcome);

private:
    template <typename Command>
    ProgramOutcome paused(Command command);

    AutomationEngine& engine_;
    ProgramSession session_;
    QString settingsPath_;
    std::function<void()> clearExpressions_;
};

} // namespace ha
