#include "app/main_window.h"

#include "app/flow_layout.h"
#include "app/onewire_status_dialog.h"
#include "app/program_binding.h"
#include "app/program_commands.h"
#include "app/relay_widget.h"
#include "app/sensor_list_view.h"
#include "app/sensor_properties_dialog.h"
#include "app/sensor_station.h"
#include "app/sensor_widget.h"
#include "engine/automation_engine.h"
#include "notify/error_log.h"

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
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace ha {

MainWindow::MainWindow(AutomationEngine& engine, SensorStation* sensors, ProgramBinding* program, QWidget* parent)
    : QMainWindow(parent), engine_(engine), sensors_(sensors)
{
    if (program)
        programCommands_ = new ProgramCommands(*this, engine_, *program);
    setWindowTitle(QStringLiteral("Corvane Automation"));
    resize(900, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    lbreleji_ = new QLabel(central);
    lbreleji_->setObjectName(QStringLiteral("lbreleji"));
    layout->addWidget(lbreleji_);
    SB_ = new QScrollArea(central);
    SB_->setObjectName(QStringLiteral("SB"));
    SB_->setToolTip(QStringLiteral("Drag and drop relays on image"));
    SB_->setWidgetResizable(true);
    relayContainer_ = new QWidget(SB_);
    new FlowLayout(relayContainer_);
    SB_->setWidget(relayContainer_);
    relaylabela_ = new QLabel(central);
    relaylabela_->setObjectName(QStringLiteral("relaylabela"));
    relaylabela_->setWordWrap(true);
    relaylabela_->setFont(QFont(QStringLiteral("Arial"), 10));
    relaylabela_->hide();
    layout->addWidget(relaylabela_);
    layout->addWidget(SB_, 1);
    setCentralWidget(central);

    buildActions();
    buildMenus();
    buildStatusBar();
    buildSensorSide(central);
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
        lbreleji_->setStyleSheet(QStringLiteral("color: #%1").arg(colors::toRgb(s.color), 6, 16, QLatin1Char('0')));
    });
    connect(&engine_, &AutomationEngine::relayHintChanged, this, &MainWindow::refreshHint);
    refreshActions();
}

QString MainWindow::stopQuestion()
{
    return QStringLiteral("Execution of currently loaded program will be terminated. Continue? ");
}

void MainWindow::buildActions()
{
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    acStart_ = new QAction(icon(QStyle::SP_MediaPlay), QStringLiteral("Start"), this);
    acStart_->setShortcut(Qt::Key_F2);
    acStart_->setToolTip(QStringLiteral("START(F2) - Start program "));
    connect(acStart_, &QAction::triggered, &engine_, &AutomationEngine::acStartExecute);

    acStop_ = new QAction(icon(QStyle::SP_MediaStop), QStringLiteral("Stop"), this);
    acStop_->setShortcut(Qt::Key_F3);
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
    relaysMenu_ = relays;
    relays->addAction(mnUkljuciuslove_);
    relays->addSeparator();
    relays->addAction(allOn_);
    relays->addAction(allOff_);
    settingsMenu_ = menuBar()->addMenu(QStringLiteral("Settings"));
}

void MainWindow::Errors1Click()
{
    if (errorLogPath_.isEmpty() || !QFileInfo::exists(errorLogPath_)) {
        const QString text = log_entries::logMissingMessage();
        if (showError)
            showError(text);
        else
            QMessageBox::critical(this, windowTitle(), text);
        return;
    }
    if (openWithDefaultProgram)
        openWithDefaultProgram(errorLogPath_);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(errorLogPath_));
}

void MainWindow::buildStatusBar()
{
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
    for (int n = 1; n <= kMaxRelays; ++n) {
        const RelayObject* relay = engine_.relay(n);
        if (!relay || relayWidgets_.count(n))
            continue;
        auto* w = new RelayWidget(n, relayContainer_);
        relayContainer_->layout()->addWidget(w);
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &RelayWidget::clicked, &engine_, &AutomationEngine::relayClicked);
        connect(w, &RelayWidget::doubleClicked, &engine_, &AutomationEngine::relayDoubleClicked);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { showRelayMenu(w->number(), w->mapToGlobal(pos)); });
        relayWidgets_[n] = w;
    }
    for (auto& [n, w] : relayWidgets_)
        refreshRelay(n);
}

