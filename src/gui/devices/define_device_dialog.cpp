/*
 * Lets the user choose one detected device's board type, input/output, relay range, output
 * contacts and sensor options, then hands the edited form to the board manager model to save.
 * Every combo box and the sensor check box write into the dialog's own DefineDeviceForm and then
 * call refresh. refresh rewrites all widgets from the form, so values, enabled states and
 * visibility are all derived there. Messages go through tell, which uses an injected sink or
 * message boxes, and save closes the dialog only when the model reports the definition saved.
 */
#include "gui/devices/define_device_dialog.h"

#include "engine/board_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

DefineDeviceDialog::DefineDeviceDialog(BoardManagerModel& model, DefineDeviceForm form, QWidget* parent)
    : QDialog(parent), model_(model), form_(std::move(form))
{
    setWindowTitle(QStringLiteral("Define FTDI device properties"));
    setObjectName(QStringLiteral("DefineDeviceDialog"));

    // The chip ID and type are plain labels set once; no handler changes them later.
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Chip ID"), new QLabel(form_.chipId(), this));
    fields->addRow(QStringLiteral("Chip type"), new QLabel(form_.chipType(), this));

    boardType_ = new QComboBox(this);
    boardType_->addItems(DefineDeviceForm::boardTypeItems());
    fields->addRow(QStringLiteral("FTDI board type"), boardType_);

    inputOutput_ = new QComboBox(this);
    inputOutput_->addItems(DefineDeviceForm::inputOutputItems());
    fields->addRow(QStringLiteral("Input\\Output"), inputOutput_);

    auto* range = new QHBoxLayout;
    firstRelay_ = new QComboBox(this);
    firstRelay_->addItems(DefineDeviceForm::firstRelayItems());
    // Read-only because the form computes the last relay from the other choices; refresh writes it
    // as a number.
    lastRelay_ = new QLineEdit(this);
    lastRelay_->setReadOnly(true);
    range->addWidget(firstRelay_);
    range->addWidget(lastRelay_);
    fields->addRow(QStringLiteral("First and last Relay"), range);

    outputContacts_ = new QComboBox(this);
    outputContacts_->addItems(DefineDeviceForm::outputContactItems());
    fields->addRow(QString(), outputContacts_);

    sensor_ = new QCheckBox(QStringLiteral("FT232 Sensor Interface"), this);
    fields->addRow(QString(), sensor_);
    description_ = new QLineEdit(this);
    descriptionLabel_ = new QLabel(QStringLiteral("Custom description"), this);
    fields->addRow(descriptionLabel_, description_);

    save_ = new QPushButton(QStringLiteral("Save"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // The handlers are connected only after every combo box has been filled, so the index changes
    // caused by addItems reach no handler.
    connect(boardType_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // refresh sets each combo's index from the form, which emits currentIndexChanged again;
        // the refreshing_ flag makes those echoes return without writing back into the form.
        if (refreshing_)
            return;
        const QString message = form_.setBoardType(index);
        // The widgets are updated before any message is shown, so the box appears over the new
        // state.
        refresh();
        if (!message.isEmpty())
            tell(MessageKind::Information, message);
    });
    connect(inputOutput_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_) {
            form_.setInputOutput(index);
            refresh();
        }
    });
    connect(firstRelay_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_) {
            form_.setFirstRelayIndex(index);
            refresh();
        }
    });
    connect(outputContacts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_) {
            form_.setOutputContacts(index);
            refresh();
        }
    });
    connect(sensor_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!refreshing_) {
            form_.setSensorInterface(checked);
            refresh();
        }
    });
    // textEdited fires only when the user types, not on setText from refresh, and no refresh
    // follows, so the edit box is not rewritten while the user types.
    connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) { form_.setCustomDescription(text); });
    connect(save_, &QPushButton::clicked, this, &DefineDeviceDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Brings every widget in line with the form as passed in, since addItems left each box at its
    // first entry.
    refresh();
}

void DefineDeviceDialog::refresh()
{
    // Set for the whole pass; every handler except the description one checks it.
    refreshing_ = true;
    boardType_->setCurrentIndex(form_.boardType());
    inputOutput_->setCurrentIndex(form_.inputOutput());
    inputOutput_->setEnabled(form_.inputOutputEnabled());
    firstRelay_->setCurrentIndex(form_.firstRelayIndex());
    firstRelay_->setEnabled(form_.firstRelayEnabled());
    lastRelay_->setText(QString::number(form_.lastRelay()));
    outputContacts_->setCurrentIndex(form_.outputContacts());
    outputContacts_->setEnabled(form_.outputContactsEnabled());
    sensor_->setChecked(form_.sensorInterface());
    sensor_->setVisible(form_.sensorControlsVisible());
    // Rewrites the box only when the text differs, so an unchanged description keeps the user's
    // cursor and undo history.
    if (description_->text() != form_.customDescription())
        description_->setText(form_.customDescription());
    description_->setVisible(form_.sensorControlsVisible());
    descriptionLabel_->setVisible(form_.sensorControlsVisible());
    save_->setEnabled(form_.saveEnabled());
    refreshing_ = false;
}

void DefineDeviceDialog::tell(MessageKind kind, const QString& text)
{
    // An injected sink takes every message and no box is shown.
    if (sink_) {
        sink_(kind, text);
        return;
    }
    if (kind == MessageKind::Error)
        QMessageBox::critical(this, windowTitle(), text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

void DefineDeviceDialog::save()
{
    // save is public, so it re-checks the form instead of relying on the button being disabled.
    if (!form_.saveEnabled())
        return;
    const DefineSaveResult result = model_.saveDefinition(form_);
    // Every message is passed on in the model's order, whether or not the save succeeded; Error
    // maps to an error box and any other kind to information.
    for (const auto& m : result.messages)
        tell(m.kind == DefineSaveResult::Kind::Error ? MessageKind::Error : MessageKind::Information, m.text);
    // On failure the dialog stays open with the user's choices intact.
    if (result.saved)
        accept();
}

} // namespace ha
