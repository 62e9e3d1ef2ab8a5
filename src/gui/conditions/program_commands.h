#pragma once

// The main window's program-file commands: "New program", "Load program",
// "Save as..", "Preview conditions", "Delete conditions" and the relay's
// "Delete condition", with their dialogs.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace ha {

class AutomationEngine;
class ProgramBinding;
struct ProgramOutcome;

class ProgramCommands : public QObject {
    Q_OBJECT
public:
    ProgramCommands(QMainWindow& window, AutomationEngine& engine, ProgramBinding& program);

    void addTo(QMenu* menu);

    // Dialog hooks (tests replace them): a question, an information box, an
    // error box, and the file choosers (empty = cancelled).
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> inform;
    std::function<void(const QString&)> fail;
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;
    // Where both file dialogs start: the data folder, whichever program is open.
    QString dialogFolder() const;

    void New1Click();
    void loadProgramClick();
    void mnsaveClick();
    void Previewofconditions1Click();
    void Obriiuslove1Click();
    void mnDeleteconditionClick(int relay);
    // "Properties": a new display name for the relay.
    void relayPropertiesClick(int relay);
    // With a settings window, "Properties" and the condition manager open its
    // "Component" and "Conditions" pages instead of dialogs of their own.
    std::function<void(int relay)> openRelayProperties;
    std::function<void(bool deleting, int relay)> openConditionManager; // relay 0: none preselected
    std::function<QString(const QString& current, bool* ok)> askRelayName;
    void refreshCaption();

private:
    void show(const ProgramOutcome& outcome);

    QMainWindow& window_;
    AutomationEngine& engine_;
    ProgramBinding& program_;
};

} // namespace ha
