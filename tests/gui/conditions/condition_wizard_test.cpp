// The wizard window driven as a user clicks through it, to Finish.
#include "gui/conditions/condition_wizard.h"
#include "authoring_test_rig.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace ha;
using namespace ha::testing;

namespace {

class ConditionWizardTest : public AuthoringRig {
protected:
    ConditionWizard* wizard = nullptr;
    QList<std::pair<MessageKind, QString>> shown;

    void openWizard(int relay)
    {
        wizard = commands().wizard();
        wizard->confirm = [this](const QString& q) {
            questions << q;
            return true;
        };
        wizard->message = [this](MessageKind k, const QString& t) { shown.append({k, t}); };
        WizardInputs in = commands().wizardInputs();
        in.preselect = relayListText(*engine().relay(relay));
        wizard->start(in);
        wizard->show();
        ASSERT_EQ(wizard->flow().relayNumber(), relay) << "the context menu's relay is preselected";
    }

    QString description() { return child<QPlainTextEdit>(wizard, "description")->toPlainText(); }

    void tick() { QTest::qWait(250); } // the 200 ms description timer
};

TEST_F(ConditionWizardTest, NormalThermostatFromTheWindowRunsAtTheNextTick)
{
    startAndWaitForSensors();
    ASSERT_TRUE(engine().table().cell(7, 1).isEmpty());
    openWizard(7);
    click(wizard, "rgFunction1"); // Thermostat
    click(wizard, "next");
    click(wizard, "rgTypeOfRelay0"); // OFF - open relay contacts
    click(wizard, "next");
    ASSERT_EQ(wizard->flow().page(), WizardPage::ThermostatType);
    click(wizard, "rgTermostatTip0"); // Normal
    click(wizard, "next");
    ASSERT_EQ(wizard->flow().page(), WizardPage::NormalThermostat);

    // Limits far above the living room, so the relay must be switched ON.
    for (int i = 0; i < 100; ++i)
        QTest::mouseClick(child<QAbstractButton>(wizard, "lbhighUp"), Qt::LeftButton);
    for (int i = 0; i < 60; ++i)
        QTest::mouseClick(child<QAbstractButton>(wizard, "lblowUp"), Qt::LeftButton);
    auto* sensors = child<QListWidget>(wizard, "lbsensors1");
    int living = -1;
    for (int i = 0; i < sensors->count(); ++i)
        if (sensors->item(i)->text().contains("A6A2B3C4D5E6F728"))
            living = i;
    ASSERT_GE(living, 0);
    sensors->setCurrentRow(living);
    tick();
    EXPECT_TRUE(description().startsWith("Turn OFF Relay7 (Relay7) if ")) << description().toStdString();
    click(wizard, "btNormalMove");
    click(wizard, "btNormalFinish");
    EXPECT_EQ(questions.last(), "Finish create condition?");
    ASSERT_EQ(wizard->flow().page(), WizardPage::Finish);
    auto* name = child<QLineEdit>(wizard, "leswitch");
    EXPECT_EQ(name->text(), "Relay7 (Relay7)");
    name->setText("Warm room");
    click(wizard, "finish");

    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), std::make_pair(MessageKind::Information, QString("Creating condition is successfully completed!")));
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(engine().includeConditions());
    EXPECT_TRUE(commands().condRele().isEmpty());
    // The file holds the whole row, the table has it, the relay shows it.
    EXPECT_EQ(fileCell(7, 1), "7");
    EXPECT_EQ(fileCell(7, 14), "30.0");
    EXPECT_EQ(fileCell(7, 15), "25.0");
    EXPECT_EQ(fileCell(7, 39), "Warm room");
    EXPECT_EQ(fileCell(7, 150), "");
    EXPECT_EQ(fileCell(7, 40), engine().table().cell(7, 40));
    EXPECT_FALSE(fileCell(7, 40).contains('\n'));
    EXPECT_EQ(engine().table().cell(7, 13), "IDA6A2B3C4D5E6F728");
    EXPECT_EQ(engine().relay(7)->TipRelea(), TtipRelea::rtThermostat);
    EXPECT_EQ(engine().relay(7)->TajmerTekst(), "Thermostat");
    EXPECT_TRUE(waitFor([this] { return engine().relay(7)->Status(); }, 3000)) << "below the low limit: ON";
    EXPECT_EQ(session().sections().count(QStringLiteral("7")), 1);
}

