/*
 * Reads the published version from a product page and downloads an update file over https only.
 * check sends one GET and reports the parsed version. download runs a chain of requests, each
 * started from the previous one's onFinished: a HEAD for the size, a GET of the same path plus
 * ".sha256", then a GET of the file itself. The body is hashed and written to a dot-prefixed
 * temporary file as it arrives. On completion the hash is compared with any published sum and the
 * file is renamed to a free name and kept. Any failure removes the partial file and is reported
 * through downloadFinished.
 */
#include "update/update_client.h"

#include "update/version_tag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace ha {

namespace {

constexpr int kSumFileLimit = 4096; // a sum file is one line; more is not read
// The bound on rename attempts in finishDownload: the plain name first, then "(1)" up to "(999)".
constexpr int kNameAttempts = 1000;

} // namespace

QString UpdateClient::userAgent()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon)");
}

UpdateClient::UpdateClient(QObject* parent) : QObject(parent)
{
    // Redirects are followed only when they do not go from https down to http.
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateClient::~UpdateClient()
{
    abort();
}

// A path yielding no PEM certificate leaves the current CA set as it was and returns false. On
// success the loaded list replaces the default CAs for every later request.
bool UpdateClient::setCaFile(const QString& path, QString* error)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certs.isEmpty()) {
        if (error)
            *error = QStringLiteral("No certificate could be read from ") + path;
        return false;
    }
    ca_ = certs;
    customCa_ = true;
    return true;
}

QString UpdateClient::downloadFolder() const
{
    if (!downloadFolder_.isEmpty())
        return downloadFolder_;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Every request gets the same agent, transfer timeout and TLS settings: TLS 1.2 or newer, with the
// peer's certificate verified.
QNetworkRequest UpdateClient::request(const QUrl& url) const
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    r.setTransferTimeout(timeoutMs_);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (customCa_)
        tls.setCaCertificates(ca_);
    r.setSslConfiguration(tls);
    return r;
}

QString UpdateClient::httpsProblem(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The address \"%1\" is not a valid web address").arg(url.toString());
    if (url.scheme().compare(QLatin1StringView("https"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The address \"%1\" is not an https address; updates are fetched over https only")
            .arg(url.toString());
    return {};
}

// An empty return means success. Transport errors are checked first, then any HTTP status of 400
// or more.
QString UpdateClient::replyError(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) // Qt reports these as errors already; kept for an odd answer
        return QStringLiteral("HTTP %1 %2")
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return {};
}

