/*
 * Exercises the FTDI manager window and its define dialog over a simulated D2XX layer with two
 * attached boards. SetUp writes a devices.ini that defines one attached board and one board that
 * is absent. Each test shows the manager and runs the engine's board detection, then inspects the
 * rows, the buttons and the registry file. Confirm questions go into the questions list and dialog
 * messages into the messages vector, with answer deciding each confirm, so the tests can assert on
 * exact texts and their order.
 */
#include "boards/board_session.h"
#include "engine/automation_engine.h"
#include "engine/clock.h"
#include "gui/devices/define_device_dialog.h"
#include "gui/devices/ftdi_manager_window.h"
#include "platform/d2xx_sim.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

using ha::testing::readBytes;

namespace {

// One message raised by the define dialog, kept with its kind so a test can check that an error is
// reported as an error.
struct Message {
    DefineDeviceDialog::MessageKind kind;
    QString text;
};

class FtdiManagerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("devices.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A9000001 (relays 1-8) is among the simulated boards and A9000009 (relays 9-16) is not.
        // FTX00042 is attached but has no section here, so the list gets one row of each state.
        f.write("[A9000001]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=1\r\nLastRelay=8\r\nContactMode=0\r\n"
                "[A9000009]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=9\r\nLastRelay=16\r\nContactMode=0\r\n");
        f.close();
        engine.setStartTickSource(false);
        // The registry path is set before the window is built from the engine.
        engine.setDeviceRegistryPath(dir.filePath("devices.ini"));
        window = std::make_unique<FtdiManagerWindow>(engine);
        // Every question is recorded, and the answer field lets one test refuse an action and then
        // accept it.
        window->setConfirm([this](const QString& q) {
            questions << q;
            return answer;
        });
        window->setMessageSink([this](DefineDeviceDialog::MessageKind k, const QString& t) { messages.push_back({k, t}); });
    }

    // Reads one cell of the list's top-level rows; the row order is the one checked in the first
    // test.
    QString cell(int row, int column) const { return window->list()->topLevelItem(row)->text(column); }
    void select(int row) { window->list()->setCurrentItem(window->list()->topLevelItem(row)); }

    QTemporaryDir dir;
    // Members are built in declaration order, so sim, driver, session and clock exist before the
    // engine that takes them. The window, declared after the engine, is destroyed before it.
    d2xx::SimulatedD2xx sim{std::vector<d2xx::SimulatedBoardSpec>{{"A9000001", "FT245R USB FIFO"},
                                                                  {"FTX00042", "FT232R USB UART"}}};
    RelayOutputDriver driver{sim};
    BoardSession session{driver};
    ManualClock clock;
    AutomationEngine engine{driver, session, clock};
    std::unique_ptr<FtdiManagerWindow> window;
    QStringList questions;
    bool answer = true;
    std::vector<Message> messages;
};

} // namespace

