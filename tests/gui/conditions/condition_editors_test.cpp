// The thermostat and timer editor windows driven to Save or Apply, and the
// relay context menu that opens them.
#include "gui/conditions/thermostat_editor_dialogs.h"
#include "gui/conditions/timer_editor_dialogs.h"
#include "authoring_test_rig.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>

using namespace ha;
using namespace ha::testing;

namespace {

class ConditionEditorsTest : public AuthoringRig {
protected:
    template <typename Dialog>
    Dialog* open(ConditionEditor kind, int relay)
    {
        if (!commands().prepareEditor(kind, relay))
            return nullptr;
        auto* dialog = static_cast<Dialog*>(commands().editor(kind));
        dialog->show();
        return dialog;
    }

    QAction* menuItem(QMenu* menu, const QString& name)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == name)
                return a;
        ADD_FAILURE() << "no item " << name.toStdString();
        return nullptr;
    }
};

TEST_F(ConditionEditorsTest, ThermostatEditorsWaitForTheSensors)
{
    EXPECT_FALSE(commands().prepareEditor(ConditionEditor::Thermostat, 3)) << "no acquisition thread";
    EXPECT_TRUE(messages.isEmpty()) << "without the thread the command does nothing";
    engine().acStartExecute();
    runtime->sensors().resetRounds(); // as if the first pass were still running
    EXPECT_FALSE(commands().prepareEditor(ConditionEditor::Differential, 4));
    EXPECT_EQ(messages.value(0), "Please wait until the sensors detect completely!");
    EXPECT_FALSE(commands().prepareEditor(ConditionEditor::Average, 5));
    EXPECT_EQ(messages.value(1), "Please wait until sensors detect completelly!");
    EXPECT_EQ(commands().editor(ConditionEditor::Average)->isVisible(), false);
}

TEST_F(ConditionEditorsTest, NormalThermostatSaveWritesFileAndRunningRow)
{
    startAndWaitForSensors();
    auto* dialog = open<NormalThermostatDialog>(ConditionEditor::Thermostat, 3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit temperature: Heater");
    EXPECT_EQ(commands().editedRow(), 3);
    EXPECT_EQ(child<QLabel>(dialog, "lbSensor1")->text(), "Living room");
    EXPECT_TRUE(child<QLabel>(dialog, "lbCurrent1")->text().startsWith("Current: "));
    EXPECT_FALSE(child<QWidget>(dialog, "lbH2Up")->isEnabled()) << "line 2 holds no sensor";
    // Raise both limits far above the room: the heater must come on.
    for (int i = 0; i < 150; ++i)
        QTest::mouseClick(child<QAbstractButton>(dialog, "lbH1Up"), Qt::LeftButton);
    for (int i = 0; i < 140; ++i)
        QTest::mouseClick(child<QAbstractButton>(dialog, "lbL1Up"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(dialog, "lbH1")->text(), "37.0");
    EXPECT_EQ(child<QLabel>(dialog, "lbL1")->text(), "35.0");
    click(dialog, "btSave");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(fileCell(3, 14), "37.0");
    EXPECT_EQ(fileCell(3, 15), "35.0");
    EXPECT_EQ(engine().table().cell(3, 15), "35.0");
    EXPECT_TRUE(fileCell(3, 40).startsWith("Turn OFF Relay3 (Heater) if Living room is > 37.0")) << fileCell(3, 40).toStdString();
    EXPECT_TRUE(waitFor([this] { return engine().relay(3)->Status(); }, 3000));
}

TEST_F(ConditionEditorsTest, AverageSaveKeepsOnlyReadableSensors)
{
    startAndWaitForSensors();
    auto* dialog = open<AverageThermostatDialog>(ConditionEditor::Average, 5);
    ASSERT_NE(dialog, nullptr);
    QTreeWidget* list = dialog->list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(3), "YES");
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dialog->model().checkedCount(), 3);
    click(dialog, "btSave");
    EXPECT_EQ(fileCell(5, 143).split(';').size(), 3);
    EXPECT_EQ(engine().table().cell(5, 143), fileCell(5, 143));
}

TEST_F(ConditionEditorsTest, PulseSaveSetsTheRelaysStep)
{
    engine().acStartExecute();
    auto* dialog = open<PulseTimerDialog>(ConditionEditor::Pulse, 9);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(child<QSpinBox>(dialog, "seOn2")->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "lbInterval2")->text(), "n/a");
    child<QSpinBox>(dialog, "seOn1")->setValue(30);
    child<QComboBox>(dialog, "cbrefreshtime")->setCurrentText("100");
    child<QAbstractButton>(dialog, "cbEnable")->click();
    click(dialog, "btSave");
    EXPECT_EQ(fileCell(9, 41), "30");
    EXPECT_EQ(fileCell(9, 12), "1");
    EXPECT_EQ(fileCell(9, 52), "0");
    EXPECT_EQ(engine().relay(9)->Interval, 1);
    dialog = open<PulseTimerDialog>(ConditionEditor::Pulse, 9);
    EXPECT_TRUE(dialog->windowTitle().endsWith("- DISABLED"));
    dialog->reject();
}

TEST_F(ConditionEditorsTest, WeeklySaveDoesNotSwitchOnADayWithoutTimes)
{
    engine().acStartExecute();
    auto* dialog = open<WeeklyTimerDialog>(ConditionEditor::Weekly, 10);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field(0, TimeField::FirstOn)->text(), "06:00:00");
    click(dialog, "btClear2"); // Wednesday keeps its box but loses its times
    QLineEdit* on = dialog->field(1, TimeField::FirstOn);
    on->setFocus();
    on->selectAll();
    QTest::keyClicks(on, "0915");
    EXPECT_EQ(on->text(), "09:15:00");
    click(dialog, "btSave");
    EXPECT_EQ(fileCell(10, 68), "1");
    EXPECT_EQ(fileCell(10, 69), "09:15:00");
    EXPECT_EQ(fileCell(10, 75), "0") << "a checked day without times would raise an error on every tick";
    EXPECT_EQ(fileCell(10, 40).left(25), "Weekly timer is set for: ");
}

