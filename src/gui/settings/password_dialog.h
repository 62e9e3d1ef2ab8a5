#pragma once

// "Password": a new password for the web server's administrator ("qorvtelbu")
// or guest ("pelto"), at least 5 characters and typed twice; "Apply" stores it.

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ha {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // `store` writes the password (guest or not) at once; false with the reason.
    using Store = std::function<bool(bool guest, const QString& password, QString* error)>;
    PasswordDialog(Store store, QWidget* parent = nullptr);

    static QString adminUser() { return QStringLiteral("qorvtelbu"); }
    static QString guestUser() { return QStringLiteral("pelto"); }

    // Messages go through this; tests replace it.
    std::function<void(const QString&)> inform;

    // A text above the fields, e.g. the logins made for a fresh profile; hidden when empty.
    void setNote(const QString& text);
    QLabel* noteLabel() const { return note_; }

    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmField() const { return confirm_; }
    QComboBox* userField() const { return user_; }
    void btnapplyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Store store_;
    QLineEdit* password_;
    QLineEdit* confirm_;
    QComboBox* user_;
    QLabel* note_;
};

} // namespace ha
