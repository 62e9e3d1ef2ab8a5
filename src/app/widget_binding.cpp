#include "app/widget_binding.h"

#include <QBoxLayout>

namespace ha {

QButtonGroup* radioGroup(QWidget* parent, QBoxLayout* layout, std::initializer_list<const char*> captions,
                         const QString& objectName)
{
    auto* group = new QButtonGroup(parent);
    group->setObjectName(objectName);
    int id = 0;
    for (const char* caption : captions) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
        button->setObjectName(objectName + QString::number(id));
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

void setChoice(QButtonGroup* group, int id)
{
    if (group->checkedId() == id)
        return;
    const QSignalBlocker block(group);
    if (id < 0) {
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
        return;
    }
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
    if (current != texts) {
        list->clear();
        list->addItems(texts);
    }
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    list->setEnabled(enabled);
}

} // namespace ha
