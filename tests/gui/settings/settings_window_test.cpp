// The settings window on its own, offscreen: binding to the model, the
// restart notice, skins, the Save buttons and the mail test.
#include "gui/settings/password_dialog.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/skin_look.h"
#include "notify/mail_service.h"

#include "support/file_bytes.h"
#include "support/loopback_ports.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace ha;
using ha::testing::readBytes;
using ha::testing::waitFor;

namespace {

// Fixture members are initialised in declaration order, and that order is needed: the store uses
// the temporary directory's path, the model starts from what the store loads, and the window binds
// to both the model and the store.
class SettingsWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Both the settings file and the store's second argument point into the temporary directory,
    // so every test starts from a fresh profile and never touches a real one.
    SettingsStore store{dir.path() + QStringLiteral("/settings.ini"), dir.path()};
    // The model starts from whatever the store loads from the fresh directory; the defaults the
    // first test checks (mode Both, skin Office2007, port 8080) come from this load.
    SettingsModel model{store.load().settings};
    SettingsWindow window{model, store};
    // Texts the window would show as notices are collected here, so tests can assert on them
    // offscreen without a message box blocking the run.
    QStringList informed;
    QStringList failed;

    void SetUp() override
    {
        // Replacing both hooks before any test step makes every notice and error land in the lists
        // instead of in a modal box.
        window.inform = [this](const QString& t) { informed << t; };
        window.fail = [this](const QString& t) { failed << t; };
    }
    // Looks up a control by its object name; the expectation records a failure that names the
    // missing control, so a renamed widget shows up clearly in the output.
    template <typename W>
    W* control(const char* name)
    {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Reads the raw bytes so tests can check the exact "key=value" lines with their CRLF endings.
    QByteArray iniText() const { return readBytes(dir.path() + QStringLiteral("/settings.ini")); }
};

// Edits to the controls reach the model at once, with no Save click, which is why the model is
// read right after each change.
TEST_F(SettingsWindowTest, ControlsShowTheModelAndChangeIt)
{
    EXPECT_EQ(control<QComboBox>("cbMode")->currentText(), QStringLiteral("Both"));
    EXPECT_EQ(control<QListWidget>("lbSkins")->currentItem()->text(), QStringLiteral("Office2007"));
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), QStringLiteral("8080"));
    EXPECT_TRUE(control<QCheckBox>("cbAuthentication")->isChecked());
    EXPECT_EQ(control<QComboBox>("cbClickMode")->currentText(), QStringLiteral("ON-OFF relays(on click)"));
    control<QComboBox>("cbMode")->setCurrentIndex(0);
    control<QLineEdit>("edSmtp")->setText(QStringLiteral("smtp.example.org"));
    control<QSpinBox>("seChangesDec2")->setValue(5);
    EXPECT_EQ(model.current().mode, AppMode::SensorsOnly);
    EXPECT_EQ(model.current().mail.smtp, QStringLiteral("smtp.example.org"));
    // The spin box value 5 comes back through the model's changeThreshold() as 0.15.
    EXPECT_DOUBLE_EQ(model.current().changeThreshold(), 0.15);
}

TEST_F(SettingsWindowTest, RestartNoticeOnceAfterAChangeWhileVisible)
{
    // Changes while the window is hidden (made by the program) mark nothing.
    control<QComboBox>("cbUnit")->setCurrentIndex(1);
    window.Button1Click();
    EXPECT_TRUE(informed.isEmpty());

    // One row per control: a trace label, the edit to make, and whether that edit should raise the
    // restart notice when the window closes.
    struct Change {
        const char* what;
        std::function<void()> make;
        bool marks;
    };
    const std::vector<Change> changes = {
        {"unit", [&] { control<QComboBox>("cbUnit")->setCurrentIndex(0); }, true},
        {"mode", [&] { control<QComboBox>("cbMode")->setCurrentIndex(1); }, true},
        {"decimals", [&] { control<QComboBox>("cbDecimals")->setCurrentIndex(2); }, true},
        {"click", [&] { control<QComboBox>("cbClickMode")->setCurrentIndex(1); }, true},
        {"default skin", [&] { control<QCheckBox>("cbDefaultSkin")->toggle(); }, true},
        {"auto", [&] { control<QCheckBox>("cbAuto")->toggle(); }, true},
        {"minimize", [&] { control<QCheckBox>("cbMinimize")->toggle(); }, true},
        {"undefined status", [&] { control<QCheckBox>("cbSensorStatus")->toggle(); }, true},
        {"thermostat type", [&] { control<QCheckBox>("cbThermType")->toggle(); }, true},
        {"skin", [&] { control<QListWidget>("lbSkins")->setCurrentRow(7); }, false},
        {"web port", [&] { control<QLineEdit>("edPort")->setText(QStringLiteral("8181")); }, false},
    };
    // Each round shows the window, edits one control and closes it with Button1Click; a marking
    // edit gives exactly one notice, and a second show and close with no edit must give none,
    // which proves the mark was reset. Skin and web port edits never mark.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        informed.clear();
        window.show();
        c.make();
        window.Button1Click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(informed, c.marks ? QStringList{restartNotice()} : QStringList{});
        informed.clear();
        window.show();
        window.Button1Click(); // the mark was cleared
        EXPECT_TRUE(informed.isEmpty());
    }
    // The reading interval marks even while the window is hidden.
    control<QSpinBox>("seInterval")->setValue(12);
    window.Button1Click();
    EXPECT_EQ(informed, QStringList{restartNotice()});
    EXPECT_EQ(model.current().intervalSec, 12);
}

