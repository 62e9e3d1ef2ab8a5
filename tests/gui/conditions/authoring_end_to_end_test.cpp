// From an empty program to running relays, through the wizard window only.
#include "gui/conditions/condition_wizard.h"
#include "gui/conditions/program_commands.h"
#include "authoring_test_rig.h"

#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>

using namespace ha;
using namespace ha::testing;

namespace {

class AuthoringEndToEnd : public AuthoringRig {
protected:
    ConditionWizard* wizard = nullptr;

    void openWizardFor(int relay)
    {
        wizard = commands().wizard();
        wizard->confirm = [](const QString&) { return true; };
        wizard->message = [this](MessageKind, const QString& t) { messages << t; };
        WizardInputs in = commands().wizardInputs();
        in.preselect = relayListText(*engine().relay(relay));
        wizard->start(in);
        wizard->show();
        ASSERT_EQ(wizard->flow().relayNumber(), relay);
    }

    static void type(QLineEdit* edit, const QString& time)
    {
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString(time).remove(':'));
    }
};

TEST_F(AuthoringEndToEnd, EmptyProgramToWeeklyTimerAndThermostatSwitchingRelays)
{
    ProgramCommands& program = *window->programCommands();
    program.confirm = [](const QString&) { return true; };
    program.New1Click();
    ASSERT_TRUE(session().sections().isEmpty());
    engine().acStartExecute();
    ASSERT_TRUE(engine().isRunning());

    // Relay 7: a weekly timer that is on now, today.
    openWizardFor(7);
    click(wizard, "rgFunction2");
    click(wizard, "next");
    click(wizard, "next");
    click(wizard, "rgTimerTip1");
    click(wizard, "next");
    const QDateTime now = QDateTime::currentDateTime();
    const int today = now.date().dayOfWeek() - 1; // Monday first
    click(wizard, QStringLiteral("cbDay%1").arg(today));
    const QTime from = now.time().addSecs(-3600) > now.time() ? QTime(0, 0) : now.time().addSecs(-3600);
    const QTime to = now.time().addSecs(3600) < now.time() ? QTime(23, 59, 59) : now.time().addSecs(3600);
    type(child<QLineEdit>(wizard, QStringLiteral("time%1_0").arg(today)), from.toString("HH:mm:ss"));
    type(child<QLineEdit>(wizard, QStringLiteral("time%1_1").arg(today)), to.toString("HH:mm:ss"));
    click(wizard, "btWeeklyFinish");
    click(wizard, "finish");
    ASSERT_EQ(messages.last(), "Creating condition is successfully completed!");
    EXPECT_EQ(fileCell(7, 53), "1");

    // Relay 8: a normal thermostat that keeps the relay on below 25.0 in the living room.
    ASSERT_TRUE(waitFor([this] { return runtime->sensors().completedRounds() > 0; }, 20000));
    openWizardFor(8);
    click(wizard, "rgFunction1");
    click(wizard, "next");
    click(wizard, "rgTypeOfRelay0");
    click(wizard, "next");
    click(wizard, "rgTermostatTip0");
    click(wizard, "next");
    for (int i = 0; i < 100; ++i)
        QTest::mouseClick(child<QAbstractButton>(wizard, "lbhighUp"), Qt::LeftButton);
    for (int i = 0; i < 60; ++i)
        QTest::mouseClick(child<QAbstractButton>(wizard, "lblowUp"), Qt::LeftButton);
    auto* sensors = child<QListWidget>(wizard, "lbsensors1");
    for (int i = 0; i < sensors->count(); ++i)
        if (sensors->item(i)->text().contains("A6A2B3C4D5E6F728"))
            sensors->setCurrentRow(i);
    ASSERT_GE(sensors->currentRow(), 0);
    click(wizard, "btNormalMove");
    click(wizard, "btNormalFinish");
    click(wizard, "finish");
    ASSERT_EQ(messages.last(), "Creating condition is successfully completed!");

    // The file holds exactly the two conditions; the relays follow them.
    EXPECT_EQ(session().sections(), (QStringList{"7", "8"}));
    EXPECT_EQ(engine().relay(7)->TipRelea(), TtipRelea::rtTimer);
    EXPECT_EQ(engine().relay(8)->TipRelea(), TtipRelea::rtThermostat);
    EXPECT_TRUE(waitFor([this] { return engine().relay(7)->Status() && engine().relay(8)->Status(); }, 3000))
        << "weekly window open now, living room below the low limit";
    EXPECT_FALSE(engine().relay(6)->Status());

    // Stop and Start again: both come back from the file alone.
    engine().acStopExecute();
    engine().acStartExecute();
    EXPECT_TRUE(waitFor([this] { return engine().relay(7)->Status(); }, 3000));
    EXPECT_TRUE(engine().ErrorList().filter("relay conditions").isEmpty()) << engine().ErrorList().join('\n').toStdString();
}

} // namespace
