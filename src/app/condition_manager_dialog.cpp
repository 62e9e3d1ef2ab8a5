/*
 * Dialog over a program's conditions: the list is filled from the session, and each row carries
 * its relay number, which is the key for showing details and for deleting through ProgramBinding.
 * After a delete that does not fail, the list is rebuilt from the session and the details are
 * cleared. Questions and notices go through the confirm, inform and fail members, which the
 * constructor sets to message boxes and callers may replace.
 */
#include "app/condition_manager_dialog.h"

#include "app/program_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

using namespace program_texts;

ConditionManagerDialog::ConditionManagerDialog(ProgramBinding& program, Mode mode, QWidget* parent)
    : QDialog(parent), program_(program)
{
    setWindowTitle(QStringLiteral("Conditions"));
    resize(520, 420);
    // Default answers go through modal message boxes with the dialog's title.
    confirm = [this](const QString& q) { return QMessageBox::question(this, windowTitle(), q) == QMessageBox::Yes; };
    inform = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };
    fail = [this](const QString& t) { QMessageBox::critical(this, windowTitle(), t); };

    auto* layout = new QVBoxLayout(this);
    programName_ = new QLabel(kProgramNameLabel + QLatin1Char(' ') + program_.session().fileName(), this);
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
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(delete_);
    buttons->addWidget(deleteAll_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // In Preview mode only the list and the details are shown.
    delete_->setVisible(mode == Mode::Delete);
    deleteAll_->setVisible(mode == Mode::Delete);

    connect(list_, &QListWidget::currentRowChanged, this, &ConditionManagerDialog::showSelected);
    connect(delete_, &QPushButton::clicked, this, &ConditionManagerDialog::deleteSelected);
    connect(deleteAll_, &QPushButton::clicked, this, &ConditionManagerDialog::deleteAll);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The list is filled last, after its signals are connected.
    refill();
}

void ConditionManagerDialog::refill()
{
    // Clearing drops the current row, so details must be cleared by the caller after a rebuild.
    list_->clear();
    for (const ConditionListItem& item : program_.session().conditions()) {
        auto* w = new QListWidgetItem(item.name, list_);
        // The relay number, not the row, identifies the condition for details and deletion.
        w->setData(Qt::UserRole, item.relay);
    }
}

void ConditionManagerDialog::clearDetails()
{
    conditionName_->setText(kConditionNameLabel);
    description_->clear();
}

void ConditionManagerDialog::showSelected()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item) {
        clearDetails();
        return;
    }
    // Details come from the session for that relay, not from the list text.
    const ConditionDetails d = program_.session().details(item->data(Qt::UserRole).toInt());
    conditionName_->setText(d.nameLabel);
    description_->setText(d.description);
}

void ConditionManagerDialog::selectRelay(int relay, const QString& ftNaziv)
{
    // The session's index is used as a row directly, which holds because refill adds rows in the
    // session's own order.
    const int index = program_.session().conditionIndexForRelay(relay, ftNaziv);
    list_->setCurrentRow(index);
    // A negative index means the relay has no condition: the current row is already unset, and
    // selection and details are cleared too.
    if (index < 0) {
        list_->clearSelection();
        clearDetails();
    }
}

void ConditionManagerDialog::deleteSelected()
{
    QListWidgetItem* item = list_->currentItem();
    // Nothing happens without a selected row or when the question is declined.
    if (!item || !confirm(kDeleteConditionQuestion))
        return;
    const ProgramOutcome outcome = program_.deleteCondition(item->data(Qt::UserRole).toInt());
    // On failure the message is shown and the list is left as it was.
    if (outcome.status == ProgramOutcome::Status::Failed) {
        fail(outcome.message);
        return;
    }
    refill();
    clearDetails();
    // Only a completed outcome is announced, with the generic text when it has no message; other
    // non-failed outcomes refresh silently.
    if (outcome.done())
        inform(outcome.message.isEmpty() ? kConditionDeleted : outcome.message);
}

void ConditionManagerDialog::deleteAll()
{
    const int count = program_.session().conditionCount();
    // With no conditions nothing is asked; the question includes the count.
    if (count == 0 || !confirm(deleteAllQuestion(count)))
        return;
    const ProgramOutcome outcome = program_.deleteAllConditions();
    if (outcome.status == ProgramOutcome::Status::Failed) {
        fail(outcome.message);
        return;
    }
    refill();
    clearDetails();
    // Unlike a single delete, every outcome that did not fail is announced.
    inform(outcome.message.isEmpty() ? kConditionsDeleted : outcome.message);
}

QString ConditionManagerDialog::nameLabel() const
{
    return conditionName_->text();
}

QString ConditionManagerDialog::descriptionText() const
{
    return description_->text();
}

} // namespace ha