// The lambda stands in for the shell's handling of skinChanged, so selecting a row applies its
// palette at once and stores the index in the model.
TEST_F(SettingsWindowTest, SkinsSwitchAtOnceAndTheDefaultSkinIsThePlainLook)
{
    const QPalette plain = QApplication::palette();
    QObject::connect(&window, &SettingsWindow::skinChanged, [](int index) { applySkinLook(index, false); });
    for (int index : {7, 12, 0}) {
        control<QListWidget>("lbSkins")->setCurrentRow(index);
        EXPECT_EQ(currentSkinLook(), index);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), skinPalette(index).color(QPalette::Window));
        EXPECT_EQ(model.current().skin, index);
    }
    // With the second argument true, the stored skin index is ignored: currentSkinLook() reports
    // -1 and the window colour matches the palette saved before any skin was applied.
    applySkinLook(model.current().skin, true);
    EXPECT_EQ(currentSkinLook(), -1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), plain.color(QPalette::Window));
    // Every skin has its own look, and its texts stand out from their background.
    for (int i = 0; i < 14; ++i) {
        const QPalette p = skinPalette(i);
        EXPECT_GT(std::abs(p.color(QPalette::Window).lightness() - p.color(QPalette::WindowText).lightness()), 100) << i;
        EXPECT_GT(std::abs(p.color(QPalette::Base).lightness() - p.color(QPalette::Text).lightness()), 100) << i;
        for (int j = 0; j < i; ++j) {
            const QPalette q = skinPalette(j);
            EXPECT_FALSE(q.color(QPalette::Window) == p.color(QPalette::Window)
                         && q.color(QPalette::Button) == p.color(QPalette::Button)
                         && q.color(QPalette::Highlight) == p.color(QPalette::Highlight))
                << i << " " << j;
        }
    }
}

TEST_F(SettingsWindowTest, MailSaveWritesTheKeysAndTestNeedsRecipientsAndANumericPort)
{
    control<QLineEdit>("edSmtp")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>("edMailPort")->setText(QStringLiteral("587"));
    control<QPlainTextEdit>("edSendTo")->setPlainText(QStringLiteral("a@example.org\nb@example.org"));
    control<QLineEdit>("edMailPassword")->setText(QStringLiteral("pw-secret"));
    control<QCheckBox>("cbActivate")->setChecked(true);
    // Save writes the page to settings.ini at once; the checks below read the file itself, not the
    // model.
    window.btnSavemaildataClick();
    const QByteArray text = iniText();
    EXPECT_TRUE(text.contains("SMTP=127.0.0.1\r\n"));
    EXPECT_TRUE(text.contains("mailPort=587\r\n"));
    EXPECT_TRUE(text.contains("Activate=1\r\n"));
    EXPECT_TRUE(text.contains("Password=pw-secret\r\n"));
    // The recipients' line break is kept as a separator in the file's one line.
    EXPECT_EQ(store.load().settings.mail.sendTo.count(u'@'), 2);

    // The service reads the mail settings from the model each time it needs them, so the later
    // edits to the controls take effect without a new service; its second callback ignores what it
    // reports.
    MailService mail([&] { return model.current().mail; }, [](const QString&) {});
    window.setMailService(&mail);
    // ",," holds only separators, so the test stops with "Sending list is empty!" after the
    // "Checking" line.
    control<QPlainTextEdit>("edSendTo")->setPlainText(QStringLiteral(",,"));
    window.btnTestmailClick();
    EXPECT_TRUE(window.mailMemo()->toPlainText().contains(QStringLiteral("Checking current e-mail settings. Please wait..")));
    EXPECT_TRUE(window.mailMemo()->toPlainText().contains(QStringLiteral("Sending list is empty!")));
    control<QPlainTextEdit>("edSendTo")->setPlainText(QStringLiteral("a@example.org"));
    // An empty port cannot be converted to a number; the fail hook gets the message quoting the
    // empty text, and no send is attempted.
    control<QLineEdit>("edMailPort")->setText(QString());
    window.btnTestmailClick();
    EXPECT_EQ(failed, QStringList{QStringLiteral("'' is not a valid integer value")});
}