TEST_F(ConditionWizardTest, FailedWriteLeavesFileTableAndAutomationAsTheyWere)
{
    // The program lives in a folder that disappears before Finish: even root cannot write there.
    const QString folder = dir.filePath("programs");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(session().path(), folder + "/home.prg"));
    ASSERT_TRUE(runtime->program().loadProgram(folder + "/home.prg").done());
    engine().acStartExecute();
    const QByteArray before = readBytes(session().path());
    openWizard(8);
    click(wizard, "rgFunction2"); // Timer
    click(wizard, "next");
    EXPECT_FALSE(child<QAbstractButton>(wizard, "rgTypeOfRelay0")->isEnabled());
    click(wizard, "next");
    click(wizard, "rgTimerTip3"); // Single pulse
    click(wizard, "next");
    child<QSpinBox>(wizard, "sesinglepulse")->setValue(300);
    click(wizard, "btSingleFinish");
    ASSERT_EQ(wizard->flow().page(), WizardPage::Finish);

    ASSERT_TRUE(QDir().rename(folder, folder + "-moved"));
    click(wizard, "finish");
    ASSERT_TRUE(QDir().rename(folder + "-moved", folder));

    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().first, MessageKind::ErrorCancel);
    EXPECT_TRUE(shown.last().second.endsWith("\r\nData were not saved..")) << shown.last().second.toStdString();
    EXPECT_EQ(readBytes(session().path()), before);
    EXPECT_TRUE(engine().table().cell(8, 1).isEmpty());
    EXPECT_FALSE(session().file().sectionExists("8"));
    EXPECT_EQ(engine().relay(8)->TipRelea(), TtipRelea::rtSwitch);
    EXPECT_TRUE(engine().includeConditions()) << "the automation must not stay paused";
    EXPECT_TRUE(wizard->isVisible()) << "the user can try again or cancel";
}

TEST_F(ConditionWizardTest, AfterStopRelaysWithConditionsAreStillNotOffered)
{
    engine().acStartExecute();
    engine().acStopExecute();
    ASSERT_EQ(engine().relayCount(), 0);
    wizard = commands().wizard();
    wizard->message = [this](MessageKind k, const QString& t) { shown.append({k, t}); };
    wizard->start(commands().wizardInputs());
    auto* relays = child<QComboBox>(wizard, "cbOnoff");
    QStringList offered;
    for (int i = 0; i < relays->count(); ++i)
        offered << relays->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Relay1 (Boiler)", "Relay6 (Relay6)", "Relay7 (Relay7)", "Relay8 (Relay8)"}));
    wizard->reject();
}

TEST_F(ConditionWizardTest, FlowButtonsFollowThePages)
{
    engine().acStartExecute();
    openWizard(6);
    auto* back = child<QWidget>(wizard, "back");
    auto* next = child<QWidget>(wizard, "next");
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(next->isEnabled());
    click(wizard, "rgFunction0"); // Switch
    EXPECT_TRUE(next->isEnabled());
    click(wizard, "next");
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(next->isEnabled()) << "a switch needs its type";
    click(wizard, "rgTypeOfRelay1");
    click(wizard, "next");
    ASSERT_EQ(wizard->flow().page(), WizardPage::SwitchConditions);
    EXPECT_FALSE(next->isVisible());
    auto* available = child<QListWidget>(wizard, "lbswitchuslovi1");
    available->setCurrentRow(0);
    EXPECT_FALSE(child<QWidget>(wizard, "btSwitchMove")->isEnabled());
    click(wizard, "rgiskljuklj1");
    click(wizard, "btSwitchMove");
    EXPECT_FALSE(available->isEnabled());
    EXPECT_EQ(child<QListWidget>(wizard, "lbswitchuslovi2")->count(), 1);
    click(wizard, "back");
    EXPECT_EQ(questions.last(), "Created condition will be deleted. Continue?");
    EXPECT_EQ(wizard->flow().page(), WizardPage::Switch);
    wizard->reject();
    EXPECT_EQ(wizard->flow().relayList().size(), 0) << "closing empties the relay list";
}

} // namespace
