/*
 * Drives the main window's program commands and the condition manager dialog against a simulated
 * runtime rooted in a temporary folder. The tests check table cells, relay kinds, window titles
 * and saved files. The fixture builds a Runtime and a MainWindow bound to its engine, sensors and
 * program. It then replaces the commands' confirm, inform and fail hooks with lambdas that record
 * each text, so no modal box opens, and confirm answers from the answer field. The engine is
 * started last, so each fixture test begins with the demo program loaded and running. Dialog tests
 * install their own recording hooks on the dialog.
 */
#include "gui/conditions/condition_manager_dialog.h"
#include "gui/conditions/program_commands.h"
#include "gui/mainwindow/main_window.h"
#include "runtime/program_binding.h"
#include "runtime/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;

namespace {

class ProgramCommandsTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last, after the window and runtime that keep files under
    // its path.
    QTemporaryDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<MainWindow> window;
    // Texts passed to the confirm, inform and fail hooks, in call order; tests read the last entry
    // or compare counts.
    QStringList asked, informed, failed;
    // What every recorded confirm returns; true lets each confirmed action go ahead.
    bool answer = true;

    void SetUp() override
    {
        RuntimeOptions options;
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = ApplicationMode::RelaysOnly;
        runtime = std::make_unique<Runtime>(options);
        // The window is declared after the runtime, so it is destroyed first, while the engine,
        // sensors and program it was given still exist.
        window = std::make_unique<MainWindow>(runtime->engine(), &runtime->sensors(), &runtime->program());
        ProgramCommands* c = window->programCommands();
        // The hooks are replaced before the engine starts, so every question and message raised
        // from here on lands in the lists above.
        c->confirm = [this](const QString& q) {
            asked << q;
            return answer;
        };
        c->inform = [this](const QString& t) { informed << t; };
        c->fail = [this](const QString& t) { failed << t; };
        // Started only after the hooks are in place; the tests below assume a running engine
        // holding the demo program.
        runtime->engine().acStartExecute();
    }

    AutomationEngine& engine() { return runtime->engine(); }
    ProgramCommands& commands() { return *window->programCommands(); }
};

TEST_F(ProgramCommandsTest, DemoProgramIsLoadedAtStart)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane Automation - demo.prg"));
    // In the demo, relay 3 carries a thermostat condition, so both its kind and its timer text
    // name it; relay 12 shows a timer text instead.
    EXPECT_EQ(engine().relay(3)->TipRelea(), TtipRelea::rtThermostat);
    EXPECT_EQ(engine().relay(3)->TajmerTekst(), QStringLiteral("Thermostat"));
    EXPECT_EQ(engine().relay(12)->TajmerTekst(), QStringLiteral("500msec."));
    // In the demo, row 3 column 3 holds "1"; later tests use this cell as the marker that the
    // demo, or a copy of it, is loaded.
    EXPECT_EQ(engine().table().cell(3, 3), QStringLiteral("1"));
    EXPECT_EQ(runtime->program().session().conditions().size(), 8);
}

TEST_F(ProgramCommandsTest, NewProgramEmptiesTableAndRelays)
{
    // Relay 7 is switched first, so the program is not in its start state when New runs.
    engine().toggleRelay(7);
    commands().New1Click();
    EXPECT_TRUE(asked.isEmpty()) << "a new.prg that holds nothing needs no question";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane Automation - new.prg"));
    // All 96 rows are checked, not just the demo's, so any leftover condition cell fails and
    // reports its row number.
    for (int n = 1; n <= 96; ++n)
        ASSERT_TRUE(engine().table().cell(n, 3).isEmpty()) << n;
    EXPECT_EQ(engine().relay(3)->TipRelea(), TtipRelea::rtSwitch);
    EXPECT_TRUE(engine().relay(3)->TajmerTekst().isEmpty());
    EXPECT_EQ(*runtime->simulated()->pins("HA000001"), 0) << "a blank program starts with all relays off";
    // includeConditions stays true after New, as it does after each load in these tests.
    EXPECT_TRUE(engine().includeConditions());
}

