/*
 * Shows the versions of a found update and downloads it through the shared UpdateClient. The
 * Download button starts client_.download, and the client's progress signals move the gauge and
 * label through HttpWork. downloadFinished reaches onFinished, which on failure offers the browser
 * and on success reports the saved file and its checksum. downloading_ ties client signals to a
 * download this dialog started, and reject aborts a running one. The question, the saved notice
 * and opening addresses go through replaceable function members.
 */
#include "gui/shell/update_dialog.h"

#include "update/version_tag.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ha {

UpdateDialog::UpdateDialog(UpdateClient& client, QWidget* parent) : QDialog(parent), client_(client)
{
    // The object names let code and tests find the widgets with findChild.
    setObjectName(QStringLiteral("TFormUpdate"));
    setWindowTitle(QStringLiteral("Update program"));
    auto* layout = new QVBoxLayout(this);
    newVersion_ = new QLabel(this);
    newVersion_->setObjectName(QStringLiteral("lbnewversion"));
    QFont bold = newVersion_->font();
    bold.setBold(true);
    newVersion_->setFont(bold);
    currentVersion_ = new QLabel(this);
    currentVersion_->setObjectName(QStringLiteral("lbcurrentversion"));
    labelpercent_ = new QLabel(this);
    labelpercent_->setObjectName(QStringLiteral("labelpercent"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // The gauge runs from 0 to 100, and the format shows the value as a percentage.
    progress_->setRange(0, 100);
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->setMinimumWidth(360);
    layout->addWidget(newVersion_);
    layout->addWidget(currentVersion_);
    layout->addSpacing(8);
    layout->addWidget(labelpercent_);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    btndownload_ = new QPushButton(QStringLiteral("Download"), this);
    btndownload_->setObjectName(QStringLiteral("btndownload"));
    btnpreview_ = new QPushButton(QStringLiteral("What's new"), this);
    btnpreview_->setObjectName(QStringLiteral("btnpreview"));
    btnclose_ = new QPushButton(QStringLiteral("Exit"), this);
    btnclose_->setObjectName(QStringLiteral("btnclose"));
    buttons->addWidget(btndownload_);
    buttons->addWidget(btnpreview_);
    buttons->addStretch(1);
    buttons->addWidget(btnclose_);
    layout->addLayout(buttons);
    // Pressing Enter in the dialog presses Download.
    btndownload_->setDefault(true);

    connect(btndownload_, &QPushButton::clicked, this, &UpdateDialog::btndownloadClick);
    connect(btnpreview_, &QPushButton::clicked, this, &UpdateDialog::btnpreviewClick);
    connect(btnclose_, &QPushButton::clicked, this, &UpdateDialog::btncloseClick);
    connect(&client_, &UpdateClient::progress, this, &UpdateDialog::HttpWork);
    // Once the client reports the total size, the gauge goes back to 0 before progress arrives.
    connect(&client_, &UpdateClient::sizeKnown, this, [this] { progress_->setValue(0); });
    connect(&client_, &UpdateClient::downloadFinished, this, &UpdateDialog::onFinished);

    // Only Yes returns true; No and closing the box both return false.
    ask = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    offerSaved = [this](const QString& text) {
        QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::NoButton, this);
        QPushButton* folder = box.addButton(QStringLiteral("Open folder"), QMessageBox::AcceptRole);
        QPushButton* news = box.addButton(QStringLiteral("What's new"), QMessageBox::ActionRole);
        box.addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
        box.setDefaultButton(folder);
        box.exec();
        // Closing the box without pressing a button counts as Close.
        if (box.clickedButton() == folder)
            return SavedChoice::OpenFolder;
        if (box.clickedButton() == news)
            return SavedChoice::WhatsNew;
        return SavedChoice::Close;
    };
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void UpdateDialog::setVersions(const QString& webVersion, const QString& currentVersion)
{
    newVersion_->setText(QStringLiteral("New version: ") + webVersion);
    currentVersion_->setText(QStringLiteral("Current version: ") + currentVersion);
    // Resets the label and gauge so that a reused dialog does not show an earlier download.
    labelpercent_->setText(QStringLiteral("Downloaded: 0%"));
    progress_->setValue(0);
}

void UpdateDialog::setAddresses(const QUrl& download, const QUrl& whatsNew)
{
    // FUrl serves both the download and the browser fallback after a failure.
    FUrl = download;
    whatsNew_ = whatsNew;
}

void UpdateDialog::btndownloadClick()
{
    // A second click, or a client already busy with something else, is ignored. The button stays
    // disabled until onFinished or reject.
    if (downloading_ || client_.busy())
        return;
    downloading_ = true;
    btndownload_->setEnabled(false);
    progress_->setValue(0);
    client_.download(FUrl);
}

void UpdateDialog::HttpWork(qint64 done, qint64 size)
{
    // Ignores progress from downloads not started here, and ignores an unknown size of zero or
    // less.
    if (!downloading_ || size <= 0)
        return; // without a length the gauge and the label stay as they are
    progress_->setValue(progressPercent(done, size));
    labelpercent_->setText(progressText(done, size));
    // repaint draws the label immediately instead of waiting for the event loop.
    labelpercent_->repaint();
}

QString UpdateDialog::savedText(const UpdateDownloadResult& result)
{
    QString text = QStringLiteral("Latest version is saved as:\r\n") + result.path + QStringLiteral("\r\n\r\n");
    // A Verified checksum gives the match sentence. Any other state shows the sum computed for the
    // file.
    if (result.checksum == UpdateDownloadResult::Checksum::Verified)
        text += QStringLiteral("It matches the SHA-256 sum published with it.");
    else
        text += QStringLiteral("No SHA-256 sum is published with it; its SHA-256 sum is:\r\n") + result.sha256;
    return text + QStringLiteral("\r\n\r\nThe program does not start it: install it yourself when you are ready.");
}

QString UpdateDialog::browserQuestion(const QString& error)
{
    return error + QStringLiteral("\r\n")
        + QStringLiteral("Would you like to try downloading latest version through your web browser?");
}

void UpdateDialog::onFinished(const UpdateDownloadResult& result)
{
    // Results that arrive after reject, or that belong to no download started here, are ignored.
    if (!downloading_)
        return;
    downloading_ = false;
    btndownload_->setEnabled(true);
    // last_ keeps the outcome of the most recent download, whether it succeeded or failed.
    last_ = result;
    if (!result.ok) {
        // On failure, Yes opens the download address in the browser, and the gauge stays where it
        // stopped.
        if (ask(browserQuestion(result.error)))
            openUrl(FUrl);
        return;
    }
    progress_->setValue(100);
    switch (offerSaved(savedText(result))) {
    // Opens the folder that contains the saved file, not the file itself.
    case SavedChoice::OpenFolder: openUrl(QUrl::fromLocalFile(QFileInfo(result.path).absolutePath())); break;
    case SavedChoice::WhatsNew: openUrl(whatsNew_); break;
    case SavedChoice::Close: break;
    }
}

void UpdateDialog::btnpreviewClick()
{
    openUrl(whatsNew_);
}

void UpdateDialog::btncloseClick()
{
    reject();
}

void UpdateDialog::reject()
{
    // Escape also arrives here through QDialog. Only a running download is aborted and its display
    // reset before the dialog closes as usual.
    if (downloading_) {
        downloading_ = false;
        client_.abort(); // nothing of it is kept
        btndownload_->setEnabled(true);
        labelpercent_->setText(QStringLiteral("Downloaded: 0%"));
        progress_->setValue(0);
    }
    QDialog::reject();
}

} // namespace ha
