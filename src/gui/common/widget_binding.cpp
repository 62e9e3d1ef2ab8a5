/*
 * Builds and refreshes Qt widgets from a model. Changes made by code run under a QSignalBlocker,
 * so the group's and list's own signals do not fire for them. radioGroup numbers its buttons in
 * caption order, and setChoice and setGroupEnabled work on those ids. LeavingLineEdit calls its
 * callback when it loses focus, and stepper lays out a value label between two auto-repeating
 * arrow buttons.
 */
#include "gui/common/widget_binding.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace ha {

QButtonGroup* radioGroup(QWidget* parent, QBoxLayout* layout, std::initializer_list<const char*> captions,
                         const QString& objectName)
{
    auto* group = new QButtonGroup(parent);
    group->setObjectName(objectName);
    int id = 0;
    for (const char* caption : captions) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
        // Buttons get names such as "mode0" and "mode1" for objectName "mode".
        button->setObjectName(objectName + QString::number(id));
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

void setChoice(QButtonGroup* group, int id)
{
    // Nothing is done when the requested button, or no button for -1, is already the checked
    // state.
    if (group->checkedId() == id)
        return;
    const QSignalBlocker block(group);
    if (id < 0) {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted only
        // while clearing.
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
        return;
    }
    // An id with no button leaves the current choice as it was.
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}

void setGroupEnabled(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* b : group->buttons())
        b->setEnabled(enabled);
}

void showList(QListWidget* list, const QStringList& texts, int row, bool enabled)
{
    const QSignalBlocker block(list);
    QStringList current;
    for (int i = 0; i < list->count(); ++i)
        current << list->item(i)->text();
    // Items are rebuilt only when the texts differ, so an unchanged list keeps its items.
    if (current != texts) {
        list->clear();
        list->addItems(texts);
    }
    // A row that is out of range, -1 included, clears both the current row and the selection.
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    list->setEnabled(enabled);
}

void LeavingLineEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (left && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        left();
}

QLabel* stepper(const QString& caption, const QString& name, QWidget* parent, QGridLayout* grid, int row,
                std::function<void(int)> step, int column)
{
    if (!caption.isEmpty())
        grid->addWidget(new QLabel(caption, parent), row, column);
    auto* value = new QLabel(parent);
    value->setObjectName(name);
    value->setMinimumWidth(60);
    value->setAlignment(Qt::AlignCenter);
    value->setFrameShape(QFrame::StyledPanel);
    auto* down = new QToolButton(parent);
    down->setObjectName(name + QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    // Holding an arrow repeats its click, so step keeps receiving -1 or +1.
    down->setAutoRepeat(true);
    auto* up = new QToolButton(parent);
    up->setObjectName(name + QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    grid->addWidget(down, row, column + 1);
    grid->addWidget(value, row, column + 2);
    grid->addWidget(up, row, column + 3);
    // The parent is the connection context, so the calls stop once the parent is destroyed.
    QObject::connect(down, &QToolButton::clicked, parent, [step] { step(-1); });
    QObject::connect(up, &QToolButton::clicked, parent, [step] { step(+1); });
    return value;
}

} // namespace ha
