#pragma once

// "Update program" (TFormUpdate): the two versions, the download with its
// progress, "What's new" and "Exit". The download is never started: it is
// saved under a unique name in the user's download folder, checked against a
// published SHA-256 sum when there is one, and the user is offered its folder
// or the "What's new" page.

#include "update/update_client.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ha {

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateClient& client, QWidget* parent = nullptr);

    // Labels "New version: ", "Current version: ", "Downloaded: 0%" and the gauge at 0.
    void setVersions(const QString& webVersion, const QString& currentVersion);
    // `FUrl` and the "What's new" address.
    void setAddresses(const QUrl& download, const QUrl& whatsNew);

    void btndownloadClick(); // DownloadUpdate
    void btnpreviewClick();  // "What's new"
    void btncloseClick();    // "Exit"

    // What the user may do with a saved download.
    enum class SavedChoice { OpenFolder, WhatsNew, Close };
    static QString savedText(const UpdateDownloadResult& result);
    static QString browserQuestion(const QString& error);

    // Messages and the desktop go through these; tests replace them.
    std::function<bool(const QString& question)> ask; // Yes/No
    std::function<SavedChoice(const QString& text)> offerSaved;
    std::function<void(const QUrl&)> openUrl;

    QLabel* newVersionLabel() const { return newVersion_; }
    QLabel* currentVersionLabel() const { return currentVersion_; }
    QLabel* labelpercent() const { return labelpercent_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* downloadButton() const { return btndownload_; }
    bool downloading() const { return downloading_; }
    const UpdateDownloadResult& lastResult() const { return last_; }

protected:
    void reject() override; // Esc and the window's close button: as "Exit"

private:
    void HttpWork(qint64 done, qint64 size);
    void onFinished(const UpdateDownloadResult& result);

    UpdateClient& client_;
    QUrl FUrl;
    QUrl whatsNew_;
    bool downloading_ = false;
    UpdateDownloadResult last_;
    QLabel* newVersion_;
    QLabel* currentVersion_;
    QLabel* labelpercent_;
    QProgressBar* progress_;
    QPushButton* btndownload_;
    QPushButton* btnpreview_;
    QPushButton* btnclose_;
};

} // namespace ha
