/*
 * Takes a new password for one of two users, checks its length and its confirmation, and then
 * passes it to the injected Store callback. All messages go through the replaceable inform hook,
 * which the constructor points at a message box. Both password fields are cleared each time the
 * dialog is shown. An optional note above the fields is sized to its widest line.
 */
#include "gui/settings/password_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

PasswordDialog::PasswordDialog(Store store, QWidget* parent) : QDialog(parent), store_(std::move(store))
{
    setWindowTitle(QStringLiteral("Password"));
    setObjectName(QStringLiteral("Tformpassword"));
    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lbNote"));
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);
    auto* form = new QFormLayout;
    user_ = new QComboBox(this);
    // The order matters: index 0 is the administrator and index 1 the guest, because btnapplyClick
    // derives the guest flag from currentIndex() == 1.
    user_->addItems({adminUser(), guestUser()});
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    confirm_ = new QLineEdit(this);
    confirm_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Username:"), user_);
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(QStringLiteral("Confirm Password"), confirm_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(apply, &QPushButton::clicked, this, &PasswordDialog::btnapplyClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // By default messages appear in an information box titled like the dialog; callers can replace
    // the hook after construction.
    inform = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
}

void PasswordDialog::setNote(const QString& text)
{
    note_->setText(text);
    // Empty text hides the label, so no blank row is left above the form.
    note_->setVisible(!text.isEmpty());
    // Wide enough that a login and its password stay on one line each.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, note_->fontMetrics().horizontalAdvance(line));
    // The minimum width is the widest line plus 8 px, capped at 720; lines of 300 and 500 px give
    // 508.
    note_->setMinimumWidth(std::min(widest + 8, 720));
}

void PasswordDialog::showEvent(QShowEvent* event)
{
    // Clearing on every show keeps passwords typed earlier out of a reopened dialog.
    password_->clear();
    confirm_->clear();
    QDialog::showEvent(event);
}

void PasswordDialog::btnapplyClick()
{
    const QString password = password_->text();
    // The checks run in order (length, match, store) and only the first failure is reported.
    // size() counts UTF-16 units, so "abcd" is rejected and "abcde" passes.
    if (password.size() < 5) {
        inform(QStringLiteral("Minimum password length is 5 characters!"));
        return;
    }
    if (password != confirm_->text()) {
        inform(QStringLiteral("Password is not confirmed!"));
        return;
    }
    QString error;
    // On failure the callback's error text is shown and the dialog stays open for another try.
    if (!store_(user_->currentIndex() == 1, password, &error)) {
        inform(error);
        return;
    }
    inform(QStringLiteral("Password is changed!"));
    // The success message is shown first, while the dialog is still open, and then the dialog
    // closes as accepted.
    accept();
}

} // namespace ha
