/*
 * Builds the main window: a left panel with an optional sensor list above the relay area, the
 * workspace pictures on the right, menus, a toolbar and four status panels. Engine signals drive
 * it. Relay widgets are made when the engine recreates its relays, their states and the board
 * status label follow engine changes, and the run state decides which actions are enabled. The
 * sensor side is built only when a sensor station exists and the mode is not relays-only.
 * applyApplicationMode later shows or hides the relay and sensor parts and their menus. Several
 * std::function members let callers replace the default message boxes, dialogs and close
 * behaviour.
 */
#include "gui/mainwindow/main_window.h"

#include "engine/automation_engine.h"
#include "gui/conditions/condition_commands.h"
#include "gui/conditions/program_commands.h"
#include "gui/sensors/onewire_status_dialog.h"
#include "gui/sensors/sensor_list_view.h"
#include "gui/sensors/sensor_properties_dialog.h"
#include "gui/workspace/relay_widget.h"
#include "gui/workspace/sensor_widget.h"
#include "gui/workspace/workspace_view.h"
#include "notify/error_log.h"
#include "runtime/program_binding.h"
#include "runtime/sensor_station.h"
#include "workspace/automation_html.h"
#include "workspace/relay_grid.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace ha {

MainWindow::MainWindow(AutomationEngine& engine, SensorStation* sensors, ProgramBinding* program, QWidget* parent)
    : QMainWindow(parent), engine_(engine), sensors_(sensors)
{
    // Both command objects exist only when a program binding is passed; later code checks them for
    // null before use.
    if (program) {
        programCommands_ = new ProgramCommands(*this, engine_, *program);
        conditionCommands_ = new ConditionCommands(*this, engine_, *program, sensors_, programCommands_);
    }
    setWindowTitle(QStringLiteral("Corvane Automation"));
    resize(900, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The sensor and relay panel on the left, the workspace's pictures on the right.
    panelSplitter_ = new QSplitter(Qt::Horizontal, central);
    panelSplitter_->setObjectName(QStringLiteral("PnelSensors"));
    panelSplitter_->setChildrenCollapsible(false);
    layout->addWidget(panelSplitter_, 1);
    // The sensor list over the relay group, a splitter between (mode "Both").
    splitter_ = new QSplitter(Qt::Vertical, panelSplitter_);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    panelSplitter_->addWidget(splitter_);
    workspace_ = new WorkspaceView(engine_, sensors_, panelSplitter_);
    // Status texts from the workspace and from the engine index panels_ 0 to 3, which
    // buildStatusBar fills below.
    workspace_->setStatusSink([this](int panel, const QString& text) { panels_[panel]->setText(text); });
    panelSplitter_->addWidget(workspace_);
    panelSplitter_->setStretchFactor(0, 0);
    panelSplitter_->setStretchFactor(1, 1);
    relayGroup_ = new QWidget(splitter_);
    relayGroup_->setObjectName(QStringLiteral("gbRelays"));
    auto* relayLayout = new QVBoxLayout(relayGroup_);
    relayLayout->setContentsMargins(0, 0, 0, 0);
    lbreleji_ = new QLabel(relayGroup_);
    lbreleji_->setObjectName(QStringLiteral("lbreleji"));
    relayLayout->addWidget(lbreleji_);
    SB_ = new QScrollArea(relayGroup_);
    SB_->setObjectName(QStringLiteral("SB"));
    SB_->setToolTip(QStringLiteral("Drag and drop relays on image"));
    SB_->setWidgetResizable(true);
    // Relays that sit on no picture, lined up by number.
    relayContainer_ = new DropCanvas(DropSite::RelayArea, *workspace_, SB_);
    relayContainer_->setObjectName(QStringLiteral("relayArea"));
    SB_->setWidget(relayContainer_);
    // The four columns fit the panel's stored width (315 by default); with a
    // vertical scroll bar the area scrolls sideways too.
    SB_->setMinimumWidth(relayGridExtent(kRelayGridColumns).width() + 2 * SB_->frameWidth());
    // Handed to the workspace before any relay widget exists, since rebuildRelays creates them
    // inside this area.
    workspace_->attachRelayArea(relayContainer_);
    relaylabela_ = new QLabel(relayGroup_);
    relaylabela_->setObjectName(QStringLiteral("relaylabela"));
    relaylabela_->setWordWrap(true);
    relaylabela_->setFont(QFont(QStringLiteral("Arial"), 10));
    // Hidden until the engine reports a hint to show; refreshHint toggles it.
    relaylabela_->hide();
    relayLayout->addWidget(relaylabela_);
    relayLayout->addWidget(SB_, 1);
    splitter_->addWidget(relayGroup_);
    setCentralWidget(central);

    // The order matters: buildMenus adds the actions made by buildActions, and buildSensorSide
    // uses relaysMenu_ and helpMenu_, which buildMenus sets.
    buildActions();
    buildMenus();
    buildStatusBar();
    buildSensorSide();
    if (programCommands_)
        programCommands_->refreshCaption();

    connect(&engine_, &AutomationEngine::relaysRecreated, this, &MainWindow::rebuildRelays);
    connect(&engine_, &AutomationEngine::relayChanged, this, &MainWindow::refreshRelay);
    connect(&engine_, &AutomationEngine::runStateChanged, this, &MainWindow::refreshActions);
    connect(&engine_, &AutomationEngine::statusPanelChanged, this,
            [this](int index, const QString& text) { panels_[index]->setText(text); });
    connect(&engine_, &AutomationEngine::boardStatusChanged, this, [this] {
        const BoardStatusLabel s = engine_.boardStatus();
        lbreleji_->setText(s.text);
        // The colour is written as six zero-padded hex digits, so a value of 0xFF00 becomes
        // "color: #00ff00".
        lbreleji_->setStyleSheet(QStringLiteral("color: #%1").arg(colors::toRgb(s.color), 6, 16, QLatin1Char('0')));
    });
    connect(&engine_, &AutomationEngine::relayHintChanged, this, &MainWindow::refreshHint);
    // Sets the first enabled states, since no run-state change has arrived yet.
    refreshActions();
}

QString MainWindow::stopQuestion()
{
    return QStringLiteral("Execution of currently loaded program will be terminated. Continue? ");
}

void MainWindow::buildActions()
{
    // Icons come from the current style, so they follow the platform's look.
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    acStart_ = new QAction(icon(QStyle::SP_MediaPlay), QStringLiteral("Start"), this);
    acStart_->setShortcut(Qt::Key_F2);
    acStart_->setToolTip(QStringLiteral("START(F2) - Start program "));
    connect(acStart_, &QAction::triggered, &engine_, &AutomationEngine::acStartExecute);

    acStop_ = new QAction(icon(QStyle::SP_MediaStop), QStringLiteral("Stop"), this);
    acStop_->setShortcut(Qt::Key_F3);
    // The menu's Stop calls the engine directly and holds the F3 shortcut; the toolbar copy below
    // has none, so F3 stops without asking.
    connect(acStop_, &QAction::triggered, &engine_, &AutomationEngine::acStopExecute);
    // The toolbar's stop button asks first.
    acStopToolbar_ = new QAction(icon(QStyle::SP_MediaStop), QStringLiteral("Stop"), this);
    acStopToolbar_->setToolTip(QStringLiteral("STOP(F3) - Stop program"));
    connect(acStopToolbar_, &QAction::triggered, this, &MainWindow::stopFromToolbar);

    acpause_ = new QAction(icon(QStyle::SP_MediaPause), QStringLiteral("Pause"), this);
    acpause_->setShortcut(Qt::Key_F4);
    connect(acpause_, &QAction::triggered, &engine_, &AutomationEngine::acpauseExecute);

    mnUkljuciuslove_ = new QAction(QStringLiteral("Include conditions"), this);
    mnUkljuciuslove_->setCheckable(true);
    mnUkljuciuslove_->setChecked(true);
    // The check has already flipped when triggered fires. The engine is toggled only if it
    // disagrees, and refreshActions later copies the engine's value back, keeping both in step.
    connect(mnUkljuciuslove_, &QAction::triggered, &engine_, [this] {
        if (mnUkljuciuslove_->isChecked() != engine_.includeConditions())
            engine_.toggleIncludeConditions();
    });

    allOn_ = new QAction(QStringLiteral("All relays ON"), this);
    allOn_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(allOn_, &QAction::triggered, &engine_, &AutomationEngine::SverelejiON1Click);
    allOff_ = new QAction(QStringLiteral("All relays OFF"), this);
    allOff_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(allOff_, &QAction::triggered, &engine_, &AutomationEngine::SvirelejiOFF1Click);

    auto* toolbar = addToolBar(QStringLiteral("Program"));
    toolbar->setObjectName(QStringLiteral("programToolbar"));
    toolbar->addAction(acStart_);
    toolbar->addAction(acpause_);
    toolbar->addAction(acStopToolbar_);
}

void MainWindow::buildMenus()
{
    QMenu* program = menuBar()->addMenu(QStringLiteral("Program"));
    // Program commands put their own entries at the top of the Program menu when a program is
    // bound.
    if (programCommands_) {
        programCommands_->addTo(program);
        program->addSeparator();
    }
    program->addAction(acStart_);
    program->addAction(acStop_);
    program->addAction(acpause_);
    program->addSeparator();
    QMenu* logs = program->addMenu(QStringLiteral("Open Log.."));
    logs->addAction(QStringLiteral("Errors"), this, &MainWindow::Errors1Click)->setObjectName(QStringLiteral("Errors1"));
    program->addSeparator();
    program->addAction(QStringLiteral("Exit"), this, &QWidget::close);
    QMenu* relays = menuBar()->addMenu(QStringLiteral("Relays"));
    // Kept so buildSensorSide and applyApplicationMode can hide the whole menu.
    relaysMenu_ = relays;
    relays->addAction(mnUkljuciuslove_);
    if (conditionCommands_)
        relays->addAction(QStringLiteral("Create condition"), conditionCommands_, &ConditionCommands::createCondition);
    relays->addSeparator();
    relays->addAction(allOn_);
    relays->addAction(allOff_);
    // Stored before buildWorkspaceMenus, which adds its items to it.
    settingsMenu_ = menuBar()->addMenu(QStringLiteral("Settings"));
    buildWorkspaceMenus();
    helpMenu_ = menuBar()->addMenu(QStringLiteral("Help"));
}

void MainWindow::buildWorkspaceMenus()
{
    QMenu* insert = menuBar()->addMenu(QStringLiteral("Insert"));
    QAction* tab = insert->addAction(QStringLiteral("Tab"), workspace_, &WorkspaceView::ab1Click);
    tab->setObjectName(QStringLiteral("ab1"));
    tab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction* image = insert->addAction(QStringLiteral("Image.."), workspace_, &WorkspaceView::mnSlikaClick);
    image->setObjectName(QStringLiteral("mnSlika"));
    image->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QAction* reset = settingsMenu_->addAction(QStringLiteral("Reset components"), workspace_,
                                              &WorkspaceView::Resetkomponenti1Click);
    reset->setObjectName(QStringLiteral("Resetkomponenti1"));
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    settingsMenu_->addAction(QStringLiteral("Save components layout"), workspace_,
                             &WorkspaceView::Savecomponentslayout1Click)
        ->setObjectName(QStringLiteral("Savecomponentslayout1"));
    settingsMenu_->addSeparator();
    settingsMenu_->addAction(QStringLiteral("Refresh web page"), this, &MainWindow::Refreshwebpage1Click)
        ->setObjectName(QStringLiteral("Refreshwebpage1"));
    // The second item sits in the tabs' own menu.
    workspace_->setRefreshWebPage([this] { Refreshwebpage1Click(); });
}

void MainWindow::Refreshwebpage1Click()
{
    // The hook returns true when it refreshed the page; a missing hook or false shows the message
    // that the server is not active.
    if (refreshWebPage && refreshWebPage())
        return;
    const QString text = html::kServerNotActive;
    if (showInformation)
        showInformation(text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void MainWindow::Errors1Click()
{
    // An empty path or a file that does not exist gives the missing-log message instead of an
    // attempt to open it.
    if (errorLogPath_.isEmpty() || !QFileInfo::exists(errorLogPath_)) {
        const QString text = log_entries::logMissingMessage();
        if (showError)
            showError(text);
        else
            QMessageBox::critical(this, windowTitle(), text);
        return;
    }
    // The hook replaces the desktop service; without it the path becomes a file URL and the
    // system's default program opens it.
    if (openWithDefaultProgram)
        openWithDefaultProgram(errorLogPath_);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(errorLogPath_));
}

void MainWindow::buildStatusBar()
{
    // Minimum widths in pixels for panels 0 to 3; the last one gets stretch 1 and takes the
    // remaining width.
    const int widths[4] = {150, 180, 270, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
}

void MainWindow::rebuildRelays()
{
    // Relay numbers run from 1 to kMaxRelays. Numbers the engine has no relay for, and numbers
    // that already have a widget, are skipped, so existing widgets and their positions survive a
    // rebuild.
    for (int n = 1; n <= kMaxRelays; ++n) {
        const RelayObject* relay = engine_.relay(n);
        if (!relay || relayWidgets_.count(n))
            continue;
        auto* w = new RelayWidget(n, relayContainer_);
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &RelayWidget::clicked, &engine_, &AutomationEngine::relayClicked);
        connect(w, &RelayWidget::doubleClicked, &engine_, &AutomationEngine::relayDoubleClicked);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { showRelayMenu(w->number(), w->mapToGlobal(pos)); });
        relayWidgets_[n] = w;
        // The layout places relays the first time they are made in the program's life.
        workspace_->adoptRelay(w, !relaysRestored_);
    }
    // After the first pass that made any widget, later widgets are adopted without the initial
    // placement: relays 1 and 3 on the first call are both placed, while a relay 5 appearing later
    // is adopted with false.
    if (!relayWidgets_.empty())
        relaysRestored_ = true;
    // Widgets still in the relay area are realigned, those moved onto pictures are left alone, and
    // every widget shows the engine's current state.
    for (auto& [n, w] : relayWidgets_) {
        if (w->parentWidget() == relayContainer_)
            workspace_->Poravnajreleje(w);
        refreshRelay(n);
    }
}

void MainWindow::refreshRelay(int number)
{
    auto it = relayWidgets_.find(number);
    const RelayObject* relay = engine_.relay(number);
    // Numbers without a widget or without an engine relay are ignored.
    if (it != relayWidgets_.end() && relay)
        it->second->showState(*relay);
}

void MainWindow::refreshActions()
{
    acStart_->setEnabled(engine_.acStartEnabled());
    acStop_->setEnabled(engine_.acStopEnabled());
    acStopToolbar_->setEnabled(engine_.acStopEnabled());
    // Pause is enabled exactly when Start is not.
    acpause_->setEnabled(!acStart_->isEnabled());
    mnUkljuciuslove_->setChecked(engine_.includeConditions());
    // With conditions included the button shows the pause icon, otherwise the seek-forward icon.
    acpause_->setIcon(style()->standardIcon(engine_.includeConditions() ? QStyle::SP_MediaPause
                                                                        : QStyle::SP_MediaSeekForward));
}

void MainWindow::refreshHint()
{
    relaylabela_->setText(engine_.relayHintText());
    relaylabela_->setVisible(engine_.relayHintVisible());
}

void MainWindow::showRelayMenu(int number, const QPoint& globalPos)
{
    // When condition commands exist, they build the whole relay menu.
    if (conditionCommands_) {
        conditionCommands_->showRelayMenu(number, globalPos);
        return;
    }
    // The fallback menu runs its own event loop in exec and is destroyed on return.
    QMenu menu(this);
    menu.addAction(QStringLiteral("ON-OFF"), this, [this, number] { engine_.toggleRelay(number); });
    menu.addAction(QStringLiteral("Reset Delay Timer"), this, [this, number] { engine_.mnresetClick(number); });
    if (programCommands_) {
        menu.addAction(QStringLiteral("Delete condition"), programCommands_,
                       [this, number] { programCommands_->mnDeleteconditionClick(number); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Properties"), programCommands_,
                       [this, number] { programCommands_->relayPropertiesClick(number); });
    }
    menu.exec(globalPos);
}

void MainWindow::stopFromToolbar()
{
    // The toolbar Stop asks only in modes that show relays; in sensors-only mode it stops at once.
    const bool relaysShown = engine_.settings().mode != ApplicationMode::SensorsOnly;
    if (relaysShown) {
        // confirm_ replaces the question box when set; any answer but Yes cancels the stop.
        const bool yes = confirm_ ? confirm_(stopQuestion())
                                  : QMessageBox::question(this, windowTitle(), stopQuestion()) == QMessageBox::Yes;
        if (!yes)
            return;
    }
    engine_.acStopExecute();
}

void MainWindow::buildSensorSide()
{
    const ApplicationMode mode = engine_.settings().mode;
    // The relay parts are hidden in sensors-only mode even when no sensor station exists.
    if (mode == ApplicationMode::SensorsOnly) {
        relayGroup_->hide();
        relaysMenu_->menuAction()->setVisible(false);
    }
    // Without a station, or in relays-only mode, no sensor widgets or Sensors menu are made, so
    // sensorGroup_, sensorList_ and sensorsMenu_ stay null and later code checks them.
    if (!sensors_ || mode == ApplicationMode::RelaysOnly)
        return;
    sensorGroup_ = new QWidget(splitter_);
    sensorGroup_->setObjectName(QStringLiteral("gbSensors"));
    auto* sensorLayout = new QVBoxLayout(sensorGroup_);
    sensorLayout->setContentsMargins(0, 0, 0, 0);
    // Sensor objects live on the pictures; their readings come from here.
    connect(sensors_, &SensorStation::sensorObjectChanged, this, &MainWindow::refreshSensorObject);

    sensorList_ = new SensorListView(*sensors_, sensorGroup_);
    sensorLayout->addWidget(sensorList_, 1);
    // Index 0 puts the sensor group above the relay group, which applyApplicationMode and
    // sensorListHeight rely on when they treat the first splitter part as the sensor list.
    splitter_->insertWidget(0, sensorGroup_);
    workspace_->attachSensorList(sensorList_);
    connect(sensorList_, &SensorListView::propertiesRequested, this, &MainWindow::openSensorProperties);
    connect(&sensors_->handler(), &SensorReadingHandler::readingHandled, this, [this](const ReadingOutcome& o) {
        // An empty text leaves its panel unchanged, so one reading can update only some of the
        // panels.
        if (!o.measurementsPanel.isEmpty())
            panels_[1]->setText(o.measurementsPanel);
        if (!o.lastPanel.isEmpty())
            panels_[2]->setText(o.lastPanel);
        if (!o.changePanel.isEmpty())
            panels_[3]->setText(o.changePanel);
    });
    // The database's status arrives once the reading is written.
    connect(&sensors_->handler(), &SensorReadingHandler::changePanelUpdated, panels_[3], &QLabel::setText);
    sensorsMenu_ = new QMenu(QStringLiteral("Sensors"), this);
    menuBar()->insertMenu(helpMenu_->menuAction(), sensorsMenu_); // "Help" stays last
    // The adapter is chosen on the settings window's 1-wire page.
    QAction* setup = sensorsMenu_->addAction(QStringLiteral("1-wire settings"), this,
                                             &MainWindow::oneWireSettingsRequested);
    setup->setObjectName(QStringLiteral("acOneWireSettings"));
    sensorsMenu_->addAction(QStringLiteral("1 wire status"), this, &MainWindow::openOneWireStatus);
}

void MainWindow::applyApplicationMode(int sensorListHeight)
{
    const ApplicationMode mode = engine_.settings().mode;
    const bool relaysShown = mode != ApplicationMode::SensorsOnly;
    // Whether the sensor group exists stands for whether sensors are shown; once built, it is
    // always made visible.
    const bool sensorsShown = sensorGroup_ != nullptr;
    relayGroup_->setVisible(relaysShown);
    if (sensorGroup_)
        sensorGroup_->setVisible(true);
    if (relaysShown && sensorsShown) {
        // The sensor list keeps its height when the window grows; the relays take the rest.
        splitter_->setStretchFactor(0, 0);
        splitter_->setStretchFactor(1, 1);
        // Example: a splitter 500 high with a 5-pixel handle and a list height of 200 gives sizes
        // 200 and 295; a list height above 494 leaves the relays 1 pixel.
        const int total = splitter_->height() - splitter_->handleWidth();
        splitter_->setSizes({sensorListHeight, std::max(1, total - sensorListHeight)});
    }
    // Menus that belong to the relays or the sensors follow them.
    relaysMenu_->menuAction()->setVisible(relaysShown);
    if (sensorsMenu_)
        sensorsMenu_->menuAction()->setVisible(sensorsShown);
    // Every action carrying one of these object names is shown or hidden with the relays; a name
    // that no action carries changes nothing.
    for (const char* name : {"FTDIDevices1", "New1", "loadProgram", "mnsave"}) {
        for (QAction* a : findChildren<QAction*>(QString::fromLatin1(name)))
            a->setVisible(relaysShown);
    }
    if (programCommands_)
        programCommands_->refreshCaption();
}

int MainWindow::sensorListHeight() const
{
    // -1 means there is no height to store: there is no sensor group, or the relays are hidden and
    // the list fills the panel.
    if (!sensorGroup_ || !relayGroup_->isVisible())
        return -1;
    // value() returns -1 if the splitter has no parts.
    return splitter_->sizes().value(0, -1);
}

void MainWindow::setSensorColumnWidths(const std::array<int, 4>& widths)
{
    // Without a sensor list the widths are ignored; the getter below returns nullopt in the same
    // case.
    if (!sensorList_)
        return;
    for (int c = 0; c < 4; ++c)
        sensorList_->setColumnWidth(c, widths[c]);
}

std::optional<std::array<int, 4>> MainWindow::sensorColumnWidths() const
{
    if (!sensorList_)
        return std::nullopt;
    std::array<int, 4> widths{};
    for (int c = 0; c < 4; ++c)
        widths[c] = sensorList_->columnWidth(c);
    return widths;
}

void MainWindow::refreshSensorObject(const QString& id)
{
    const auto& objects = sensors_->sensorObjects();
    auto object = objects.find(id);
    // Ids the station does not know are ignored, and so are sensors with no widget on a picture.
    if (object == objects.end())
        return;
    if (SensorWidget* w = workspace_->sensorWidget(id))
        w->showState(object->second);
}

SensorWidget* MainWindow::sensorWidget(const QString& id) const
{
    return workspace_->sensorWidget(id);
}

void MainWindow::openSensorProperties(int row)
{
    // Rows outside the sensor model are ignored before any hook runs.
    if (!sensors_ || row < 0 || row >= sensors_->model().rowCount())
        return;
    if (sensorPropertiesHandler_) {
        sensorPropertiesHandler_(row);
        return;
    }
    SensorPropertiesDialog dialog(*sensors_, row, this);
    // exec blocks until the dialog closes; the dialog lives on the stack and is destroyed on
    // return.
    dialog.exec();
}

void MainWindow::openOneWireStatus()
{
    if (!sensors_)
        return;
    OneWireStatusDialog dialog(*sensors_, this);
    // Forwards the dialog's signal as this window's own for as long as the dialog exists.
    connect(&dialog, &OneWireStatusDialog::delaytimeSaved, this, &MainWindow::delaytimeSaved);
    dialog.exec();
}

RelayWidget* MainWindow::relayWidget(int number) const
{
    auto it = relayWidgets_.find(number);
    return it == relayWidgets_.end() ? nullptr : it->second;
}

QString MainWindow::statusPanelText(int index) const
{
    // index must be 0 to 3, the panels made by buildStatusBar.
    return panels_[index]->text();
}

QString MainWindow::boardStatusText() const
{
    return lbreleji_->text();
}

QWidget* MainWindow::relayArea() const
{
    return relayContainer_;
}

int MainWindow::panelWidth() const
{
    // Read the same way as sensorListHeight; -1 when the splitter has no parts.
    return panelSplitter_->sizes().value(0, -1);
}

void MainWindow::setPanelWidth(int width)
{
    // The right side gets the rest, at least 1 pixel: width 300 in a 900-wide splitter with a
    // 6-pixel handle gives 300 and 594.
    const int total = panelSplitter_->width() - panelSplitter_->handleWidth();
    panelSplitter_->setSizes({width, std::max(1, total - width)});
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A set close handler replaces the default, which only stops a running program.
    if (closeHandler_)
        closeHandler_(); // the closing order of the program
    else if (engine_.isRunning())
        engine_.acStopExecute();
    // The close is always accepted, so nothing here keeps the window open.
    event->accept();
}

} // namespace ha
