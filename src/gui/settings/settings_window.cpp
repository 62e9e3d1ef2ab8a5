/*
 * Builds the settings dialog's tab pages and binds each control to the shared SettingsModel.
 * loadControls copies the model into the widgets while loading_ is set, and each control's handler
 * sends its edit through change(), which skips those programmatic updates and can raise the
 * restart mark. Pages are held in pageWidgets_ in Page enum order, alongside kPageTitles and
 * pageShown_, and setPageVisible removes a tab or reinserts it after the shown pages that precede
 * it. The 1-Wire Save buttons write to SettingsStore first, and only on success update the model
 * and call the optional applier. Close shows the restart notice if a change was marked, then
 * accepts the dialog.
 */
#include "gui/settings/settings_window.h"

#include "config/skins.h"
#include "gui/conditions/condition_manager_dialog.h"
#include "platform/serial_device_identity.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ha {

// Kept outside the anonymous namespace because the header declares it; the Close handler passes
// its text to inform.
QString restartNotice()
{
    return QStringLiteral("Restart program to accept changes!");
}

namespace {

// Titles are indexed by Page, so this order must match the Page enum and the pageWidgets_ list
// built in the constructor; addTab and setPageVisible both look titles up by that index.
const char* const kPageTitles[] = {"General",       "Conditions",    "Component", "Data storage",
                                   "Web server",    "Notifications", "1-Wire"};

// Creates a titled group box parented to the page, so Qt's parent ownership deletes it with the
// window.
QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    return g;
}

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

SettingsWindow::SettingsWindow(SettingsModel& model, SettingsStore& store, QWidget* parent)
    : QDialog(parent), model_(model), store_(store)
{
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("Form2"));
    // The message and launcher hooks start with real Qt implementations; because they are public
    // members, tests can replace them before the window is used.
    inform = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };
    fail = [this](const QString& t) { QMessageBox::critical(this, windowTitle(), t); };
    openWithDefaultProgram = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The password dialog runs modally by default, and exec's result is passed back to the caller.
    runPasswordDialog = [](QDialog& d) { return d.exec(); };

    auto* layout = new QVBoxLayout(this);
    pages_ = named(new QTabWidget(this), "pages");
    pages_->setDocumentMode(false);
    layout->addWidget(pages_, 1);
    // Each build call also fills the member pointers of its page's controls, so every page must be
    // built before loadControls runs; the list order gives each page its Page index.
    pageWidgets_ = {buildGeneralPage(), buildConditionsPage(), buildComponentPage(), buildStoragePage(),
                    buildWebPage(),     buildMailPage(),       buildOneWirePage()};
    // Every page starts shown, so pageShown_ gets one true per page and stays the same length as
    // pageWidgets_.
    for (int i = 0; i < pageWidgets_.size(); ++i) {
        pages_->addTab(pageWidgets_[i], QString::fromLatin1(kPageTitles[i]));
        pageShown_ << true;
    }
    setPageVisible(Page::Component, false); // shown by "Properties" only
    // Refreshes the Conditions panel each time its tab becomes current, but only once setProgram
    // has created the panel.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int) {
        if (pages_->currentWidget() == conditionsPage_ && conditions_)
            conditions_->refresh(); // the wizard may have written conditions meanwhile
    });

    auto* close = named(new QPushButton(QStringLiteral("Close"), this), "Button1");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &SettingsWindow::Button1Click);

    // Called after all pages exist, because loadControls dereferences controls on every page.
    loadControls();
    // The window is never smaller than 720 by 540, and larger if the layouts ask for more.
    resize(sizeHint().expandedTo(QSize(720, 540)));
}

SettingsWindow::~SettingsWindow() = default;

// ---------------------------------------------------------------- binding

void SettingsWindow::change(const std::function<void(Settings&)>& edit, bool needsRestart)
{
    // loading_ is set while loadControls or the database helpers push values into controls, so the
    // signals those setters fire don't write the same values back or raise the restart mark.
    if (loading_)
        return;
    model_.update(edit);
    markChanged(needsRestart);
}

