#pragma once

// The condition manager: the program's conditions by name, each one's name
// and description, and (when deleting) "Delete" and "Delete all".

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace ha {

class ProgramBinding;

class ConditionManagerDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Preview, Delete };

    ConditionManagerDialog(ProgramBinding& program, Mode mode, QWidget* parent = nullptr);

    // Questions and notices go through these; tests answer them.
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> inform;
    std::function<void(const QString&)> fail;

    QListWidget* list() const { return list_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* deleteAllButton() const { return deleteAll_; }
    QString nameLabel() const;
    QString descriptionText() const;
    void selectRelay(int relay, const QString& ftNaziv); // "Delete condition" on a relay

    void deleteSelected();
    void deleteAll();

private:
    void refill();
    void showSelected();
    void clearDetails();

    ProgramBinding& program_;
    QListWidget* list_;
    QLabel* programName_;
    QLabel* conditionName_;
    QLabel* description_;
    QPushButton* delete_;
    QPushButton* deleteAll_;
};

} // namespace ha
