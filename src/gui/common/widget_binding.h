#pragma once

// Small helpers for windows that show a GUI-free model: radio groups that can
// have no choice, and lists refilled from the model without losing their place.

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QBoxLayout;
class QGridLayout;
class QLabel;

namespace ha {

// Radio buttons in a new exclusive group, ids 0.. in order, added to `layout`.
QButtonGroup* radioGroup(QWidget* parent, QBoxLayout* layout, std::initializer_list<const char*> captions,
                         const QString& objectName);

// Checks button `id`, or none for -1 (an exclusive group cannot uncheck by itself).
void setChoice(QButtonGroup* group, int id);

// Enables or disables every button of the group.
void setGroupEnabled(QButtonGroup* group, bool enabled);

// Fills `list` with `texts` when they differ from its items, and selects `row` (-1: none).
void showList(QListWidget* list, const QStringList& texts, int row, bool enabled);

// A line edit that reports being left (the weekly time fields' order checks
// run as the focus moves on; a popup or another window taking it does not count).
class LeavingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> left;

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

// A value shown between a down and an up arrow button in `grid` row `row`
// (caption in `column`, then down, value, up); `step` gets -1 or +1. Returns the value's label.
QLabel* stepper(const QString& caption, const QString& name, QWidget* parent, QGridLayout* grid, int row,
                std::function<void(int)> step, int column = 0);

} // namespace ha
