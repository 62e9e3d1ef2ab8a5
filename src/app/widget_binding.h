#pragma once

// Small helpers for windows that show a GUI-free model: radio groups that can
// have no choice, and lists refilled from the model without losing their place.

#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>
#include <QStringList>

#include <initializer_list>

class QBoxLayout;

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

} // namespace ha
