// The settings window's "Data storage", "Web server" and "Notifications" pages.
#include "gui/settings/password_dialog.h"
#include "gui/settings/settings_window.h"

#include "notify/mail_service.h"
#include "storage/database_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ha {

namespace {

// The same helper as in the main window file, kept in an anonymous namespace so each translation
// unit has its own copy.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Returns a named button that starts disabled; other code can reach it by that name through
// button(), for example "btnTest".
QPushButton* laterButton(const QString& text, const char* name, QWidget* parent)
{
    // Enabled by the part of the program that carries the action out.
    auto* b = named(new QPushButton(text, parent), name);
    b->setEnabled(false);
    return b;
}

QValidator* digitsOnly(QObject* parent)
{
    // Accepts zero to five digits, so an empty field is allowed while typing; the numeric range is
    // not checked here.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), parent);
}

} // namespace

// Its text fills the read-only memo on the Notifications page, and the memo is restored to it only
// when the page is built.
QString mailHelpText()
{
    return QStringLiteral(
        "SMTP server: the name of your provider's mail server, e.g. smtp.example.org.\n\n"
        "Port: 25 or 587 for plain SMTP, upgraded to TLS when \"Authentication required\" is on; "
        "465 for a connection that is encrypted from the start.\n\n"
        "Authentication required: log in with the user name and password; the login is only ever "
        "sent over an encrypted connection.\n\n"
        "Host mail: who receives the notices, several addresses separated by commas or lines.\n\n"
        "From: the sender address shown to the recipients.\n\n"
        "Save stores this configuration; Test sends a test message with the values shown.");
}

// ---------------------------------------------------------------- data storage

QWidget* SettingsWindow::buildStoragePage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The sub-tab order, Database then Statistic, must match StoragePage, because showStoragePage
    // sets the index from the enum value.
    storagePages_ = named(new QTabWidget(page), "storagePages");
    storagePages_->addTab(buildDatabasePage(), QStringLiteral("Database"));
    storagePages_->addTab(buildStatisticPage(), QStringLiteral("Statistic"));
    layout->addWidget(storagePages_);
    return page;
}

