/*
 * Shows the board manager model's device rows in a four-column list and wires the Define, Delete,
 * Detect, restart and Close buttons to the model. Model signals rebuild the rows, update the
 * heading and drive the progress bar during detection, and the engine's run-state signal also
 * rebuilds the rows. Button states are recomputed from the model, the current selection and
 * whether detection is running each time the selection, the rows or the detection state change.
 * Confirmations and messages go through injectable hooks with message boxes as the default. The
 * define dialog opens window-modal and is tracked so a second one is not opened.
 */
#include "gui/devices/ftdi_manager_window.h"

#include "engine/automation_engine.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ha {

namespace {

// Column indices into each tree item; paintRow loops from ColId to ColContacts, so ColContacts
// must stay last.
enum Column { ColId, ColInterface, ColType, ColContacts };

const QColor kRowGrey(0xF0, 0xF0, 0xF0);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Every cell is made bold on grey, then the Interface and Type cells get a status colour. The
// interface checks run after the type check, so a row with an undefined type and an unavailable
// interface ends up red with white text, not yellow.
void paintRow(QTreeWidgetItem* item)
{
    QFont bold = item->font(ColId);
    bold.setBold(true);
    for (int c = ColId; c <= ColContacts; ++c) {
        item->setFont(c, bold);
        item->setBackground(c, kRowGrey);
    }
    const QString interface = item->text(ColInterface);
    QColor cells = kLime;
    QColor text = Qt::black;
    if (item->text(ColType) == detection_text::kUndefined)
        cells = kYellow;
    if (interface == detection_text::kNotAvailable) {
        cells = kRed;
        text = Qt::white;
    } else if (interface == detection_text::kFailedToReadInUse) {
        cells = kSilver;
    }
    QFont plain = bold;
    plain.setBold(false);
    for (int c : {ColInterface, ColType}) {
        item->setBackground(c, cells);
        item->setForeground(c, text);
        item->setFont(c, plain);
    }
    // Only the unavailable case restores bold to the Interface cell after the plain font was
    // applied above.
    if (interface == detection_text::kNotAvailable)
        item->setFont(ColInterface, bold);
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
FtdiManagerWindow::FtdiManagerWindow(AutomationEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine), model_(engine)
{
    setWindowTitle(QStringLiteral("FTDI Devices Manager"));
    setObjectName(QStringLiteral("FtdiManagerWindow"));

    heading_ = new QLabel(model_.heading(), this);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    heading_->setFont(headingFont);

    auto* group = new QGroupBox(QStringLiteral("Detected FTDI devices"), this);
    list_ = new QTreeWidget(group);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Interface"), QStringLiteral("Type"),
                            QStringLiteral("I/O contact numbers ")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list_);

    progress_ = new QProgressBar(this);
    // The bar counts from 0 to the model's fixed number of steps and stays hidden until detection
    // starts.
    progress_->setRange(0, BoardManagerModel::kProgressSteps);
    progress_->hide();

    define_ = new QPushButton(QStringLiteral("Define"), this);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    detect_ = new QPushButton(QStringLiteral("Detect"), this);
    restart_ = new QPushButton(QStringLiteral("Close and restart devices"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {define_, delete_, detect_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(restart_);
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(group);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    resize(640, 320);

    connect(define_, &QPushButton::clicked, this, &FtdiManagerWindow::defineClicked);
    connect(delete_, &QPushButton::clicked, this, &FtdiManagerWindow::deleteClicked);
    connect(detect_, &QPushButton::clicked, this, &FtdiManagerWindow::detectClicked);
    connect(restart_, &QPushButton::clicked, this, &FtdiManagerWindow::restartClicked);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &FtdiManagerWindow::refreshButtons);

    connect(&model_, &BoardManagerModel::rowsChanged, this, &FtdiManagerWindow::rebuildRows);
    connect(&model_, &BoardManagerModel::headingChanged, heading_, &QLabel::setText);
    connect(&model_, &BoardManagerModel::progressChanged, progress_, &QProgressBar::setValue);
    connect(&model_, &BoardManagerModel::detectingChanged, this, [this](bool detecting) {
        progress_->setVisible(detecting);
        refreshButtons();
    });
    connect(&engine_, &AutomationEngine::runStateChanged, this, [this] {
        rebuildRows(); // stopping clears the rows
    });
    // Fills the list once before the first show.
    rebuildRows();
}

FtdiManagerWindow::~FtdiManagerWindow()
{
    // Tells the model even when the window is destroyed without a close event.
    model_.closed();
}

void FtdiManagerWindow::showManager()
{
    show();
    raise();
    activateWindow();
}

void FtdiManagerWindow::showEvent(QShowEvent* event)
{
    // The model is told first so the heading and rows read afterwards reflect the opened state;
    // this runs on every show, including a show after a close.
    model_.opened();
    heading_->setText(model_.heading());
    rebuildRows();
    QWidget::showEvent(event);
}

void FtdiManagerWindow::closeEvent(QCloseEvent* event)
{
    model_.closed();
    QWidget::closeEvent(event);
}

void FtdiManagerWindow::rebuildRows()
{
    // The selection is kept by row index and selected again if that index still exists: with row 2
    // selected and only two rows left after the rebuild, nothing is selected.
    const int selected = selectedRow();
    list_->clear();
    for (const ManagerRow& row : model_.rows()) {
        auto* item = new QTreeWidgetItem(list_, {row.id, row.interface, row.type, row.contacts});
        paintRow(item);
    }
    if (selected >= 0 && selected < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(selected));
    refreshButtons();
}

int FtdiManagerWindow::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    // Single selection mode means at most one item; -1 stands for no selection and is passed as is
    // to the model's checks.
    return items.isEmpty() ? -1 : list_->indexOfTopLevelItem(items.front());
}

void FtdiManagerWindow::refreshButtons()
{
    const bool detecting = model_.detecting();
    const int row = selectedRow();
    // The tooltip below is set whether or not the buttons are enabled.
    define_->setEnabled(!detecting && model_.canDefine(row));
    delete_->setEnabled(!detecting && model_.canDelete(row));
    const QString why = engine_.isRunning() ? QStringLiteral("Stop the program to define or delete devices") : QString();
    define_->setToolTip(why);
    delete_->setToolTip(why);
    detect_->setEnabled(!detecting);
    close_->setEnabled(!detecting);
    // Restart depends only on the model, not on whether detection is running.
    restart_->setEnabled(model_.closeAndRestartEnabled());
}

bool FtdiManagerWindow::ask(const QString& question)
{
    if (confirm_)
        return confirm_(question);
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void FtdiManagerWindow::tell(DefineDeviceDialog::MessageKind kind, const QString& text)
{
    if (sink_) {
        sink_(kind, text);
        return;
    }
    if (kind == DefineDeviceDialog::MessageKind::Error)
        QMessageBox::critical(this, windowTitle(), text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void FtdiManagerWindow::defineClicked()
{
    const int row = selectedRow();
    // dialog_ is a QPointer and the dialog deletes itself on close, so the pointer turns null then
    // and Define works again; while the dialog is open, further clicks are ignored.
    if (!model_.canDefine(row) || dialog_)
        return;
    // The dialog gets the form the model builds for the row selected now, and edits that copy.
    dialog_ = new DefineDeviceDialog(model_, model_.defineForm(row), this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // Routes the dialog's messages through this window, so one injected sink covers both.
    dialog_->setMessageSink([this](DefineDeviceDialog::MessageKind kind, const QString& text) { tell(kind, text); });
    dialog_->open(); // modal to this window, without an event loop of its own
}

void FtdiManagerWindow::deleteClicked()
{
    const int row = selectedRow();
    // Checked again because the method is public and can be called while the button is disabled.
    if (!model_.canDelete(row))
        return;
    if (!ask(model_.deleteQuestionFor(row)))
        return;
    // An empty string means the delete succeeded.
    const QString error = model_.deleteRow(row);
    if (!error.isEmpty())
        tell(DefineDeviceDialog::MessageKind::Error, error);
}

void FtdiManagerWindow::detectClicked()
{
    if (model_.detecting())
        return;
    // The model decides whether detection needs a yes first; a no leaves everything as it was.
    if (model_.detectNeedsConfirmation() && !ask(BoardManagerModel::detectQuestion()))
        return;
    model_.startDetect();
}

void FtdiManagerWindow::restartClicked()
{
    if (!model_.closeAndRestartEnabled())
        return;
    // The window closes right after, which also runs closeEvent and tells the model it was closed.
    model_.closeAndRestart();
    close();
}

} // namespace ha