// Only edits made while the window is visible raise the mark; a false needsRestart never clears a
// mark that is already set.
void SettingsWindow::markChanged(bool needsRestart)
{
    if (needsRestart && isVisible())
        restartMark_ = true;
}

void SettingsWindow::loadControls()
{
    loading_ = true;
    const Settings& s = model_.current();
    cbMode_->setCurrentIndex(static_cast<int>(s.mode));
    cbUnit_->setCurrentIndex(static_cast<int>(s.tempUnit));
    seInterval_->setValue(s.intervalSec);
    cbAuto_->setChecked(s.autoStart);
    cbMinimize_->setChecked(s.minimizeOnStartup);
    cbClick_->setCurrentIndex(static_cast<int>(s.clickMode));
    cbSensorStatus_->setChecked(s.showUndefinedStatus);
    cbThermType_->setChecked(s.showThermostatType);
    // setCurrentRow fires currentRowChanged, and the skin handler returns early because loading_
    // is set, so skinChanged is not emitted during a load.
    lbSkins_->setCurrentRow(s.skin);
    cbDefaultSkin_->setChecked(s.defaultSkin);

    cbdatabases_->setCurrentIndex(static_cast<int>(s.database));
    cbDbStartup_->setChecked(s.databaseOnStartup);
    cbTcp_->setChecked(s.mssqlTcp);
    cbwindows_->setChecked(s.mssqlWindows);
    seChangesDeg_->setValue(s.changesDeg);
    seChangesDec_->setValue(s.changesDec);
    seChangesDec2_->setValue(s.changesDec2);
    cbEachMeasurement_->setChecked(s.eachMeasurement);
    cbLegend_->setChecked(s.legendBottom);
    // Decimals and start date are stored as combo indices, so 0 selects "One" and "Today".
    cbDecimals_->setCurrentIndex(s.decimals);
    cbStartDate_->setCurrentIndex(s.startDate);
    sePenWidth_->setValue(s.penWidth);
    cbDrawChart_->setChecked(s.drawChart);
    cbDeleteUnchecked_->setChecked(s.deleteUnchecked);

    edPort_->setText(s.webPort);
    edProject_->setText(s.webProject);
    lbroot_->setText(s.webRoot);
    cbWebAuto_->setChecked(s.webAuto);
    cbAuthentication_->setChecked(s.webAuthentication);

    edSmtp_->setText(s.mail.smtp);
    edMailPort_->setText(s.mail.port);
    edSendTo_->setPlainText(s.mail.sendTo);
    edFrom_->setText(s.mail.from);
    edMailUser_->setText(s.mail.username);
    edMailPassword_->setText(s.mail.password);
    cbMailAuth_->setChecked(s.mail.auth);
    cbActivate_->setChecked(s.mail.activate);

    seDelaytime_->setValue(s.delaytimeMs);
    cbAdapter_->setEditText(s.oneWireAdapter);
    // The baud is matched by its text, so a stored rate that is not among the four listed leaves
    // the previous selection in place.
    cbAdapterBaud_->setCurrentText(QString::number(s.oneWireBaud));
    // Cleared before the two refreshes: updateDatabaseControls saves and restores loading_ itself,
    // and updateWebAddress writes only the link label.
    loading_ = false;
    updateDatabaseControls();
    updateWebAddress();
}

// ---------------------------------------------------------------- pages