TEST_F(FtdiManagerWindowTest, RowsForAttachedDefinedUndefinedAndMissingDevices)
{
    window->showManager();
    ASSERT_TRUE(engine.DetektujPloce());
    QTreeWidget* list = window->list();
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(3), "I/O contact numbers ");
    // Three rows: the attached defined board, the attached undefined one, then the defined board
    // that is missing, which the heading names.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(cell(0, 0), "A9000001");
    EXPECT_EQ(cell(0, 1), "FT245R USB FIFO");
    EXPECT_EQ(cell(0, 2), "8 channel relay board");
    EXPECT_EQ(cell(0, 3), "1 - 8");
    EXPECT_EQ(cell(1, 0), "FTX00042");
    EXPECT_EQ(cell(1, 2), "[Undefined]");
    EXPECT_EQ(cell(1, 3), "[Undefined]");
    EXPECT_EQ(cell(2, 0), "A9000009");
    EXPECT_EQ(cell(2, 1), "NOT AVAILABLE!");
    EXPECT_EQ(cell(2, 3), "9 - 16");
    EXPECT_EQ(window->heading()->text(), "FTDI device with A9000009 ID is missing!");

    // Colours: lime for a defined device, yellow for an undefined one, white on red for a missing one.
    EXPECT_EQ(list->topLevelItem(0)->background(1).color(), QColor(0x00, 0xFF, 0x00));
    EXPECT_EQ(list->topLevelItem(1)->background(2).color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(list->topLevelItem(2)->background(1).color(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(list->topLevelItem(2)->foreground(1).color(), QColor(Qt::white));
    EXPECT_TRUE(list->topLevelItem(2)->font(1).bold());
    EXPECT_EQ(list->topLevelItem(0)->background(3).color(), QColor(0xF0, 0xF0, 0xF0));

    // An undefined row enables Define but not Delete; a missing defined row does the reverse.
    select(1);
    EXPECT_TRUE(window->defineButton()->isEnabled());
    EXPECT_FALSE(window->deleteButton()->isEnabled());
    select(2);
    EXPECT_FALSE(window->defineButton()->isEnabled());
    EXPECT_TRUE(window->deleteButton()->isEnabled());
}

TEST_F(FtdiManagerWindowTest, DefineDialogSavesAnOtherInterface)
{
    window->showManager();
    ASSERT_TRUE(engine.DetektujPloce());
    select(1);
    window->defineClicked();
    DefineDeviceDialog* dialog = window->defineDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Define FTDI device properties");
    // Save is disabled as the dialog opens.
    EXPECT_FALSE(dialog->saveButton()->isEnabled());

    dialog->boardTypeBox()->setCurrentIndex(2); // "Switch board(Inputs)"
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Not implemented yet");
    // The unsupported type is refused with a single message, and the box falls back to index 0.
    EXPECT_EQ(dialog->boardTypeBox()->currentIndex(), 0);

    dialog->boardTypeBox()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->inputOutputBox()->isEnabled());
    dialog->inputOutputBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog->outputContactsBox()->currentText(), "Even (2,4,6,8)");
    dialog->firstRelayBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog->lastRelayEdit()->text(), "8");
    // Save checks the chosen relay range against the other defined devices and refuses an overlap
    // with an error-kind message naming the owner.
    dialog->saveButton()->click();
    // 5..8 reaches into the range of A9000001.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "5 or 8 relay is already assigned to A9000001 interface!");
    EXPECT_EQ(messages[1].kind, DefineDeviceDialog::MessageKind::Error);

    dialog->boardTypeBox()->setCurrentIndex(3);
    EXPECT_TRUE(dialog->sensorInterfaceBox()->isVisibleTo(dialog));
    dialog->sensorInterfaceBox()->setChecked(true);
    EXPECT_EQ(dialog->customDescriptionEdit()->text(), "Sensor interface");
    dialog->saveButton()->click();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].text, "Device properties has been saved!");
    // The dialog goes away after a successful save without blocking, so the test waits up to 2
    // seconds for the window to drop it.
    EXPECT_TRUE(waitFor([&] { return window->defineDialog() == nullptr; }, 2000));
    EXPECT_EQ(cell(1, 2), "Sensor interface");
    // A sensor interface has no relay range, so its contacts column reads none.
    EXPECT_EQ(cell(1, 3), "none");
    EXPECT_TRUE(readBytes(dir.filePath("devices.ini")).contains("[FTX00042]"));
}

TEST_F(FtdiManagerWindowTest, DeleteAsksAndMarksTheRowUndefined)
{
    window->showManager();
    ASSERT_TRUE(engine.DetektujPloce());
    select(0);
    // Refusing first shows that the question alone changes nothing; accepting then marks the row
    // undefined and removes its section from devices.ini.
    answer = false;
    window->deleteButton()->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("Created conditions for assigned I/O board will NOT be deleted."));
    EXPECT_EQ(cell(0, 2), "8 channel relay board");

    answer = true;
    window->deleteButton()->click();
    EXPECT_EQ(cell(0, 2), "[Undefined]");
    EXPECT_FALSE(readBytes(dir.filePath("devices.ini")).contains("[A9000001]"));
}

TEST_F(FtdiManagerWindowTest, DetectDisablesButtonsAndEndsWithTheCount)
{
    window->showManager();
    window->detectButton()->click();
    EXPECT_TRUE(questions.isEmpty()) << "nothing runs, nothing to ask";
    EXPECT_FALSE(window->detectButton()->isEnabled());
    EXPECT_FALSE(window->closeButton()->isEnabled());
    EXPECT_TRUE(window->progress()->isVisibleTo(window.get()));
    // While detecting, Detect and Close are disabled, the progress bar shows and the heading
    // counts attempts out of 3.
    EXPECT_EQ(window->heading()->text(), "Detecting FTDI devices, attempt 1 of 3");
    // Detection runs without blocking the test; Detect coming back enabled marks its end, within
    // 15 seconds. The heading then counts the two simulated boards.
    ASSERT_TRUE(waitFor([&] { return window->detectButton()->isEnabled(); }, 15000));
    EXPECT_EQ(window->heading()->text(), "2 FTDI devices has been detected");
    EXPECT_FALSE(window->progress()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->closeButton()->isEnabled());
}

TEST_F(FtdiManagerWindowTest, CloseAndRestartStartsTheAutomation)
{
    window->showManager();
    EXPECT_TRUE(window->restartButton()->isEnabled());
    // Restart hides the manager and starts the automation; the engine is stopped at the end so it
    // does not keep running past the test.
    window->restartButton()->click();
    EXPECT_TRUE(engine.isRunning());
    EXPECT_FALSE(window->isVisible());
    engine.acStopExecute();
}
