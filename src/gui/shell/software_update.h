#pragma once

// "Update software" (mndownloadClick): reads the published version from the
// product page without waiting for it (the answer comes back through the event
// loop, so the automation tick goes on), compares it with the running version
// and shows the update dialog, the "no update" notice or the error.

#include "config/settings_model.h"
#include "gui/shell/update_dialog.h"
#include "update/update_client.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWidget;

namespace ha {


class SoftwareUpdate : public QObject {
    Q_OBJECT
public:
    SoftwareUpdate(const SettingsModel& settings, QWidget* window, QObject* parent = nullptr);
    ~SoftwareUpdate() override;

    UpdateClient& client() { return client_; }
    // The check; a second click while one runs does nothing.
    void mndownloadClick();
    bool checking() const { return client_.busy() && checking_; }

    QString FCurrentVersion; // the running version (runningVersion() unless set)
    QString FWebversion;
    QUrl FUrl;

    // Texts of the outcomes.
    static QString olderText(const QString& web, const QString& current);
    static QString versionsText(const QString& web, const QString& current);
    static QString noUpdateTitle() { return QStringLiteral("There is no update available"); }
    static QString noUpdateFooter()
    {
        return QStringLiteral("You are running latest release of Corvane Automation program");
    }
    static QString connectErrorText(const QString& error);

    // Messages go through these; tests replace them.
    std::function<void(const QString& text)> showError;
    std::function<void(const QString& web, const QString& current)> showNoUpdate; // the "Update info" notice
    std::function<void(UpdateDialog& dialog)> runDialog;                          // modal

    UpdateDialog* dialog() const { return dialog_; }

signals:
    void checkFinished();

private:
    void onChecked(const UpdateCheckResult& result);

    const SettingsModel& settings_;
    QWidget* window_;
    UpdateClient client_;
    bool checking_ = false;
    QPointer<UpdateDialog> dialog_;
};

} // namespace ha
