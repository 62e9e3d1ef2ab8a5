/*
 * Builds the frame shared by the condition editor windows. The constructor makes a modal dialog
 * and a timer that calls the subclass's refreshDescription. addDescriptions and the button helpers
 * lay out the common widgets, and begin opens one row and starts the timer. Save and Apply both
 * pass the row from the subclass's edited() through save, which calls the saveRow hook only when a
 * row number above zero is set; done stops the timer however the window closes. addDescriptions
 * must run before begin, setDescription or descriptionText, because those use the label and text
 * area it creates.
 */
#include "gui/conditions/condition_editor_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ha {

ConditionEditorDialog::ConditionEditorDialog(const QString& objectName, int refreshMs, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setModal(true);
    setMinimumWidth(560);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timerdesc"));
    timer_->setInterval(refreshMs);
    // The timer does not start here: begin starts it and done stops it, so the description is
    // refreshed only while a row is open.
    connect(timer_, &QTimer::timeout, this, [this] { refreshDescription(); });
}

void ConditionEditorDialog::addDescriptions(QVBoxLayout* layout)
{
    layout->addWidget(new QLabel(QStringLiteral("Old description:"), this));
    oldDescription_ = new QLabel(this);
    oldDescription_->setObjectName(QStringLiteral("lbOldDescription"));
    oldDescription_->setWordWrap(true);
    oldDescription_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(oldDescription_);
    layout->addWidget(new QLabel(QStringLiteral("Description:"), this));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setReadOnly(true);
    description_->setMaximumHeight(64);
    layout->addWidget(description_);
}

namespace {

std::pair<QPushButton*, QPushButton*> buttonRow(QDialog* dialog, QVBoxLayout* layout, const QString& first,
                                                const QString& firstName, const QString& second,
                                                const QString& secondName)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* a = new QPushButton(first, dialog);
    a->setObjectName(firstName);
    auto* b = new QPushButton(second, dialog);
    b->setObjectName(secondName);
    for (QPushButton* button : {a, b}) {
        // With autoDefault off, neither button becomes a default button that Return would press
        // while the user types in an editor field.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    return {a, b};
}

} // namespace

QPushButton* ConditionEditorDialog::addSaveCancel(QVBoxLayout* layout, std::function<ConditionRow()> edited)
{
    const auto [save, cancel] = buttonRow(this, layout, QStringLiteral("Save"), QStringLiteral("btSave"),
                                          QStringLiteral("Cancel"), QStringLiteral("btCancel"));
    connect(save, &QPushButton::clicked, this, [this, edited] {
        // accept runs only when the write succeeded. On failure the window stays open with the
        // edits, and save also returns false when no hook or row is set.
        if (this->save(edited()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return save;
}

void ConditionEditorDialog::addApplyClose(QVBoxLayout* layout, std::function<ConditionRow()> edited)
{
    const auto [apply, close] = buttonRow(this, layout, QStringLiteral("Apply"), QStringLiteral("btApply"),
                                          QStringLiteral("Close"), QStringLiteral("btClose"));
    connect(apply, &QPushButton::clicked, this, [this, edited] {
        const ConditionRow row = edited();
        // edited() is called once, and applied receives the same row that was written, only after
        // a successful write; without an applied hook the Apply still writes.
        if (save(row) && applied)
            applied(rowNumber(), row);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void ConditionEditorDialog::begin(int rowNumber, const QString& oldDescription, const QString& title)
{
    rowNumber_ = rowNumber;
    oldDescription_->setText(oldDescription);
    setWindowTitle(title);
    timer_->start();
}

void ConditionEditorDialog::setDescription(const QString& text)
{
    // The comparison keeps each timer tick from resetting the text, which would also reset the
    // cursor, selection and scroll position of the area.
    if (description_->toPlainText() != text)
        description_->setPlainText(text);
}

QString ConditionEditorDialog::descriptionText() const
{
    return description_->toPlainText();
}

bool ConditionEditorDialog::save(const ConditionRow& row)
{
    // rowNumber_ stays 0 until begin sets it, so a save before begin, or with row 0, writes
    // nothing and returns false.
    return saveRow && rowNumber_ > 0 && saveRow(rowNumber_, row);
}

void ConditionEditorDialog::done(int result)
{
    // Stopping here covers accept, reject and Escape alike; the next begin starts the timer again.
    timer_->stop();
    QDialog::done(result);
}

} // namespace ha