QWidget* SettingsWindow::buildDatabasePage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* connection = new QGroupBox(QStringLiteral("Connection"), page);
    auto* form = new QFormLayout(connection);
    cbdatabases_ = named(new QComboBox(connection), "cbdatabases");
    // Handlers cast the combo index straight to DatabaseBackend, so the items must stay in the
    // enum's order.
    for (DatabaseBackend b : {DatabaseBackend::MySQL, DatabaseBackend::MSSQL, DatabaseBackend::Local})
        cbdatabases_->addItem(databaseBackendText(b));
    form->addRow(QStringLiteral("Database:"), cbdatabases_);
    lbHost_ = named(new QLabel(QStringLiteral("Hostname / IP:"), connection), "lbHost");
    edHost_ = named(new QComboBox(connection), "edHost");
    edHost_->setEditable(true);
    form->addRow(lbHost_, edHost_);
    edDbPort_ = named(new QSpinBox(connection), "edDbPort");
    edDbPort_->setRange(0, 65535);
    edDbPort_->setMaximumWidth(120);
    form->addRow(QStringLiteral("Port:"), edDbPort_);
    edDbUser_ = named(new QLineEdit(connection), "edDbUser");
    form->addRow(QStringLiteral("User:"), edDbUser_);
    edDbPassword_ = named(new QLineEdit(connection), "edDbPassword");
    edDbPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), edDbPassword_);
    auto* checks = new QHBoxLayout;
    cbwindows_ = named(new QCheckBox(QStringLiteral("Use windows authentication"), connection), "cbwindows");
    cbTcp_ = named(new QCheckBox(QStringLiteral("TCP\\IP,"), connection), "cbTcp");
    checks->addWidget(cbwindows_);
    checks->addWidget(cbTcp_);
    checks->addStretch(1);
    form->addRow(checks);
    cbDbStartup_ = named(new QCheckBox(QStringLiteral("Connect to database on startup"), connection), "cbDbStartup");
    form->addRow(cbDbStartup_);
    auto* buttons = new QHBoxLayout;
    // Test connection, Create table and Save settings start disabled; only Save settings gets a
    // handler in this file.
    buttons->addWidget(laterButton(QStringLiteral("Test connection"), "btnTest", connection));
    buttons->addWidget(laterButton(QStringLiteral("Create table"), "btnCreateTable", connection));
    auto* save = laterButton(QStringLiteral("Save settings"), "btnSaveSettings", connection);
    buttons->addWidget(save);
    // View log is enabled from the start, but does nothing unless a trace path is set and that
    // file exists.
    auto* viewLog = named(new QPushButton(QStringLiteral("View log"), connection), "btnViewLog");
    buttons->addWidget(viewLog);
    buttons->addStretch(1);
    form->addRow(buttons);
    lbDbStatus_ = named(new QLabel(connection), "lbDbStatus");
    lbDbStatus_->setWordWrap(true);
    form->addRow(lbDbStatus_);
    layout->addWidget(connection);

    auto* record = new QGroupBox(QStringLiteral("Record measurements changes"), page);
    auto* recordLayout = new QHBoxLayout(record);
    seChangesDeg_ = named(new QSpinBox(record), "seChangesDeg");
    // The threshold is entered as whole degrees (0 to 5) and two single decimal digits (0 to 9
    // each), laid out as "± D . d d"; for example 1, 2 and 5 read as ±1 . 2 5.
    seChangesDeg_->setRange(0, 5);
    seChangesDec_ = named(new QSpinBox(record), "seChangesDec");
    seChangesDec_->setRange(0, 9);
    seChangesDec2_ = named(new QSpinBox(record), "seChangesDec2");
    seChangesDec2_->setRange(0, 9);
    recordLayout->addWidget(new QLabel(QStringLiteral("±"), record));
    recordLayout->addWidget(seChangesDeg_);
    recordLayout->addWidget(new QLabel(QStringLiteral("."), record));
    recordLayout->addWidget(seChangesDec_);
    recordLayout->addWidget(seChangesDec2_);
    recordLayout->addStretch(1);
    cbEachMeasurement_ = named(
        new QCheckBox(QStringLiteral("Insert every mesurement in database (not recommended)"), page), "cbEachMeasurement");
    layout->addWidget(record);
    layout->addWidget(cbEachMeasurement_);
    layout->addStretch(1);

    // Checks loading_ itself because it does more than call change(): it also resets the Windows
    // box and refreshes the server fields.
    connect(cbdatabases_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (loading_)
            return;
        const auto backend = static_cast<DatabaseBackend>(i);
        change([backend](Settings& s) {
            s.database = backend;
            if (backend != DatabaseBackend::Local)
                s.mssqlWindows = s.server(backend).useWindows; // the back-end's own flag
        });
        // Setting loading_ around setChecked stops the toggled handler below from writing the
        // value straight back through change().
        loading_ = true;
        cbwindows_->setChecked(model_.current().mssqlWindows);
        loading_ = false;
        updateDatabaseControls();
    });
    connect(cbwindows_, &QCheckBox::toggled, this, [this](bool on) {
        change([on](Settings& s) { s.mssqlWindows = on; });
        updateDatabaseControls();
    });
    connect(cbTcp_, &QCheckBox::toggled, this, [this](bool on) {
        // Only the MSSQL back-end keeps a TCP flag in the model; for the others the box's state
        // only feeds updateDatabaseControls.
        if (!loading_ && cbdatabases_->currentIndex() == static_cast<int>(DatabaseBackend::MSSQL))
            change([on](Settings& s) { s.mssqlTcp = on; });
        updateDatabaseControls();
    });
    // Builds one slot per server field. Each slot writes into the settings of the back-end
    // selected in the combo, skips Local and any moment the host field is disabled, and like every
    // change() call drops edits made while loading_ is set.
    const auto serverEdit = [this](auto apply) {
        return [this, apply](auto value) {
            const auto backend = static_cast<DatabaseBackend>(cbdatabases_->currentIndex());
            if (backend != DatabaseBackend::Local && edHost_->isEnabled())
                change([&](Settings& s) { apply(s.server(backend), value); });
        };
    };
    connect(edHost_, &QComboBox::editTextChanged, this,
            serverEdit([](DatabaseServerSettings& d, const QString& v) { d.host = v; }));
    connect(edDbPort_, &QSpinBox::valueChanged, this, serverEdit([](DatabaseServerSettings& d, int v) { d.port = v; }));
    // textEdited fires only for user typing, not for the setText calls in updateDatabaseControls.
    connect(edDbUser_, &QLineEdit::textEdited, this,
            serverEdit([](DatabaseServerSettings& d, const QString& v) { d.user = v; }));
    connect(edDbPassword_, &QLineEdit::textEdited, this,
            serverEdit([](DatabaseServerSettings& d, const QString& v) { d.password = v; }));
    connect(cbDbStartup_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.databaseOnStartup = on; }); });
    connect(seChangesDeg_, &QSpinBox::valueChanged, this, [this](int v) { change([v](Settings& s) { s.changesDeg = v; }); });
    connect(seChangesDec_, &QSpinBox::valueChanged, this, [this](int v) { change([v](Settings& s) { s.changesDec = v; }); });
    connect(seChangesDec2_, &QSpinBox::valueChanged, this,
            [this](int v) { change([v](Settings& s) { s.changesDec2 = v; }); });
    connect(cbEachMeasurement_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_)
            return;
        change([on](Settings& s) { s.eachMeasurement = on; });
        // The warning appears only when the box is switched on while the window is visible.
        if (on && isVisible())
            inform(QStringLiteral("Not recommended for longer use. If temperature changes are not frequent and sensor "
                                  "time reading is short, database will be filled with the same measurement results."));
    });
    connect(save, &QPushButton::clicked, this, &SettingsWindow::acSavesettingsExecute);
    connect(viewLog, &QPushButton::clicked, this, [this] {
        if (!sqlTracePath_.isEmpty() && QFileInfo::exists(sqlTracePath_))
            openWithDefaultProgram(sqlTracePath_);
    });
    return page;
}