QWidget* SettingsWindow::buildGeneralPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);

    auto* app = group(QStringLiteral("Application"), page);
    auto* form = new QFormLayout(app);
    cbMode_ = named(new QComboBox(app), "cbMode");
    // Items are added in enum order, so the combo index is cast straight to AppMode here and in
    // loadControls.
    for (AppMode m : {AppMode::SensorsOnly, AppMode::RelaysOnly, AppMode::Both})
        cbMode_->addItem(appModeText(m));
    form->addRow(QStringLiteral("Application mode"), cbMode_);
    cbUnit_ = named(new QComboBox(app), "cbUnit");
    cbUnit_->addItems({QStringLiteral("Celsius"), QStringLiteral("Fahrenheit")});
    form->addRow(QStringLiteral("Measurement unit"), cbUnit_);
    seInterval_ = named(new QSpinBox(app), "seInterval");
    seInterval_->setRange(1, 86400);
    seInterval_->setMaximumWidth(120);
    form->addRow(QStringLiteral("Interval (sec.)"), seInterval_);
    grid->addWidget(app, 0, 0);

    auto* start = group(QStringLiteral("Start-up"), page);
    auto* startLayout = new QVBoxLayout(start);
    cbAuto_ = named(new QCheckBox(QStringLiteral("Start communication with hardware automatically"), start), "cbAuto");
    cbMinimize_ = named(new QCheckBox(QStringLiteral("Minimize on startup"), start), "cbMinimize");
    startLayout->addWidget(cbAuto_);
    startLayout->addWidget(cbMinimize_);
    grid->addWidget(start, 1, 0);

    auto* relays = group(QStringLiteral("Relays"), page);
    auto* relayLayout = new QFormLayout(relays);
    cbClick_ = named(new QComboBox(relays), "cbClickMode");
    cbClick_->addItems({QStringLiteral("ON-OFF relays(on click)"),
                        QStringLiteral("Drag relays(On-OFF on click with no CTRL key)")});
    relayLayout->addRow(QStringLiteral("On CTRL key pressed.."), cbClick_);
    cbSensorStatus_ = named(new QCheckBox(QStringLiteral("Show undefined status"), relays), "cbSensorStatus");
    cbThermType_ = named(new QCheckBox(QStringLiteral("Show thermostat type"), relays), "cbThermType");
    relayLayout->addRow(cbSensorStatus_);
    relayLayout->addRow(cbThermType_);
    grid->addWidget(relays, 2, 0);

    auto* skins = group(QStringLiteral("Skin"), page);
    auto* skinLayout = new QVBoxLayout(skins);
    lbSkins_ = named(new QListWidget(skins), "lbSkins");
    for (const SkinEntry& e : skinTable())
        lbSkins_->addItem(QString::fromLatin1(e.shown));
    cbDefaultSkin_ = named(new QCheckBox(QStringLiteral("Use default skin"), skins), "cbDefaultSkin");
    skinLayout->addWidget(lbSkins_, 1);
    skinLayout->addWidget(cbDefaultSkin_);
    // The skin list spans rows 0 to 2 of the right column; row 3 takes any leftover height, and
    // the column stretches 3 to 2 give the left column three fifths of the width.
    grid->addWidget(skins, 0, 1, 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // Most General controls pass needsRestart true, so changing them while the window is visible
    // makes Close show the restart notice.
    connect(cbMode_, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](Settings& s) { s.mode = static_cast<AppMode>(i); }, true); });
    connect(cbUnit_, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](Settings& s) { s.tempUnit = static_cast<TempUnitSetting>(i); }, true); });
    // Checks loading_ itself because it sets restartMark_ directly, outside change(); an interval
    // change therefore marks a restart even when the window is hidden.
    connect(seInterval_, &QSpinBox::valueChanged, this, [this](int v) {
        if (loading_)
            return;
        change([v](Settings& s) { s.intervalSec = v; });
        restartMark_ = true; // at any time, visible or not
    });
    connect(cbAuto_, &QCheckBox::toggled, this, [this](bool on) { change([on](Settings& s) { s.autoStart = on; }, true); });
    connect(cbMinimize_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.minimizeOnStartup = on; }, true); });
    connect(cbClick_, &QComboBox::currentIndexChanged, this,
            [this](int i) { change([i](Settings& s) { s.clickMode = static_cast<ClickModeSetting>(i); }, true); });
    connect(cbSensorStatus_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.showUndefinedStatus = on; }, true); });
    connect(cbThermType_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.showThermostatType = on; }, true); });
    // Row -1 comes when the list has no current item and is ignored. A skin change is applied live
    // through skinChanged only while skins are active, and it never raises the restart mark.
    connect(lbSkins_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || loading_)
            return;
        change([row](Settings& s) { s.skin = row; });
        if (skinsActive_)
            emit skinChanged(row);
    });
    connect(cbDefaultSkin_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](Settings& s) { s.defaultSkin = on; }, true); });
    return page;
}