// Only the latest reply is tracked in reply_, so onFinished ignores any other reply that still
// finishes.
void UpdateClient::start(Stage stage, QNetworkReply* reply)
{
    stage_ = stage;
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

// ---------------------------------------------------------------- check

void UpdateClient::check(const QUrl& productPage)
{
    if (busy())
        return;
    if (const QString problem = httpsProblem(productPage); !problem.isEmpty()) {
        // Reported from the event loop, as an answer from the network would be.
        QMetaObject::invokeMethod(
            this, [this, problem] { emit checkFinished({false, problem, {}}); }, Qt::QueuedConnection);
        return;
    }
    start(Stage::Check, manager_.get(request(productPage)));
}

void UpdateClient::onFinished(QNetworkReply* reply)
{
    // The reply is deleted later in every case, so it stays valid for the rest of this call.
    reply->deleteLater();
    if (reply != reply_)
        return; // aborted
    reply_ = nullptr;
    // stage_ is cleared before dispatch, so a handler that starts the next stage sets it afresh
    // and this call does not overwrite it.
    const Stage stage = std::exchange(stage_, Stage::None);
    switch (stage) {
    case Stage::Check: {
        UpdateCheckResult result;
        result.error = replyError(reply);
        result.ok = result.error.isEmpty();
        if (result.ok)
            result.webVersion = ParseVesionMetaTag(QString::fromUtf8(reply->readAll()));
        emit checkFinished(result);
        break;
    }
    case Stage::Head: onHeadFinished(reply); break;
    case Stage::Sum: onSumFinished(reply); break;
    case Stage::Get: onGetFinished(reply); break;
    case Stage::None: break;
    }
}

// ---------------------------------------------------------------- download

void UpdateClient::download(const QUrl& url)
{
    if (busy())
        return;
    // Clearing first means that a rejected address also starts from no earlier download state.
    resetDownload();
    url_ = url;
    if (const QString problem = httpsProblem(url); !problem.isEmpty()) {
        QMetaObject::invokeMethod(this, [this, problem] { failDownload(problem); }, Qt::QueuedConnection);
        return;
    }
    start(Stage::Head, manager_.head(request(url)));
}

void UpdateClient::onHeadFinished(QNetworkReply* reply)
{
    if (const QString error = replyError(reply); !error.isEmpty())
        return failDownload(error);
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // A missing, unreadable or zero length becomes 0, and that is the total later passed with
    // progress.
    FSize = ok && length > 0 ? length : 0;
    emit sizeKnown(FSize);
    start(Stage::Sum, manager_.get(request(checksumUrl(url_))));
}

void UpdateClient::onSumFinished(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 404 or 410 answer means no sum is published, and the download goes on unverified. Any
    // other error stops it.
    if (status == 404 || status == 410) {
        expectedSha256_.clear(); // none published
    } else if (const QString error = replyError(reply); !error.isEmpty()) {
        return failDownload(QStringLiteral("The published SHA-256 sum could not be read: ") + error);
    } else {
        // Only the first 4096 bytes are read, and the first 64-hex-digit word in them is taken.
        expectedSha256_ = parseSha256(reply->read(kSumFileLimit));
        if (expectedSha256_.isEmpty())
            return failDownload(QStringLiteral("The file published as the SHA-256 sum (%1) holds no SHA-256 sum")
                                    .arg(checksumUrl(url_).toString()));
    }
    startGet();
}

void UpdateClient::startGet()
{
    const QString folder = downloadFolder();
    if (!QDir().mkpath(folder))
        return failDownload(QStringLiteral("The download folder %1 cannot be created").arg(folder));
    file_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + downloadFileName(url_)
                                             + QStringLiteral("-XXXXXX.part"));
    if (!file_->open())
        return failDownload(QStringLiteral("Cannot write in %1: %2").arg(folder, file_->errorString()));
    hash_.reset();
    writeError_.clear();

    QNetworkRequest r = request(url_);
    r.setRawHeader("Cache-Control", "no-store");
    r.setRawHeader("Connection", "close");
    QNetworkReply* reply = manager_.get(r);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateClient::onGetData);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        emit progress(received, FSize);
    });
    start(Stage::Get, reply);
}

void UpdateClient::onGetData()
{
    // Once a write has failed, further data is left alone while the reply is being aborted.
    if (!reply_ || !file_ || !writeError_.isEmpty())
        return;
    // An error page is never written: its status is known before its body.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The data is read before the status test, so an error page's body is taken out of the reply
    // and discarded.
    const QByteArray data = reply_->readAll();
    if (status >= 400)
        return;
    hash_.addData(data);
    // A short write counts as a failure. The abort ends the reply, and onGetFinished reports
    // writeError_.
    if (file_->write(data) != data.size()) {
        writeError_ = QStringLiteral("Cannot write %1: %2").arg(file_->fileName(), file_->errorString());
        reply_->abort();
    }
}

void UpdateClient::onGetFinished(QNetworkReply* reply)
{
    if (!writeError_.isEmpty())
        return failDownload(writeError_);
    if (const QString error = replyError(reply); !error.isEmpty())
        return failDownload(error);
    // Data still buffered when the reply finishes is handled by calling onGetData with reply_ set
    // back for that one call.
    reply_ = reply; // the tail of the body
    onGetData();
    reply_ = nullptr;
    if (!writeError_.isEmpty())
        return failDownload(writeError_);
    finishDownload();
}