TEST_F(ConditionEditorsTest, DelayApplyRestartsTheDelayOfItsOwnRowOnly)
{
    engine().acStartExecute();
    engine().acStopExecute(); // no running boards: rows are still found by cell 1
    const QByteArray before = readBytes(session().path());
    EXPECT_FALSE(commands().prepareEditor(ConditionEditor::Delay, 7)) << "relay 7 has no condition: no editor";
    EXPECT_EQ(readBytes(session().path()), before);

    auto* dialog = open<DelayTimerDialog>(ConditionEditor::Delay, 11);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Edit Delay Timer: Gate");
    child<QSpinBox>(dialog, "sedelay")->setValue(45);
    click(dialog, "btApply");
    EXPECT_TRUE(dialog->isVisible()) << "Apply keeps the window open";
    EXPECT_EQ(fileCell(11, 30), "45");
    EXPECT_EQ(engine().timer(11).DelayTimer.Remaining, 45);
    EXPECT_EQ(engine().timer(11).DelayTimer.Running, 1);
    EXPECT_EQ(fileCell(11, 40), "Turn OFF Relay11 (Gate) after 00:45 min/sec, , Reset timer with Relay12");
    for (int relay : {2, 3, 4, 5, 9, 10, 12})
        EXPECT_NE(fileCell(relay, 30), "45") << relay;
    click(dialog, "btClose");
}

TEST_F(ConditionEditorsTest, SinglePulseApplySetsTheTimerText)
{
    engine().acStartExecute();
    auto* dialog = open<SinglePulseDialog>(ConditionEditor::SinglePulse, 12);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Single pulse properties: Relay12 (Doorbell)");
    child<QSpinBox>(dialog, "sesinglepulse")->setValue(750);
    click(dialog, "btApply");
    EXPECT_EQ(fileCell(12, 31), "750");
    EXPECT_EQ(engine().relay(12)->TajmerTekst(), "750msec.");
    click(dialog, "btClose");
}

TEST_F(ConditionEditorsTest, FailedSaveLeavesTableAndFileAlike)
{
    const QString folder = dir.filePath("programs");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(session().path(), folder + "/home.prg"));
    ASSERT_TRUE(runtime->program().loadProgram(folder + "/home.prg").done());
    engine().acStartExecute();
    auto* dialog = open<SinglePulseDialog>(ConditionEditor::SinglePulse, 12);
    ASSERT_NE(dialog, nullptr);
    child<QSpinBox>(dialog, "sesinglepulse")->setValue(900);
    ASSERT_TRUE(QDir().rename(folder, folder + "-moved"));
    click(dialog, "btApply");
    ASSERT_TRUE(QDir().rename(folder + "-moved", folder));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("Data were not saved.."));
    EXPECT_EQ(engine().table().cell(12, 31), "500");
    EXPECT_EQ(fileCell(12, 31), "500");
    EXPECT_NE(engine().relay(12)->TajmerTekst(), "900msec.");
    click(dialog, "btClose");
}

TEST_F(ConditionEditorsTest, ContextMenuShowsTheRelaysCommands)
{
    engine().acStartExecute();
    ASSERT_TRUE(waitFor([this] { return engine().ThreadStart() > 0; }));
    std::unique_ptr<QMenu> menu(commands().buildRelayMenu(7, window.get()));
    EXPECT_EQ(menuItem(menu.get(), "ON-OFF")->text(), "ON Relay7");
    EXPECT_TRUE(menuItem(menu.get(), "ON-OFF")->isEnabled());
    EXPECT_TRUE(menuItem(menu.get(), "Create condition")->isEnabled());
    EXPECT_EQ(menu->defaultAction(), menuItem(menu.get(), "Create condition"));
    EXPECT_FALSE(menuItem(menu.get(), "Delete condition")->isEnabled());
    for (const char* edit : {"Edit Thermostat", "Edit Pulse Timer", "Edit Weekly Timer", "Edit Delay Timer",
                             "Edit Single pulse time", "Edit AVERAGE Thermostat", "Edit Differential Thermostat"})
        EXPECT_FALSE(menuItem(menu.get(), edit)->isVisible()) << edit;
    EXPECT_EQ(commands().condRele(), "Relay7 (Relay7)");

    menu.reset(commands().buildRelayMenu(12, window.get()));
    EXPECT_TRUE(menuItem(menu.get(), "ON-OFF")->isEnabled()) << "a single pulse is switched by hand";
    EXPECT_TRUE(menuItem(menu.get(), "Edit Single pulse time")->isVisible());
    EXPECT_FALSE(menuItem(menu.get(), "Create condition")->isEnabled());

    menu.reset(commands().buildRelayMenu(11, window.get()));
    EXPECT_FALSE(menuItem(menu.get(), "ON-OFF")->isEnabled());
    EXPECT_TRUE(menuItem(menu.get(), "Edit Delay Timer")->isVisible());
    EXPECT_TRUE(menuItem(menu.get(), "Reset Delay Timer")->isVisible());

    engine().toggleRelay(7);
    ASSERT_TRUE(waitFor([this] { return engine().relay(7)->Status(); }));
    menu.reset(commands().buildRelayMenu(7, window.get()));
    EXPECT_EQ(menuItem(menu.get(), "ON-OFF")->text(), "OFF Relay7");
}

} // namespace
