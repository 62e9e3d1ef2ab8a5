#pragma once

// The software update's network side on QNetworkAccessManager: the product
// page for the check, then HEAD, the published SHA-256 sum and GET for the
// download. Qt runs the transfers on its own network thread; the calls here
// return at once and the answers come back as signals, so the automation
// tick never waits for a server.
//
// Only https addresses are fetched, with TLS 1.2 or newer and a verified
// certificate; an HTTP error status is an error, never a file. A download is
// never run: it is written to a temporary file in the download folder, checked
// against "<address>.sha256" when the site publishes one (refused and deleted
// on a mismatch), and only then given its unique final name.

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkRequest;
class QTemporaryFile;

namespace ha {

struct UpdateCheckResult {
    bool ok = false;
    QString error;      // why the page could not be read
    QString webVersion; // `FWebversion`: the published version, empty when the page has none
};

struct UpdateDownloadResult {
    enum class Checksum { NotPublished, Verified };
    bool ok = false;
    QString error;      // why nothing was kept
    QString path;       // the saved file
    Checksum checksum = Checksum::NotPublished;
    QString sha256;     // of the saved file, lower-case hex
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static QString userAgent();

    explicit UpdateClient(QObject* parent = nullptr);
    ~UpdateClient() override;

    // Trust only the certificates in this PEM file (a private CA) instead of the system's.
    bool setCaFile(const QString& path, QString* error = nullptr);
    // A transfer that stalls for this long is given up.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // Where downloads are saved; the user's download folder unless set.
    void setDownloadFolder(const QString& folder) { downloadFolder_ = folder; }
    QString downloadFolder() const;

    bool busy() const { return reply_ != nullptr; }
    // The product page as text; checkFinished() follows.
    void check(const QUrl& productPage);
    // HEAD, the published sum, GET; sizeKnown(), progress() and downloadFinished() follow.
    void download(const QUrl& url);
    // Ends a transfer under way; nothing is kept and no finished signal follows.
    void abort();

    // `FSize`: the content length the HEAD reported (0 when none).
    qint64 size() const { return FSize; }

    // The address of the sum published next to a download.
    static QUrl checksumUrl(const QUrl& download);
    // The first 64-digit hex word of a sum file ("<hex>  <name>" or the bare sum), lower-case.
    static QString parseSha256(const QByteArray& text);
    // The file name a download is saved under: the address's last path
    // segment without leading dots, or "CV_HomeAutomation" when there is none.
    static QString downloadFileName(const QUrl& url);
    // "name.ext", else "name (1).ext", "name (2).ext", ... not yet in `folder`.
    static QString uniquePath(const QString& folder, const QString& fileName, int attempt);

signals:
    void checkFinished(const ha::UpdateCheckResult& result);
    void sizeKnown(qint64 size);
    void progress(qint64 done, qint64 size);
    void downloadFinished(const ha::UpdateDownloadResult& result);

private:
    enum class Stage { None, Check, Head, Sum, Get };
    QNetworkRequest request(const QUrl& url) const;
    void start(Stage stage, QNetworkReply* reply);
    static QString replyError(QNetworkReply* reply);
    static QString httpsProblem(const QUrl& url);
    void onFinished(QNetworkReply* reply);
    void onHeadFinished(QNetworkReply* reply);
    void onSumFinished(QNetworkReply* reply);
    void startGet();
    void onGetData();
    void onGetFinished(QNetworkReply* reply);
    void failDownload(const QString& error);
    void finishDownload();
    void resetDownload();

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    Stage stage_ = Stage::None;
    int timeoutMs_ = kDefaultTimeoutMs;
    bool customCa_ = false;
    QList<QSslCertificate> ca_;
    QString downloadFolder_;

    // The download under way.
    QUrl url_;
    qint64 FSize = 0;
    QString expectedSha256_;
    std::unique_ptr<QTemporaryFile> file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QString writeError_;
};

} // namespace ha