void SettingsWindow::updateDatabaseControls()
{
    if (!cbdatabases_)
        return;
    // Setting a check box runs this again: it must not end the outer load.
    const bool wasLoading = loading_;
    loading_ = true;
    const Settings& s = model_.current();
    const auto backend = static_cast<DatabaseBackend>(cbdatabases_->currentIndex());
    // For MSSQL the TCP flag comes from the model; other back-ends use the box's current state.
    const bool tcp = backend == DatabaseBackend::MSSQL ? s.mssqlTcp : cbTcp_->isChecked();
    // Updatedatabasecontrols derives the host label, the enabled flags and the field values for
    // the chosen back-end; they are then pushed into the widgets while loading_ keeps the widgets'
    // signals from writing back.
    const DatabaseControls c = Updatedatabasecontrols(backend, s, tcp, cbwindows_->isChecked());
    lbHost_->setText(c.hostLabel);
    edHost_->setEnabled(c.hostEnabled);
    edDbPort_->setEnabled(c.portEnabled);
    edDbUser_->setEnabled(c.userEnabled);
    edDbPassword_->setEnabled(c.passwordEnabled);
    cbwindows_->setEnabled(c.windowsEnabled);
    cbTcp_->setEnabled(c.tcpEnabled);
    cbwindows_->setChecked(c.windows);
    cbTcp_->setChecked(c.tcp);
    edHost_->setEditText(c.host);
    edDbPort_->setValue(c.port);
    edDbUser_->setText(c.user);
    edDbPassword_->setText(c.password);
    loading_ = wasLoading;
}

void SettingsWindow::showDatabaseStatus(const QString& text, bool ok)
{
    lbDbStatus_->setText(text);
    // The outcome is also kept as a dynamic "ok" property, so it can be read without parsing the
    // colour.
    lbDbStatus_->setProperty("ok", ok);
    // The success and failure pictures of the page, as a colour.
    lbDbStatus_->setStyleSheet(ok ? QStringLiteral("color: #1a7f37;") : QStringLiteral("color: #c62828;"));
}

void SettingsWindow::setDatabaseHosts(const QStringList& hosts)
{
    const bool wasLoading = loading_;
    loading_ = true;
    // The typed host is kept while the list is repopulated, and loading_ stops the editTextChanged
    // signals from clear and addItems from writing into the model.
    const QString text = edHost_->currentText();
    edHost_->clear();
    edHost_->addItems(hosts);
    edHost_->setEditText(text);
    loading_ = wasLoading;
}

void SettingsWindow::acSavesettingsExecute()
{
    const auto backend = static_cast<DatabaseBackend>(cbdatabases_->currentIndex());
    // Local has no server record to save, so the button does nothing for it.
    if (backend == DatabaseBackend::Local)
        return;
    // Starts from the model's copy, which the field handlers keep current, and adds only the
    // Windows box state, which the handlers keep in mssqlWindows and not in the server record.
    DatabaseServerSettings server = model_.current().server(backend);
    server.useWindows = cbwindows_->isChecked();
    // The store is written first; the model's server record is replaced only after a successful
    // write.
    if (IniStatus st = store_.saveServer(backend, server); !st) {
        fail(st.error);
        return;
    }
    model_.update([&](Settings& s) { s.server(backend) = server; });
    lbDbStatus_->setText(QStringLiteral("Settings has been saved!"));
}

