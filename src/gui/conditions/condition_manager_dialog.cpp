/*
 * Lists and deletes the conditions of the program held by ProgramBinding. The panel fills its list
 * from the session's conditions and stores each item's relay number under Qt::UserRole. Selecting
 * an item looks up its details by that relay, and each delete action asks through confirm, calls
 * ProgramBinding, then refills the list and clears the details. Questions and notices go through
 * the confirm, inform and fail hooks, which default to message boxes and can be replaced. The
 * dialog wraps one panel and binds its own hook references to the panel's members, so setting
 * either one changes the same function.
 */
#include "gui/conditions/condition_manager_dialog.h"

#include "runtime/program_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

using namespace program_texts;

ConditionManagerPanel::ConditionManagerPanel(ProgramBinding& program, Mode mode, QWidget* parent)
    : QWidget(parent), program_(program)
{
    const QString title = QStringLiteral("Conditions");
    // The defaults use the panel as the message box parent and the fixed "Conditions" title.
    confirm = [this, title](const QString& q) { return QMessageBox::question(this, title, q) == QMessageBox::Yes; };
    inform = [this, title](const QString& t) { QMessageBox::information(this, title, t); };
    fail = [this, title](const QString& t) { QMessageBox::critical(this, title, t); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    programName_ = new QLabel(this);
    programName_->setObjectName(QStringLiteral("programName"));
    layout->addWidget(programName_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("cbUslovimanager"));
    layout->addWidget(list_, 1);
    conditionName_ = new QLabel(kConditionNameLabel, this);
    layout->addWidget(conditionName_);
    layout->addWidget(new QLabel(kDescriptionLabel, this));
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    layout->addWidget(description_);
    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton(kDeleteButton, this);
    deleteAll_ = new QPushButton(kDeleteAllButton, this);
    buttons->addWidget(delete_);
    buttons->addWidget(deleteAll_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setMode(mode);

    connect(list_, &QListWidget::currentRowChanged, this, &ConditionManagerPanel::showSelected);
    connect(delete_, &QPushButton::clicked, this, &ConditionManagerPanel::deleteSelected);
    connect(deleteAll_, &QPushButton::clicked, this, &ConditionManagerPanel::deleteAll);
    // The list is filled only after the signals are connected, and refresh clears the details
    // itself.
    refresh();
}

void ConditionManagerPanel::setMode(Mode mode)
{
    delete_->setVisible(mode == Mode::Delete);
    deleteAll_->setVisible(mode == Mode::Delete);
}

void ConditionManagerPanel::refresh()
{
    programName_->setText(kProgramNameLabel + QLatin1Char(' ') + program_.session().fileName());
    refill();
    // The details are reset after every reload, so they never show a condition that was read
    // before it.
    clearDetails();
}

void ConditionManagerPanel::refill()
{
    list_->clear();
    for (const ConditionListItem& item : program_.session().conditions()) {
        auto* w = new QListWidgetItem(item.name, list_);
        // The relay number, not the row position, identifies the condition when its details are
        // shown or it is deleted.
        w->setData(Qt::UserRole, item.relay);
    }
}

void ConditionManagerPanel::clearDetails()
{
    conditionName_->setText(kConditionNameLabel);
    description_->clear();
}

void ConditionManagerPanel::showSelected()
{
    QListWidgetItem* item = list_->currentItem();
    // The list has no current item when it is empty or has just been cleared; the labels then
    // return to their empty state.
    if (!item) {
        clearDetails();
        return;
    }
    const ConditionDetails d = program_.session().details(item->data(Qt::UserRole).toInt());
    conditionName_->setText(d.nameLabel);
    description_->setText(d.description);
}

void ConditionManagerPanel::selectRelay(int relay, const QString& ftNaziv)
{
    const int index = program_.session().conditionIndexForRelay(relay, ftNaziv);
    // conditionIndexForRelay gives a negative index when the relay has no listed condition; the
    // selection and details are then cleared as well.
    list_->setCurrentRow(index);
    if (index < 0) {
        list_->clearSelection();
        clearDetails();
    }
}

void ConditionManagerPanel::deleteSelected()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item || !confirm(kDeleteConditionQuestion))
        return;
    const ProgramOutcome outcome = program_.deleteCondition(item->data(Qt::UserRole).toInt());
    // On failure only the error is shown, and the list and details are left as they were.
    if (outcome.status == ProgramOutcome::Status::Failed) {
        fail(outcome.message);
        return;
    }
    refill();
    clearDetails();
    // The notice appears only when outcome.done() holds. Other outcomes that are not Failed still
    // refill the list, but silently. An empty message falls back to the standard text.
    if (outcome.done())
        inform(outcome.message.isEmpty() ? kConditionDeleted : outcome.message);
}

void ConditionManagerPanel::deleteAll()
{
    const int count = list_->count(); // the conditions the user sees listed
    // With nothing listed it returns without asking.
    if (count == 0 || !confirm(deleteAllQuestion(count)))
        return;
    const ProgramOutcome outcome = program_.deleteAllConditions();
    if (outcome.status == ProgramOutcome::Status::Failed) {
        fail(outcome.message);
        return;
    }
    refill();
    clearDetails();
    // Unlike deleteSelected, any outcome that is not Failed gets a notice here.
    inform(outcome.message.isEmpty() ? kConditionsDeleted : outcome.message);
}

QString ConditionManagerPanel::nameLabel() const
{
    return conditionName_->text();
}

QString ConditionManagerPanel::descriptionText() const
{
    return description_->text();
}

ConditionManagerDialog::ConditionManagerDialog(ProgramBinding& program, Mode mode, QWidget* parent)
    : QDialog(parent), panel_(new ConditionManagerPanel(program, mode, this)), confirm(panel_->confirm),
      inform(panel_->inform), fail(panel_->fail)
{
    setWindowTitle(QStringLiteral("Conditions"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace ha