QWidget* SettingsWindow::buildConditionsPage()
{
    // Keeps a pointer to the page so setProgram can add the panel to it and the tab-change handler
    // can recognise it.
    conditionsPage_ = new QWidget(this);
    auto* layout = new QVBoxLayout(conditionsPage_);
    auto* none = new QLabel(QStringLiteral("No program file is open."), conditionsPage_);
    none->setObjectName(QStringLiteral("noProgram"));
    layout->addWidget(none);
    return conditionsPage_;
}

void SettingsWindow::setProgram(ProgramBinding* program)
{
    program_ = program;
    // The panel is built only once: a null program keeps the placeholder, and a later call only
    // updates program_ without building a second panel.
    if (!program_ || conditions_)
        return;
    auto* layout = conditionsPage_->layout();
    // The placeholder is found by its object name and hidden, not deleted.
    if (auto* none = conditionsPage_->findChild<QLabel*>(QStringLiteral("noProgram")))
        none->hide();
    conditions_ = new ConditionManagerPanel(*program_, ConditionManagerPanel::Mode::Delete, conditionsPage_);
    layout->addWidget(conditions_);
}

QWidget* SettingsWindow::buildComponentPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    compType_ = named(new QLabel(page), "type");
    compId_ = named(new QLabel(page), "hardwareId");
    compHardware_ = named(new QLabel(page), "hardwareType");
    compName_ = named(new QLineEdit(page), "name");
    compDescription_ = named(new QLabel(page), "description");
    compDescription_->setWordWrap(true);
    compHint_ = named(new QLabel(QStringLiteral("Drag sensor on image in order to change sensor name!"), page), "hint");
    compApply_ = named(new QPushButton(QStringLiteral("Apply"), page), "btnApply");
    auto* form = new QFormLayout;
    form->addRow(compType_);
    form->addRow(QStringLiteral("Name:"), compName_);
    form->addRow(compId_);
    form->addRow(compHardware_);
    layout->addLayout(form);
    layout->addWidget(compDescription_);
    layout->addWidget(compHint_);
    layout->addStretch(1);
    layout->addWidget(compApply_, 0, Qt::AlignRight);
    // Apply does nothing without a rename callback, and a failed rename with an empty error text
    // shows no box, so the callback decides whether anything is reported.
    connect(compApply_, &QPushButton::clicked, this, [this] {
        if (!component_.rename)
            return;
        QString error;
        if (!component_.rename(compName_->text().trimmed(), &error) && !error.isEmpty())
            fail(error);
    });
    return page;
}

void SettingsWindow::showComponent(const Component& component)
{
    // Stored by value so the rename callback can still be called when Apply is clicked after the
    // caller's struct is gone.
    component_ = component;
    compType_->setText(component.type);
    compId_->setText(QStringLiteral("Hardware ID: ") + component.hardwareId);
    compHardware_->setText(component.hardwareLine);
    compHardware_->setVisible(!component.hardwareLine.isEmpty());
    compName_->setText(component.name);
    // Only relays show a description; for any other kind the label is cleared and hidden.
    compDescription_->setText(component.kind == Component::Kind::Relay
                                  ? QStringLiteral("Description: ") + component.description
                                  : QString());
    compDescription_->setVisible(component.kind == Component::Kind::Relay);
    compHint_->setVisible(component.showDragHint);
    compApply_->setEnabled(static_cast<bool>(component.rename));
    // This also reveals the Component tab, which the constructor hides.
    setPageVisible(Page::Component, true);
}

