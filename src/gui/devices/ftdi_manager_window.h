#pragma once

// "FTDI Devices Manager": the attached and missing FTDI devices with Define,
// Delete, Detect, "Close and restart devices" and Close. Shown non-modally.

#include "engine/board_manager.h"
#include "gui/devices/define_device_dialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace ha {

class AutomationEngine;

class FtdiManagerWindow : public QWidget {
    Q_OBJECT
public:
    explicit FtdiManagerWindow(AutomationEngine& engine, QWidget* parent = nullptr);
    ~FtdiManagerWindow() override;

    // Yes/No questions; the default asks with a message box.
    void setConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }
    // Messages of this window and of the define dialog; the default shows boxes.
    void setMessageSink(DefineDeviceDialog::MessageSink sink) { sink_ = std::move(sink); }

    // FTDIDevices1Click: show, bring to front.
    void showManager();

    BoardManagerModel& model() { return model_; }
    QLabel* heading() const { return heading_; }
    QTreeWidget* list() const { return list_; }
    QPushButton* defineButton() const { return define_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* detectButton() const { return detect_; }
    QPushButton* restartButton() const { return restart_; }
    QPushButton* closeButton() const { return close_; }
    QProgressBar* progress() const { return progress_; }
    // The define dialog while it is open (window-modal, no nested event loop).
    DefineDeviceDialog* defineDialog() const { return dialog_; }

    void defineClicked();
    void deleteClicked();
    void detectClicked();
    void restartClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void refreshButtons();
    int selectedRow() const;
    bool ask(const QString& question);
    void tell(DefineDeviceDialog::MessageKind kind, const QString& text);

    AutomationEngine& engine_;
    BoardManagerModel model_;
    std::function<bool(const QString&)> confirm_;
    DefineDeviceDialog::MessageSink sink_;
    QLabel* heading_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* define_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* detect_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* close_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPointer<DefineDeviceDialog> dialog_;
};

} // namespace ha