QWidget* SettingsWindow::buildStatisticPage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    cbDecimals_ = named(new QComboBox(page), "cbDecimals");
    cbDecimals_->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    form->addRow(QStringLiteral("Decimals"), cbDecimals_);
    cbStartDate_ = named(new QComboBox(page), "cbStartDate");
    cbStartDate_->addItems({QStringLiteral("Today"), QStringLiteral("Last Week"), QStringLiteral("Last Month"),
                            QStringLiteral("First date from database")});
    form->addRow(QStringLiteral("Statistic start date"), cbStartDate_);
    sePenWidth_ = named(new QSpinBox(page), "sePenWidth");
    sePenWidth_->setRange(1, 10);
    sePenWidth_->setMaximumWidth(120);
    form->addRow(QStringLiteral("Pen width"), sePenWidth_);
    cbLegend_ = named(new QCheckBox(QStringLiteral("Series bottom align"), page), "cbLegend");
    cbDrawChart_ = named(new QCheckBox(QStringLiteral("Draw chart on \"Filter All\" button click"), page), "cbDrawChart");
    cbDeleteUnchecked_ =
        named(new QCheckBox(QStringLiteral("Remove unchecked sensors from list"), page), "cbDeleteUnchecked");
    form->addRow(cbLegend_);
    form->addRow(cbDrawChart_);
    form->addRow(cbDeleteUnchecked_);

    connect(cbDecimals_, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](Settings& s) { s.decimals = i; }, true); });
    // statisticStartDateChanged is emitted only for user changes, not while loadControls fills the
    // combo.
    connect(cbStartDate_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (loading_)
            return;
        change([i](Settings& s) { s.startDate = i; });
        emit statisticStartDateChanged();
    });
    connect(sePenWidth_, &QSpinBox::valueChanged, this, [this](int v) { change([v](Settings& s) { s.penWidth = v; }); });
    connect(cbLegend_, &QCheckBox::toggled, this, [this](bool on) { change([on](Settings& s) { s.legendBottom = on; }); });
    connect(cbDrawChart_, &QCheckBox::toggled, this, [this](bool on) { change([on](Settings& s) { s.drawChart = on; }); });
    connect(cbDeleteUnchecked_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.deleteUnchecked = on; }); });
    return page;
}

// ---------------------------------------------------------------- web server

QWidget* SettingsWindow::buildWebPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* server = new QGroupBox(QStringLiteral("Server"), page);
    auto* form = new QFormLayout(server);
    edPort_ = named(new QLineEdit(server), "edPort");
    // The validator is parented to the field, so it is deleted with the field.
    edPort_->setValidator(digitsOnly(edPort_));
    edPort_->setMaximumWidth(90);
    form->addRow(QStringLiteral("Port:"), edPort_);
    edProject_ = named(new QLineEdit(server), "edProject");
    form->addRow(QStringLiteral("Page title:"), edProject_);
    lbroot_ = named(new QLabel(server), "lbroot");
    lbroot_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Web folder:"), lbroot_);
    lbweb_ = named(new QLabel(server), "lbweb");
    lbweb_->setTextFormat(Qt::RichText);
    lbweb_->setCursor(Qt::PointingHandCursor);
    form->addRow(QStringLiteral("Open page at:"), lbweb_);
    cbWebAuto_ = named(new QCheckBox(QStringLiteral("Start automatically"), server), "cbWebAuto");
    cbAuthentication_ = named(new QCheckBox(QStringLiteral("Require authentication"), server), "cbAuthentication");
    form->addRow(cbWebAuto_);
    form->addRow(cbAuthentication_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(laterButton(QStringLiteral("Start"), "btnStart", server));
    buttons->addWidget(laterButton(QStringLiteral("Stop"), "btnStop", server));
    auto* password = named(new QPushButton(QStringLiteral("Password"), server), "Button5");
    buttons->addWidget(password);
    buttons->addStretch(1);
    form->addRow(buttons);
    layout->addWidget(server);
    lbLog_ = named(new QListWidget(page), "lbLog");
    layout->addWidget(new QLabel(QStringLiteral("Server log:"), page));
    layout->addWidget(lbLog_, 1);

    // Every keystroke updates the model and the link; updateWebAddress runs outside change(), so
    // the link is refreshed even during a load.
    connect(edPort_, &QLineEdit::textChanged, this, [this](const QString& t) {
        change([t](Settings& s) { s.webPort = t; });
        updateWebAddress();
    });
    connect(edProject_, &QLineEdit::textChanged, this,
            [this](const QString& t) { change([t](Settings& s) { s.webProject = t; }); });
    connect(cbWebAuto_, &QCheckBox::toggled, this, [this](bool on) { change([on](Settings& s) { s.webAuto = on; }); });
    connect(cbAuthentication_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.webAuthentication = on; }); });
    connect(lbweb_, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    connect(password, &QPushButton::clicked, this, &SettingsWindow::Button5Click);
    return page;
}