QWidget* SettingsWindow::buildOneWirePage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* wait = group(QStringLiteral("Wait for sensor response:"), page);
    auto* g = new QVBoxLayout(wait);
    seDelaytime_ = named(new QSpinBox(wait), "seDelaytime");
    seDelaytime_->setRange(600, 5000);
    seDelaytime_->setSuffix(QStringLiteral(" ms"));
    seDelaytime_->setMaximumWidth(120);
    g->addWidget(seDelaytime_);
    g->addWidget(new QLabel(QStringLiteral("Do not change if your 1 wire network  works properly!"), wait));
    auto* row = new QHBoxLayout;
    auto* save = named(new QPushButton(QStringLiteral("Save"), wait), "btnSaveDelay");
    lbDelaySaved_ = named(new QLabel(wait), "lbDelaySaved");
    row->addWidget(save);
    row->addWidget(lbDelaySaved_, 1);
    g->addLayout(row);
    layout->addWidget(wait);

    // The serial adapter: this program's own setting (the original had its
    // adapter driver's setup tool here).
    auto* adapter = group(QStringLiteral("1-Wire adapter:"), page);
    auto* form = new QFormLayout(adapter);
    cbAdapter_ = named(new QComboBox(adapter), "cbAdapter");
    cbAdapter_->setEditable(true);
    cbAdapter_->setInsertPolicy(QComboBox::NoInsert);
    cbAdapter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbAdapter_->setMinimumContentsLength(28);
    cbAdapter_->setToolTip(QStringLiteral("The serial device of a DS2480B adapter (DS9097U and its USB versions)"));
    // Fills the adapter list from /dev when the page is built; a later setDeviceFolder call
    // repopulates it from another folder.
    setDeviceFolder(QStringLiteral("/dev"));
    form->addRow(QStringLiteral("Serial adapter (DS2480B):"), cbAdapter_);
    cbAdapterBaud_ = named(new QComboBox(adapter), "cbAdapterBaud");
    for (const char* baud : {"9600", "19200", "57600", "115200"})
        cbAdapterBaud_->addItem(QString::fromLatin1(baud));
    cbAdapterBaud_->setMaximumWidth(120);
    form->addRow(QStringLiteral("Baud rate:"), cbAdapterBaud_);
    auto* hint = new QLabel(QStringLiteral("Empty: the kernel's 1-Wire bus masters (/sys/bus/w1/devices)."), adapter);
    hint->setWordWrap(true);
    form->addRow(hint);
    lbAdapterNote_ = named(new QLabel(adapter), "lbAdapterNote");
    lbAdapterNote_->setWordWrap(true);
    lbAdapterNote_->hide();
    form->addRow(lbAdapterNote_);
    auto* adapterRow = new QHBoxLayout;
    auto* saveAdapter = named(new QPushButton(QStringLiteral("Save"), adapter), "btnSaveAdapter");
    lbAdapterSaved_ = named(new QLabel(adapter), "lbAdapterSaved");
    adapterRow->addWidget(saveAdapter);
    adapterRow->addWidget(lbAdapterSaved_, 1);
    form->addRow(adapterRow);
    layout->addWidget(adapter);
    layout->addStretch(1);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveDelaytime);
    // Editing a value clears "Saved!", so the label only ever describes a value that was actually
    // stored.
    connect(seDelaytime_, &QSpinBox::valueChanged, lbDelaySaved_, &QLabel::clear);
    connect(saveAdapter, &QPushButton::clicked, this, &SettingsWindow::saveOneWireAdapter);
    connect(cbAdapter_, &QComboBox::editTextChanged, lbAdapterSaved_, &QLabel::clear);
    connect(cbAdapterBaud_, &QComboBox::currentIndexChanged, lbAdapterSaved_, &QLabel::clear);
    return page;
}

void SettingsWindow::setDeviceFolder(const QString& devRoot)
{
    // The typed text is read before clear and written back after it, so a path the user typed or
    // loadControls set survives a refresh of the list.
    const QString typed = cbAdapter_->currentText();
    cbAdapter_->clear();
    // The empty first entry stands for "no serial adapter", which the hint label ties to the
    // kernel's bus masters.
    cbAdapter_->addItem(QString());  // none: the kernel's masters
    cbAdapter_->addItems(serialDeviceCandidates(devRoot));
    cbAdapter_->setEditText(typed);
}

void SettingsWindow::setAdapterNote(const QString& note)
{
    lbAdapterNote_->setText(note);
    // An empty note hides the label, so no blank row is shown.
    lbAdapterNote_->setVisible(!note.isEmpty());
}