TEST_F(ProgramCommandsTest, SaveAsThenLoadBack)
{
    const QString copy = dir.filePath(QStringLiteral("copy.prg"));
    // The save hook replaces the file picker; the lambda captures copy by reference, which is fine
    // because each call happens inside this test.
    commands().chooseSaveFile = [&] { return copy; };
    commands().mnsaveClick();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane Automation - copy.prg"));
    EXPECT_EQ(engine().table().cell(3, 3), QStringLiteral("1"));

    // Clearing with New between the save and the load proves that the cell and relay 9's timer
    // kind come from the saved file, not from memory.
    commands().New1Click();
    EXPECT_TRUE(engine().table().cell(3, 3).isEmpty());
    commands().chooseOpenFile = [&] { return copy; };
    commands().loadProgramClick();
    EXPECT_EQ(engine().table().cell(3, 3), QStringLiteral("1"));
    EXPECT_EQ(engine().relay(9)->TipRelea(), TtipRelea::rtTimer);
    EXPECT_TRUE(engine().includeConditions());
}

TEST_F(ProgramCommandsTest, LoadingGarbageKeepsTheCurrentProgram)
{
    // A file that is not a program must be rejected as a whole: exactly one failure message, while
    // the title, the table and includeConditions all stay as the demo left them.
    const QString bad = dir.filePath(QStringLiteral("bad.prg"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x01\x02 this is not a program\0[[[\n==\n", 35));
    f.close();
    commands().chooseOpenFile = [&] { return bad; };
    commands().loadProgramClick();
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane Automation - demo.prg"));
    EXPECT_EQ(engine().table().cell(3, 3), QStringLiteral("1"));
    EXPECT_TRUE(engine().includeConditions());
}

TEST_F(ProgramCommandsTest, ManagerDeletesOneAndAll)
{
    ConditionManagerDialog dialog(runtime->program(), ConditionManagerDialog::Mode::Delete);
    dialog.confirm = [&](const QString& q) {
        asked << q;
        return true;
    };
    dialog.inform = [&](const QString& t) { informed << t; };
    ASSERT_EQ(dialog.list()->count(), 8);
    dialog.selectRelay(3, engine().relay(3)->ftNaziv());
    dialog.list()->setCurrentRow(0);
    const int relay = dialog.list()->currentItem()->data(Qt::UserRole).toInt();
    EXPECT_TRUE(dialog.nameLabel().startsWith(QStringLiteral("Condition name: ")));
    dialog.deleteSelected();
    EXPECT_EQ(asked.last(), QStringLiteral("Delete condition?"));
    EXPECT_EQ(informed.last(), QStringLiteral("Condition deleted successfully!"));
    EXPECT_EQ(dialog.list()->count(), 7);
    EXPECT_TRUE(engine().table().cell(relay, 3).isEmpty());
    EXPECT_EQ(engine().relay(relay)->TipRelea(), TtipRelea::rtSwitch);

    dialog.deleteAll();
    EXPECT_EQ(asked.last(), QStringLiteral("Delete all 7 conditions?")) << "the listed conditions";
    EXPECT_EQ(informed.last(), QStringLiteral("Conditions deleted successfully!"));
    EXPECT_EQ(dialog.list()->count(), 0);
    for (int n = 1; n <= 96; ++n)
        ASSERT_TRUE(engine().table().cell(n, 3).isEmpty()) << n;
    EXPECT_TRUE(engine().includeConditions());
}

TEST_F(ProgramCommandsTest, DeleteAllAsksAboutTheListedConditionsOnly)
{
    // A hand-written file: two conditions share a name, one has none.
    const QString path = dir.filePath(QStringLiteral("hand.prg"));
    QByteArray text;
    // Each pair writes one section headed by its relay number, with CRLF line ends and a blank
    // line after it; relays 2 and 5 get the same name, and relay 8 gets an empty one.
    for (const auto& [relay, name] : {std::pair{2, "Pumps"}, std::pair{5, "Pumps"}, std::pair{8, ""}}) {
        text += "[" + QByteArray::number(relay) + "]\r\n0=0\r\n1=" + QByteArray::number(relay)
                + "\r\n2=1\r\n3=0\r\n5=Relay1\r\n39=" + name + "\r\n\r\n";
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    commands().chooseOpenFile = [&] { return path; };
    commands().loadProgramClick();
    // Loading must succeed, or the dialog counts below would be testing the demo instead.
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();

    ConditionManagerDialog dialog(runtime->program(), ConditionManagerDialog::Mode::Delete);
    dialog.confirm = [&](const QString& q) {
        asked << q;
        return true;
    };
    dialog.inform = [&](const QString& t) { informed << t; };
    // Three conditions are loaded but only one row is listed: the two "Pumps" conditions show one
    // at a time, and the unnamed one is not shown.
    ASSERT_EQ(dialog.list()->count(), 1);
    dialog.deleteAll();
    // The count in the question is the listed count, 1, not the 3 conditions loaded.
    EXPECT_EQ(asked.last(), QStringLiteral("Delete all 1 conditions?"));
    // The second "Pumps" is listed now; the unnamed one is never listed.
    ASSERT_EQ(dialog.list()->count(), 1);
    dialog.deleteAll();
    EXPECT_EQ(dialog.list()->count(), 0);
    // Taken with the list empty; a third deleteAll must return without calling confirm.
    const qsizetype questions = asked.size();
    dialog.deleteAll();
    EXPECT_EQ(asked.size(), questions) << "nothing listed, nothing asked";
}

TEST_F(ProgramCommandsTest, NewProgramSaysSoInThePanel)
{
    commands().New1Click();
    EXPECT_EQ(engine().statusPanel(3), QStringLiteral("Starting new blank program..."));
}

TEST_F(ProgramCommandsTest, FileDialogsStartInTheDataFolder)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    commands().chooseSaveFile = [&] { return elsewhere + QStringLiteral("/mine.prg"); };
    commands().mnsaveClick();
    ASSERT_EQ(window->windowTitle(), QStringLiteral("Corvane Automation - mine.prg"));
    // Saving into another folder changes the title but not the folder the file dialogs open in;
    // that stays the session's data folder, which holds settings.ini.
    EXPECT_EQ(QDir(commands().dialogFolder()), QDir(runtime->program().session().dataFolder()));
    EXPECT_NE(QDir(commands().dialogFolder()), QDir(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(QDir(commands().dialogFolder()).filePath(QStringLiteral("settings.ini"))));
}

TEST_F(ProgramCommandsTest, PreviewHidesDeleteButtons)
{
    ConditionManagerDialog dialog(runtime->program(), ConditionManagerDialog::Mode::Preview);
    EXPECT_TRUE(dialog.deleteButton()->isHidden());
    EXPECT_TRUE(dialog.deleteAllButton()->isHidden());
}

// Runs without the fixture: two runtimes in turn on one folder, with default mode, check that the
// saved program's path is the one opened next.
TEST(ProgramRemembered, ReopenedAtNextStart)
{
    QTemporaryDir dir;
    RuntimeOptions options;
    options.hardware = HardwareChoice::Simulated;
    options.root = dir.path();
    const QString copy = dir.filePath(QStringLiteral("mine.prg"));
    {
        // The first runtime lives in its own block, so it is gone before the second opens the same
        // root; the path can only carry over through files there.
        Runtime first(options);
        ASSERT_TRUE(first.program().saveAs(copy).done());
    }
    Runtime second(options);
    EXPECT_EQ(second.program().session().path(), copy);
}

} // namespace

namespace {

TEST_F(ProgramCommandsTest, RenamingARelayRenamesItsConditionText)
{
    // Row 2 column 40 holds the condition's text, which names relay 2 with its name in brackets.
    const QString before = engine().table().cell(2, 40);
    ASSERT_TRUE(before.contains(QStringLiteral("Relay2 (")));
    // Answers the rename prompt with ok set and a fixed name, ignoring current.
    commands().askRelayName = [](const QString& current, bool* ok) {
        *ok = true;
        return QStringLiteral("Garden pump");
    };
    EXPECT_EQ(engine().relay(2)->ftNaziv(), QStringLiteral("Boiler pump"));
    commands().relayPropertiesClick(2);
    EXPECT_EQ(engine().relay(2)->ftNaziv(), QStringLiteral("Garden pump"));
    // The text is rebuilt with the new name for relay 2, while Relay1 keeps its own name.
    EXPECT_EQ(engine().table().cell(2, 40),
              QStringLiteral("Turn ON Relay2 (Garden pump) if is turned ON Relay1 (Boiler) "));
    // The session's stored description must follow the rename as well, not only the visible cell.
    EXPECT_EQ(runtime->program().session().details(2).description, engine().table().cell(2, 40));
    // A second Start keeps the new name.
    engine().acStopExecute();
    engine().acStartExecute();
    EXPECT_EQ(engine().relay(2)->ftNaziv(), QStringLiteral("Garden pump"));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(engine().includeConditions());
}

} // namespace