void SettingsWindow::updateWebAddress()
{
    bool ok = false;
    const int port = edPort_->text().toInt(&ok);
    const QString address = QStringLiteral("http://localhost:%1/").arg(ok ? port : 8080);
    lbweb_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address));
}

void SettingsWindow::Button5Click()
{
    // Runs modally through runPasswordDialog; the dialog saves through the passwordStore callback
    // and reports through the window's inform hook.
    PasswordDialog dialog(passwordStore(), this);
    dialog.inform = inform;
    runPasswordDialog(dialog);
}

void SettingsWindow::showGeneratedLogins(const QString& logins)
{
    // Not modal: the logins stay readable while the user goes on.
    auto* dialog = new PasswordDialog(passwordStore(), this);
    // Each call creates a new dialog, which Qt deletes when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("TformpasswordLogins"));
    dialog->inform = inform;
    dialog->setNote(logins);
    dialog->show();
}

std::function<bool(bool, const QString&, QString*)> SettingsWindow::passwordStore()
{
    // The callback captures this, so it must not outlive the window. It writes the store first; on
    // failure it puts the store's message into *error and returns false, leaving the model
    // unchanged.
    return [this](bool guest, const QString& password, QString* error) {
        if (IniStatus st = store_.saveWebPassword(guest, password); !st) {
            *error = st.error;
            return false;
        }
        // The guest flag chooses which password the model updates: webGuestPass for the guest,
        // webPass otherwise.
        model_.update([&](Settings& s) { (guest ? s.webGuestPass : s.webPass) = password; });
        return true;
    };
}

void SettingsWindow::DisplayMessage(const QString& Msg)
{
    lbLog_->addItem(Msg);
    // Makes the newly added line the current row.
    lbLog_->setCurrentRow(lbLog_->count() - 1);
}

// ---------------------------------------------------------------- notifications