void SettingsWindow::saveOneWireAdapter()
{
    const QString path = cbAdapter_->currentText().trimmed();
    // The baud comes from the combo's text, which is always one of 9600, 19200, 57600 or 115200.
    const int baud = cbAdapterBaud_->currentText().toInt();
    // The store is written first; on failure the error box is shown and neither the model nor the
    // running program is changed.
    if (IniStatus st = store_.saveOneWireAdapter(path, baud); !st) {
        fail(st.error);
        return;
    }
    model_.update([&](Settings& s) {
        s.oneWireAdapter = path;
        s.oneWireBaud = baud;
    });
    // The applier is optional; without one, the new adapter reaches only the store and the model.
    if (applyAdapter_)
        applyAdapter_(path, baud);
    lbAdapterSaved_->setText(QStringLiteral("Saved!"));
}

void SettingsWindow::saveDelaytime()
{
    // The spin box limits the value to 600 to 5000 ms.
    const int ms = seDelaytime_->value();
    if (IniStatus st = store_.saveDelaytime(ms); !st) {
        fail(st.error);
        return;
    }
    model_.update([ms](Settings& s) { s.delaytimeMs = ms; });
    if (applyDelaytime_)
        applyDelaytime_(ms);
    lbDelaySaved_->setText(QStringLiteral("Saved!"));
}

// ---------------------------------------------------------------- the window

void SettingsWindow::setRunMode(AppMode mode)
{
    runMode_ = mode;
    // The unit choice is disabled in relays-only mode; the Conditions tab is hidden in
    // sensors-only mode and shown in the other two.
    cbUnit_->setEnabled(mode != AppMode::RelaysOnly);
    setPageVisible(Page::Conditions, mode != AppMode::SensorsOnly);
}

void SettingsWindow::showPage(Page page)
{
    setPageVisible(page, true);
    // Relies on pageWidgets_ being indexed by the Page value.
    pages_->setCurrentWidget(pageWidgets_[static_cast<int>(page)]);
}

void SettingsWindow::showStoragePage(StoragePage page)
{
    showPage(Page::DataStorage);
    // The storage sub-tabs were added as Database then Statistic, matching StoragePage values 0
    // and 1.
    storagePages_->setCurrentIndex(static_cast<int>(page));
}

SettingsWindow::Page SettingsWindow::currentPage() const
{
    // Maps the current tab widget back through pageWidgets_, so the answer stays right even when
    // hidden pages shift the tab indices.
    return static_cast<Page>(pageWidgets_.indexOf(pages_->currentWidget()));
}

void SettingsWindow::setPageVisible(Page page, bool visible)
{
    const int n = static_cast<int>(page);
    // Repeating the current state does nothing, so removeTab or insertTab never runs twice for the
    // same page.
    if (pageShown_[n] == visible)
        return;
    pageShown_[n] = visible;
    if (!visible) {
        pages_->removeTab(pages_->indexOf(pageWidgets_[n]));
        return;
    }
    // Example: showing Component (index 2) while Conditions is hidden counts only General, so it
    // is inserted at tab 1; with Conditions shown, it goes to tab 2.
    int at = 0; // after the shown pages that come before it
    for (int i = 0; i < n; ++i)
        at += pageShown_[i] ? 1 : 0;
    pages_->insertTab(at, pageWidgets_[n], QString::fromLatin1(kPageTitles[n]));
}

bool SettingsWindow::pageVisible(Page page) const
{
    return pageShown_[static_cast<int>(page)];
}

int SettingsWindow::openModal(Page page)
{
    showPage(page);
    // Blocks until the dialog closes and returns exec's result; Close calls accept, so closing
    // with Close returns Accepted.
    return exec();
}

void SettingsWindow::Button1Click()
{
    // The notice appears at most once per mark; the mark is cleared before accept, so the next
    // Close stays silent unless another change needs a restart.
    if (restartMark_)
        inform(restartNotice());
    restartMark_ = false;
    accept();
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    // Recomputes the database fields and their enabled states from the model each time the window
    // is shown.
    updateDatabaseControls();
    QDialog::showEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run; closing only hides it.
    QDialog::closeEvent(event);
}

QPushButton* SettingsWindow::button(const QString& objectName) const
{
    // Returns null when no child button has that object name.
    return findChild<QPushButton*>(objectName);
}

} // namespace ha