TEST_F(SettingsWindowTest, MailTestShowsTheStatusLinesOfADeadServer)
{
    MailService mail([&] { return model.current().mail; }, [](const QString&) {});
    window.setMailService(&mail);
    control<QLineEdit>("edSmtp")->setText(QStringLiteral("127.0.0.1"));
    // No server listens on this loopback port, so the test waits up to 10 seconds for an EMAIL_ERR
    // line in the memo.
    control<QLineEdit>("edMailPort")->setText(QString::number(ha::testing::deadLoopbackPort()));
    control<QPlainTextEdit>("edSendTo")->setPlainText(QStringLiteral("a@example.org"));
    window.btnTestmailClick();
    ASSERT_TRUE(waitFor([&] { return window.mailMemo()->toPlainText().contains(QStringLiteral("EMAIL_ERR: ")); }, 10000));
    // Once the error line is there, the Test button must be usable again.
    EXPECT_TRUE(control<QPushButton>("btnTestmail")->isEnabled());
}

TEST_F(SettingsWindowTest, PasswordDialogChecksLengthAndConfirmationThenStores)
{
    QStringList said;
    // Replaces the modal run of the dialog: the lambda drives three Apply clicks itself and
    // returns 0 as the dialog's result.
    window.runPasswordDialog = [&](QDialog& d) {
        auto& dialog = static_cast<PasswordDialog&>(d);
        dialog.inform = [&](const QString& t) { said << t; };
        dialog.show();
        // Four characters is below the minimum of five, so this Apply is refused.
        dialog.passwordField()->setText(QStringLiteral("abcd"));
        dialog.confirmField()->setText(QStringLiteral("abcd"));
        dialog.btnapplyClick();
        dialog.passwordField()->setText(QStringLiteral("abcde"));
        // Five characters now, but the confirmation differs, so this Apply is refused too.
        dialog.confirmField()->setText(QStringLiteral("abcdX"));
        dialog.btnapplyClick();
        dialog.userField()->setCurrentIndex(1); // "pelto"
        // With the user at index 1 and matching fields, this Apply stores the password under the
        // guestpass key in both the file and the model.
        dialog.confirmField()->setText(QStringLiteral("abcde"));
        dialog.btnapplyClick();
        return 0;
    };
    window.Button5Click();
    EXPECT_EQ(said, (QStringList{"Minimum password length is 5 characters!", "Password is not confirmed!",
                                 "Password is changed!"}));
    EXPECT_TRUE(iniText().contains("guestpass=abcde\r\n"));
    EXPECT_EQ(model.current().webGuestPass, QStringLiteral("abcde"));
}

TEST_F(SettingsWindowTest, DatabaseControlsFollowTheBackEnd)
{
    // The back-end combo drives the other controls: the local database disables the host and shows
    // port 0; index 0 fills in localhost and 3306 and keeps the two check boxes off; index 1 fills
    // in 1433 and enables them.
    auto* backend = control<QComboBox>("cbdatabases");
    auto* host = control<QComboBox>("edHost");
    auto* port = control<QSpinBox>("edDbPort");
    auto* windows = control<QCheckBox>("cbwindows");
    auto* tcp = control<QCheckBox>("cbTcp");
    EXPECT_EQ(backend->currentText(), QStringLiteral("Local database"));
    EXPECT_FALSE(host->isEnabled());
    EXPECT_EQ(port->value(), 0);
    backend->setCurrentIndex(0);
    EXPECT_TRUE(host->isEnabled());
    EXPECT_EQ(host->currentText(), QStringLiteral("localhost"));
    EXPECT_EQ(port->value(), 3306);
    EXPECT_FALSE(windows->isEnabled());
    EXPECT_FALSE(tcp->isEnabled());
    backend->setCurrentIndex(1);
    EXPECT_EQ(port->value(), 1433);
    EXPECT_TRUE(windows->isEnabled());
    EXPECT_TRUE(tcp->isEnabled());
    EXPECT_FALSE(port->isEnabled()); // until "TCP\IP," is on
    tcp->setChecked(true);
    EXPECT_TRUE(port->isEnabled());
    host->setEditText(QStringLiteral("sql.local"));
    // Saving writes an [MSSQL] section whose Host line comes just before its Port line, and the
    // model's back end becomes MSSQL.
    window.acSavesettingsExecute();
    EXPECT_TRUE(iniText().contains("[MSSQL]\r\nHost=sql.local\r\nPort=1433\r\n")) << iniText().toStdString();
    EXPECT_EQ(model.current().database, DatabaseBackend::MSSQL);
}

} // namespace
