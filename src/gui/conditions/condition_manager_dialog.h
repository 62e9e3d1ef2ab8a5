#pragma once

// The condition manager: the program's conditions by name, each one's name
// and description, and (when deleting) "Delete" and "Delete all". The panel is
// the settings window's "Conditions" page; the dialog shows it on its own.

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace ha {

class ProgramBinding;

class ConditionManagerPanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Preview, Delete };

    ConditionManagerPanel(ProgramBinding& program, Mode mode, QWidget* parent = nullptr);

    // Preview hides both delete buttons.
    void setMode(Mode mode);
    // Reads the program's conditions and name again.
    void refresh();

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
    QLabel* programName_;
    QListWidget* list_;
    QLabel* conditionName_;
    QLabel* description_;
    QPushButton* delete_;
    QPushButton* deleteAll_;
};

class ConditionManagerDialog : public QDialog {
    Q_OBJECT
public:
    using Mode = ConditionManagerPanel::Mode;

    ConditionManagerDialog(ProgramBinding& program, Mode mode, QWidget* parent = nullptr);

    ConditionManagerPanel* panel() const { return panel_; }
    QListWidget* list() const { return panel_->list(); }
    QPushButton* deleteButton() const { return panel_->deleteButton(); }
    QPushButton* deleteAllButton() const { return panel_->deleteAllButton(); }
    QString nameLabel() const { return panel_->nameLabel(); }
    QString descriptionText() const { return panel_->descriptionText(); }
    void selectRelay(int relay, const QString& ftNaziv) { panel_->selectRelay(relay, ftNaziv); }
    void deleteSelected() { panel_->deleteSelected(); }
    void deleteAll() { panel_->deleteAll(); }

private:
    ConditionManagerPanel* panel_;

public:
    // The panel's questions and notices.
    std::function<bool(const QString&)>& confirm;
    std::function<void(const QString&)>& inform;
    std::function<void(const QString&)>& fail;
};

} // namespace ha
