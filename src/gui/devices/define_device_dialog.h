/*
 * Declares the dialog that edits a DefineDeviceForm and saves it through a BoardManagerModel.
 * Accessors expose each widget and the form, and a sink can replace the message boxes.
 */
#pragma once

// "Define FTDI device properties": writes one device's section of devices.ini.

#include "boards/define_device_form.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ha {

class BoardManagerModel;

class DefineDeviceDialog : public QDialog {
    Q_OBJECT
public:
    // With no sink set, Error is shown as a critical box and Information as an information box.
    enum class MessageKind { Information, Error };
    using MessageSink = std::function<void(MessageKind, const QString&)>;

    // The form is taken by value, so edits never reach the caller's copy; the model is held by
    // reference and must outlive the dialog.
    DefineDeviceDialog(BoardManagerModel& model, DefineDeviceForm form, QWidget* parent = nullptr);

    // Where messages go; the default shows message boxes.
    void setMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    const DefineDeviceForm& form() const { return form_; }
    QComboBox* boardTypeBox() const { return boardType_; }
    QComboBox* inputOutputBox() const { return inputOutput_; }
    QComboBox* firstRelayBox() const { return firstRelay_; }
    QLineEdit* lastRelayEdit() const { return lastRelay_; }
    QComboBox* outputContactsBox() const { return outputContacts_; }
    QCheckBox* sensorInterfaceBox() const { return sensor_; }
    QLineEdit* customDescriptionEdit() const { return description_; }
    QPushButton* saveButton() const { return save_; }

    void save();

private:
    void refresh();
    void tell(MessageKind kind, const QString& text);

    BoardManagerModel& model_;
    DefineDeviceForm form_;
    MessageSink sink_;
    // True while refresh writes the widgets, so their change signals are ignored.
    bool refreshing_ = false;
    QComboBox* boardType_ = nullptr;
    QComboBox* inputOutput_ = nullptr;
    QComboBox* firstRelay_ = nullptr;
    QLineEdit* lastRelay_ = nullptr;
    QComboBox* outputContacts_ = nullptr;
    QCheckBox* sensor_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace ha
