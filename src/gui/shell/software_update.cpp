/*
 * mndownloadClick records the download address and asks the update client for the product page.
 * The answer arrives later through the client's checkFinished in onChecked. onChecked compares the
 * published version with the running one and picks the update dialog, the no-update notice or an
 * error. Messages go through three replaceable function members, which the constructor sets to
 * message boxes. One UpdateDialog is created at the first newer version and reused after that.
 * checkFinished is emitted on every outcome.
 */
#include "gui/shell/software_update.h"

#include "gui/shell/update_dialog.h"
#include "update/running_version.h"
#include "update/version_tag.h"

#include <QMessageBox>
#include <QPushButton>

namespace ha {

SoftwareUpdate::SoftwareUpdate(const SettingsModel& settings, QWidget* window, QObject* parent)
    : QObject(parent), FCurrentVersion(runningVersion()), settings_(settings), window_(window)
{
    // client_ is a member, so this connection lives exactly as long as this object.
    connect(&client_, &UpdateClient::checkFinished, this, &SoftwareUpdate::onChecked);
    showError = [this](const QString& text) {
        QMessageBox::critical(window_, QStringLiteral("Corvane Automation"), text);
    };
    // The notice has a single Exit button, in the accept role.
    showNoUpdate = [this](const QString& web, const QString& current) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Update info"), noUpdateTitle(), QMessageBox::NoButton,
                        window_);
        box.setInformativeText(versionsText(web, current) + QStringLiteral("\r\n\r\n") + noUpdateFooter());
        box.addButton(QStringLiteral("Exit"), QMessageBox::AcceptRole);
        box.exec();
    };
    runDialog = [](UpdateDialog& dialog) { dialog.exec(); };
}

SoftwareUpdate::~SoftwareUpdate()
{
    // The dialog is parented to window_, not to this object, so it is deleted here. The QPointer
    // reads null if it is already gone.
    delete dialog_.data();
}

QString SoftwareUpdate::versionsText(const QString& web, const QString& current)
{
    return QStringLiteral("New version: ") + web + QStringLiteral("\r\n") + QStringLiteral("Current version: ")
        + current;
}

QString SoftwareUpdate::olderText(const QString& web, const QString& current)
{
    return QStringLiteral("New version number is lesser than current, contact program developer!\r\n")
        + versionsText(web, current);
}

QString SoftwareUpdate::connectErrorText(const QString& error)
{
    return error + QStringLiteral("\r\n") + QStringLiteral("Unable to connect to server...");
}

void SoftwareUpdate::mndownloadClick()
{
    // A click while the client is busy does nothing; nothing is queued.
    if (client_.busy())
        return;
    const Settings& s = settings_.current();
    // The download address is read at click time, so a changed setting applies from the next
    // check.
    FUrl = QUrl(s.updateDownload);
    checking_ = true;
    client_.check(QUrl(s.updateProductPage));
}

void SoftwareUpdate::onChecked(const UpdateCheckResult& result)
{
    // Ignores client results that a click here did not start.
    if (!checking_)
        return;
    checking_ = false;
    if (!result.ok) {
        showError(connectErrorText(result.error));
        emit checkFinished();
        return;
    }
    FWebversion = result.webVersion;
    // A positive order means the published version is newer. An empty published version never
    // counts as newer.
    const int order = compareVersions(FWebversion, FCurrentVersion);
    if (order > 0 && !FWebversion.isEmpty()) {
        if (!dialog_)
            dialog_ = new UpdateDialog(client_, window_);
        dialog_->setVersions(FWebversion, FCurrentVersion);
        dialog_->setAddresses(FUrl, QUrl(settings_.current().updateWhatsNew));
        // Emitted before runDialog because the modal dialog would hold the signal back until it
        // closes.
        emit checkFinished();
        runDialog(*dialog_);
        return;
    }
    // Equal versions give the no-update notice. A lower or empty published version gives the error
    // text.
    if (order < 0 || FWebversion.isEmpty())
        showError(olderText(FWebversion, FCurrentVersion));
    else
        showNoUpdate(FWebversion, FCurrentVersion);
    emit checkFinished();
}

} // namespace ha
