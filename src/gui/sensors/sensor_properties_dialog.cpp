/*
 * Shows one sensor row's description, editable name, hardware ID and adapter, read once from the
 * station's model when the dialog is built. The labels carry object names so that text() can
 * return them. Apply renames the row through the model and keeps the dialog open; Close rejects
 * it.
 */
#include "gui/sensors/sensor_properties_dialog.h"

#include "runtime/sensor_station.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

SensorPropertiesDialog::SensorPropertiesDialog(SensorStation& station, int row, QWidget* parent)
    : QDialog(parent), station_(station), row_(row)
{
    setWindowTitle(QStringLiteral("Sensor properties"));
    // The labels are filled from this row only here and are not refreshed if the model changes
    // while the dialog is open.
    const SensorListRow& r = station_.model().row(row);
    auto* layout = new QVBoxLayout(this);
    auto add = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
    };
    add("type", QStringLiteral("Type: ") + r.description);
    name_ = new QLineEdit(r.name, this);
    name_->setObjectName(QStringLiteral("name"));
    layout->addWidget(name_);
    add("hardwareId", QStringLiteral("Hardware ID: ") + r.id);
    // Without an acquisition thread the adapter is not queried and "Not available" is shown.
    const QString adapter = station_.acquisition().thread() ? station_.acquisition().adapterText()
                                                            : QStringLiteral("Not available");
    add("adapterType", QStringLiteral("Adapter Type: ") + adapter);
    // The hint is shown only when the station has no sensor component for this hardware ID.
    if (!station_.hasSensorComponent(r.id))
        add("hint", QStringLiteral("Drag sensor on image in order to change sensor name!"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Apply has ApplyRole, so it neither accepts nor closes the dialog.
    connect(applyButton, &QPushButton::clicked, this, &SensorPropertiesDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SensorPropertiesDialog::apply()
{
    // The name is trimmed, so " Hall " is stored as "Hall"; an empty or blank entry is ignored and
    // the row keeps its old name.
    const QString name = name_->text().trimmed();
    if (!name.isEmpty())
        station_.model().setName(row_, name);
}

QString SensorPropertiesDialog::text(const QString& objectName) const
{
    // Only labels are found, so text("name") returns an empty string because the name is a line
    // edit.
    const auto* l = findChild<QLabel*>(objectName);
    return l ? l->text() : QString();
}

} // namespace ha