void MainWindow::refreshRelay(int number)
{
    auto it = relayWidgets_.find(number);
    const RelayObject* relay = engine_.relay(number);
    if (it != relayWidgets_.end() && relay)
        it->second->showState(*relay);
}

void MainWindow::refreshActions()
{
    acStart_->setEnabled(engine_.acStartEnabled());
    acStop_->setEnabled(engine_.acStopEnabled());
    acStopToolbar_->setEnabled(engine_.acStopEnabled());
    acpause_->setEnabled(!acStart_->isEnabled());
    mnUkljuciuslove_->setChecked(engine_.includeConditions());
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
    const bool relaysShown = engine_.settings().mode != ApplicationMode::SensorsOnly;
    if (relaysShown) {
        const bool yes = confirm_ ? confirm_(stopQuestion())
                                  : QMessageBox::question(this, windowTitle(), stopQuestion()) == QMessageBox::Yes;
        if (!yes)
            return;
    }
    engine_.acStopExecute();
}

void MainWindow::buildSensorSide(QWidget* central)
{
    const ApplicationMode mode = engine_.settings().mode;
    if (mode == ApplicationMode::SensorsOnly) {
        SB_->hide();
        lbreleji_->hide();
        relaysMenu_->menuAction()->setVisible(false);
    }
    if (!sensors_ || mode == ApplicationMode::RelaysOnly)
        return;
    // Sensor objects; they move onto the installation's pictures with the layout.
    sensorObjects_ = new QWidget(central);
    sensorObjects_->setObjectName(QStringLiteral("sensorObjects"));
    new FlowLayout(sensorObjects_);
    sensorObjects_->hide();
    central->layout()->addWidget(sensorObjects_);
    connect(sensors_, &SensorStation::sensorObjectChanged, this, &MainWindow::refreshSensorObject);

    sensorList_ = new SensorListView(*sensors_, central);
    central->layout()->addWidget(sensorList_);
    static_cast<QVBoxLayout*>(central->layout())->setStretchFactor(sensorList_, 1);
    connect(sensorList_, &SensorListView::propertiesRequested, this, &MainWindow::openSensorProperties);
    connect(&sensors_->handler(), &SensorReadingHandler::readingHandled, this, [this](const ReadingOutcome& o) {
        if (!o.measurementsPanel.isEmpty())
            panels_[1]->setText(o.measurementsPanel);
        if (!o.lastPanel.isEmpty())
            panels_[2]->setText(o.lastPanel);
        if (!o.changePanel.isEmpty())
            panels_[3]->setText(o.changePanel);
    });
    // The database's status arrives once the reading is written.
    connect(&sensors_->handler(), &SensorReadingHandler::changePanelUpdated, panels_[3], &QLabel::setText);
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Sensors"));
    QAction* setup = menu->addAction(QStringLiteral("1-wire settings"));
    setup->setEnabled(false); // the adapter's port tool belongs to the adapter's own software
    setup->setToolTip(QStringLiteral("No port setup tool is installed for the 1-Wire adapter"));
    menu->addAction(QStringLiteral("1 wire status"), this, &MainWindow::openOneWireStatus);
}

void MainWindow::refreshSensorObject(const QString& id)
{
    const auto& objects = sensors_->sensorObjects();
    auto object = objects.find(id);
    if (object == objects.end())
        return;
    SensorWidget*& w = sensorWidgets_[id];
    if (!w) {
        w = new SensorWidget(id, sensorObjects_);
        sensorObjects_->layout()->addWidget(w);
        sensorObjects_->show();
    }
    w->showState(object->second);
}

SensorWidget* MainWindow::sensorWidget(const QString& id) const
{
    auto it = sensorWidgets_.find(id);
    return it == sensorWidgets_.end() ? nullptr : it->second;
}

void MainWindow::openSensorProperties(int row)
{
    if (!sensors_ || row < 0 || row >= sensors_->model().rowCount())
        return;
    SensorPropertiesDialog dialog(*sensors_, row, this);
    dialog.exec();
}

void MainWindow::openOneWireStatus()
{
    if (!sensors_)
        return;
    OneWireStatusDialog dialog(*sensors_, this);
    dialog.exec();
}

RelayWidget* MainWindow::relayWidget(int number) const
{
    auto it = relayWidgets_.find(number);
    return it == relayWidgets_.end() ? nullptr : it->second;
}

QString MainWindow::statusPanelText(int index) const
{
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

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (engine_.isRunning())
        engine_.acStopExecute();
    event->accept();
}

} // namespace ha