QWidget* SettingsWindow::buildMailPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* account = new QGroupBox(QStringLiteral("E-mail notifications"), page);
    auto* form = new QFormLayout(account);
    edSmtp_ = named(new QLineEdit(account), "edSmtp");
    form->addRow(QStringLiteral("SMTP server:"), edSmtp_);
    edMailPort_ = named(new QLineEdit(account), "edMailPort");
    edMailPort_->setValidator(digitsOnly(edMailPort_));
    edMailPort_->setMaximumWidth(90);
    form->addRow(QStringLiteral("Port:"), edMailPort_);
    edSendTo_ = named(new QPlainTextEdit(account), "edSendTo");
    edSendTo_->setTabChangesFocus(true);
    // The height holds three text lines plus 12 pixels for the frame and margins.
    edSendTo_->setFixedHeight(edSendTo_->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(QStringLiteral("Host mail:"), edSendTo_);
    edFrom_ = named(new QLineEdit(account), "edFrom");
    form->addRow(QStringLiteral("From:"), edFrom_);
    edMailUser_ = named(new QLineEdit(account), "edMailUser");
    form->addRow(QStringLiteral("Username"), edMailUser_);
    edMailPassword_ = named(new QLineEdit(account), "edMailPassword");
    edMailPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), edMailPassword_);
    cbMailAuth_ = named(new QCheckBox(QStringLiteral("Authentication required"), account), "cbMailAuth");
    cbActivate_ = named(new QCheckBox(QStringLiteral("Activate"), account), "cbActivate");
    form->addRow(cbMailAuth_);
    form->addRow(cbActivate_);
    auto* buttons = new QHBoxLayout;
    btnTestmail_ = named(new QPushButton(QStringLiteral("Test"), account), "btnTestmail");
    auto* save = named(new QPushButton(QStringLiteral("Save"), account), "btnSavemaildata");
    buttons->addWidget(btnTestmail_);
    buttons->addWidget(save);
    buttons->addStretch(1);
    form->addRow(buttons);
    grid->addWidget(account, 0, 0);
    grid->setRowStretch(1, 1); // the fields keep their height; the space goes below them
    memo_ = named(new QPlainTextEdit(page), "memo");
    memo_->setReadOnly(true);
    memo_->setPlainText(mailHelpText());
    // The help memo spans both grid rows of the right column.
    grid->addWidget(memo_, 0, 1, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // Makes a slot that applies one field edit to s.mail through change(), so these edits are
    // dropped while loading_ is set and never raise the restart mark.
    const auto mailEdit = [this](auto apply) {
        return [this, apply](const auto& value) { change([&](Settings& s) { apply(s.mail, value); }); };
    };
    connect(edSmtp_, &QLineEdit::textChanged, this, mailEdit([](MailSettings& m, const QString& v) { m.smtp = v; }));
    connect(edMailPort_, &QLineEdit::textChanged, this,
            mailEdit([](MailSettings& m, const QString& v) { m.port = v; }));
    // QPlainTextEdit::textChanged carries no text, so the slot reads the whole contents and
    // captures a copy in the edit.
    connect(edSendTo_, &QPlainTextEdit::textChanged, this,
            [this] { change([t = edSendTo_->toPlainText()](Settings& s) { s.mail.sendTo = t; }); });
    connect(edFrom_, &QLineEdit::textChanged, this, mailEdit([](MailSettings& m, const QString& v) { m.from = v; }));
    connect(edMailUser_, &QLineEdit::textChanged, this,
            mailEdit([](MailSettings& m, const QString& v) { m.username = v; }));
    connect(edMailPassword_, &QLineEdit::textChanged, this,
            mailEdit([](MailSettings& m, const QString& v) { m.password = v; }));
    connect(cbMailAuth_, &QCheckBox::toggled, this, mailEdit([](MailSettings& m, bool v) { m.auth = v; }));
    connect(cbActivate_, &QCheckBox::toggled, this, mailEdit([](MailSettings& m, bool v) { m.activate = v; }));
    connect(btnTestmail_, &QPushButton::clicked, this, &SettingsWindow::btnTestmailClick);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::btnSavemaildataClick);
    return page;
}

MailSettings SettingsWindow::mailFromControls() const
{
    // Reads the widgets directly, not the model, so Test and Save use exactly what is on screen.
    MailSettings m;
    m.smtp = edSmtp_->text();
    m.port = edMailPort_->text();
    m.sendTo = edSendTo_->toPlainText();
    m.from = edFrom_->text();
    m.username = edMailUser_->text();
    m.password = edMailPassword_->text();
    m.auth = cbMailAuth_->isChecked();
    m.activate = cbActivate_->isChecked();
    return m;
}

void SettingsWindow::btnTestmailClick()
{
    memo_->clear();
    memo_->setPlainText(QStringLiteral("Checking current e-mail settings. Please wait.."));
    if (!mail_) {
        memo_->appendPlainText(QStringLiteral("Mail is not available in this run."));
        return;
    }
    // The callback holds guarded pointers, so it skips the memo or the button if that widget was
    // destroyed before the result arrived. Otherwise it replaces the memo with the status lines
    // and re-enables Test.
    const MailService::TestStart start =
        mail_->startTest(mailFromControls(), [memo = QPointer<QPlainTextEdit>(memo_),
                                              button = QPointer<QPushButton>(btnTestmail_)](int, const QStringList& status) {
            if (memo)
                memo->setPlainText(status.join(u'\n'));
            if (button)
                button->setEnabled(true);
        });
    switch (start.kind) {
    // Invalid settings show an error box and an empty recipient list only adds a line to the memo;
    // in both cases Test stays enabled.
    case MailService::TestStart::Kind::Invalid:
        fail(start.error);
        break;
    case MailService::TestStart::Kind::NoRecipients:
        memo_->appendPlainText(QStringLiteral("Sending list is empty!"));
        break;
    case MailService::TestStart::Kind::Started:
        btnTestmail_->setEnabled(false); // until this test has its answer
        break;
    }
}

void SettingsWindow::btnSavemaildataClick()
{
    const MailSettings mail = mailFromControls();
    // The store is written first, and the model takes the new mail settings only after a
    // successful write; success shows no message.
    if (IniStatus st = store_.saveMail(mail); !st) {
        fail(st.error);
        return;
    }
    model_.update([&](Settings& s) { s.mail = mail; });
}

} // namespace ha
