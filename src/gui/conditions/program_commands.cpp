/*
 * Wires the program menu on a main window (new, load, save as, preview and delete conditions) and
 * relay-level commands to ProgramBinding and ConditionManagerDialog. The constructor fills
 * std::function hooks with modal Qt dialogs parented to the window, and the handlers ask, confirm
 * and report through those hooks, so assigning other callables changes the dialogs without
 * touching the handlers. Binding calls return a ProgramOutcome, which show turns into an error
 * message on failure and a fresh window title. The optional openRelayProperties and
 * openConditionManager hooks, when set, replace the built-in dialogs.
 */
#include "gui/conditions/program_commands.h"

#include "engine/automation_engine.h"
#include "gui/conditions/condition_manager_dialog.h"
#include "runtime/program_binding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

namespace ha {

using namespace program_texts;

// Parented to the window, so Qt deletes it with the window; the caption is set once here before
// any command runs.
ProgramCommands::ProgramCommands(QMainWindow& window, AutomationEngine& engine, ProgramBinding& program)
    : QObject(&window), window_(window), engine_(engine), program_(program)
{
    const QString title = QStringLiteral("Home automation");
    confirm = [this, title](const QString& q) {
        return QMessageBox::question(&window_, title, q) == QMessageBox::Yes;
    };
    inform = [this, title](const QString& t) { QMessageBox::information(&window_, title, t); };
    fail = [this, title](const QString& t) { QMessageBox::critical(&window_, title, t); };
    chooseOpenFile = [this] {
        // Returns an empty string when the user cancels, which loadProgramClick treats as doing
        // nothing.
        return QFileDialog::getOpenFileName(&window_, kOpenTitle, dialogFolder(), qtNameFilter(kOpenFilter));
    };
    chooseSaveFile = [this] {
        QFileDialog dialog(&window_, kSaveAsTitle, dialogFolder(), qtNameFilter(kSaveAsFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is kDefaultExtension without its first character, added when the typed file
        // name has none.
        dialog.setDefaultSuffix(kDefaultExtension.mid(1));
        // Cancel, or an accepted dialog with no file, gives an empty string.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    askRelayName = [this](const QString& current, bool* ok) {
        return QInputDialog::getText(&window_, QStringLiteral("Relay properties"), QStringLiteral("Name:"),
                                     QLineEdit::Normal, current, ok);
    };
    refreshCaption();
}

QString ProgramCommands::dialogFolder() const
{
    return program_.session().dataFolder();
}

// Unknown relays are ignored; if openRelayProperties is set it takes over, otherwise the name is
// asked with the current ftNaziv text filled in.
void ProgramCommands::relayPropertiesClick(int relay)
{
    const RelayObject* r = engine_.relay(relay);
    if (!r)
        return;
    if (openRelayProperties) {
        openRelayProperties(relay);
        return;
    }
    bool ok = false;
    const QString name = askRelayName(r->ftNaziv(), &ok);
    // A cancelled dialog or a name of only spaces leaves the relay as it is.
    if (!ok || name.trimmed().isEmpty())
        return;
    QString error;
    // Rename errors come back through the out-parameter and are shown with fail.
    if (!program_.renameRelay(relay, name, &error))
        fail(error);
}

void ProgramCommands::addTo(QMenu* menu)
{
    menu->addAction(QStringLiteral("New program"), this, &ProgramCommands::New1Click)
        ->setObjectName(QStringLiteral("New1"));
    menu->addAction(QStringLiteral("Load program"), this, &ProgramCommands::loadProgramClick)
        ->setObjectName(QStringLiteral("loadProgram"));
    menu->addAction(QStringLiteral("Save as.."), this, &ProgramCommands::mnsaveClick)
        ->setObjectName(QStringLiteral("mnsave"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Preview conditions"), this, &ProgramCommands::Previewofconditions1Click);
    menu->addAction(QStringLiteral("Delete conditions"), this, &ProgramCommands::Obriiuslove1Click);
}

void ProgramCommands::refreshCaption()
{
    window_.setWindowTitle(program_.caption());
}

// Shows only a failure, then retitles the window in every case, so a new or loaded program's
// caption appears at once.
void ProgramCommands::show(const ProgramOutcome& outcome)
{
    if (outcome.status == ProgramOutcome::Status::Failed)
        fail(outcome.message);
    refreshCaption();
}

void ProgramCommands::New1Click()
{
    ProgramOutcome outcome = program_.newProgram(false);
    // The binding is first called without permission; only when it answers NeedsConfirmation is
    // the user asked with its message, and a yes repeats the call with true. A no returns before
    // show, so the caption is not refreshed.
    if (outcome.status == ProgramOutcome::Status::NeedsConfirmation) {
        if (!confirm(outcome.message))
            return;
        outcome = program_.newProgram(true);
    }
    show(outcome);
}

void ProgramCommands::loadProgramClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    show(program_.loadProgram(path));
}

void ProgramCommands::mnsaveClick()
{
    const QString path = chooseSaveFile();
    if (path.isEmpty())
        return;
    show(program_.saveAs(path));
}

void ProgramCommands::Previewofconditions1Click()
{
    // A set openConditionManager hook takes over; its first argument is false for preview and true
    // for delete, with 0 as the relay here.
    if (openConditionManager) {
        openConditionManager(false, 0);
        return;
    }
    ConditionManagerDialog dialog(program_, ConditionManagerDialog::Mode::Preview, &window_);
    dialog.exec();
}

void ProgramCommands::Obriiuslove1Click()
{
    if (openConditionManager) {
        openConditionManager(true, 0);
        return;
    }
    // Only the delete dialog gets the confirm, inform and fail hooks; the preview dialog in
    // Previewofconditions1Click gets none.
    ConditionManagerDialog dialog(program_, ConditionManagerDialog::Mode::Delete, &window_);
    dialog.confirm = confirm;
    dialog.inform = inform;
    dialog.fail = fail;
    dialog.exec();
}

void ProgramCommands::mnDeleteconditionClick(int relay)
{
    const RelayObject* r = engine_.relay(relay);
    if (!r)
        return;
    if (openConditionManager) {
        openConditionManager(true, relay);
        return;
    }
    ConditionManagerDialog dialog(program_, ConditionManagerDialog::Mode::Delete, &window_);
    dialog.confirm = confirm;
    dialog.inform = inform;
    dialog.fail = fail;
    // Preselects the relay, passing its ftNaziv text along with the number.
    dialog.selectRelay(relay, r->ftNaziv());
    dialog.exec();
}

} // namespace ha