void UpdateClient::finishDownload()
{
    // The hex is lowercase, like parseSha256's output, so the comparison is exact.
    const QString sha256 = QString::fromLatin1(hash_.result().toHex());
    if (!expectedSha256_.isEmpty() && sha256 != expectedSha256_)
        return failDownload(QStringLiteral("The downloaded file does not match the SHA-256 sum published with it, "
                                           "so it was not kept.\r\nPublished: %1\r\nDownloaded: %2")
                                .arg(expectedSha256_, sha256));
    if (!file_->flush())
        return failDownload(QStringLiteral("Cannot write %1: %2").arg(file_->fileName(), file_->errorString()));
    file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther); // never executable
    const QString folder = QFileInfo(file_->fileName()).absolutePath();
    const QString name = downloadFileName(url_);
    QString saved;
    // Example: if "setup.exe" already exists, attempt 1 tries "setup (1).exe". A name counts only
    // when it does not exist and the rename succeeds.
    for (int attempt = 0; attempt < kNameAttempts && saved.isEmpty(); ++attempt) {
        const QString path = uniquePath(folder, name, attempt);
        if (!QFileInfo::exists(path) && file_->rename(path))
            saved = path;
    }
    if (saved.isEmpty())
        return failDownload(QStringLiteral("The download could not be given a free name in %1").arg(folder));
    // Auto-removal is switched off only after a successful rename, so the kept file survives
    // file_.reset().
    file_->setAutoRemove(false);
    file_.reset();
    UpdateDownloadResult result;
    result.ok = true;
    result.path = saved;
    result.sha256 = sha256;
    result.checksum = expectedSha256_.isEmpty() ? UpdateDownloadResult::Checksum::NotPublished
                                                : UpdateDownloadResult::Checksum::Verified;
    emit downloadFinished(result);
}

void UpdateClient::failDownload(const QString& error)
{
    resetDownload();
    UpdateDownloadResult result;
    result.error = error;
    emit downloadFinished(result);
}

void UpdateClient::resetDownload()
{
    file_.reset(); // a partial file is removed with it
    expectedSha256_.clear();
    writeError_.clear();
    hash_.reset();
}

void UpdateClient::abort()
{
    // reply_ is cleared before abort, so the finished signal that follows reaches onFinished as a
    // stale reply and is ignored.
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        stage_ = Stage::None;
        reply->abort();
    }
    resetDownload();
}

// ---------------------------------------------------------------- names

QUrl UpdateClient::checksumUrl(const QUrl& download)
{
    QUrl sum = download;
    sum.setPath(download.path() + QStringLiteral(".sha256"));
    return sum;
}

QString UpdateClient::parseSha256(const QByteArray& text)
{
    // The lookarounds reject runs longer than 64 hex digits, so a longer hex word is never cut
    // down to a SHA-256.
    static const QRegularExpression word(QStringLiteral("(?<![0-9A-Fa-f])[0-9A-Fa-f]{64}(?![0-9A-Fa-f])"));
    const QRegularExpressionMatch m = word.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(0).toLower() : QString();
}

QString UpdateClient::downloadFileName(const QUrl& url)
{
    QString name = url.fileName();
    // Leading dots are dropped, e.g. ".env" becomes "env". An empty result uses the fixed fallback
    // name.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    name.remove(u'/');
    return name.isEmpty() ? QStringLiteral("CV_HomeAutomation") : name;
}

QString UpdateClient::uniquePath(const QString& folder, const QString& fileName, int attempt)
{
    if (attempt == 0)
        return folder + u'/' + fileName;
    // The suffix starts at the first dot, so "a.tar.gz" with attempt 2 gives "a (2).tar.gz". A
    // name without a dot gets the number at its end.
    const qsizetype dot = fileName.indexOf(u'.');
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    return folder + u'/' + base + QStringLiteral(" (%1)").arg(attempt) + suffix;
}

} // namespace ha
