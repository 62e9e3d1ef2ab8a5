// The update check and download against a real HTTPS server with a test CA.

#include "update/update_client.h"

#include "support/https_test_server.h"
#include "support/test_certificates.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace ha;
using ha::testing::HttpsTestServer;
using ha::testing::TestCertificates;
using ha::testing::waitFor;

namespace {

const char kPage[] = "<html><head>\r\n<META NAME=\"Version\" CONTENT=\"9.1.0.3\">\r\n</head></html>\r\n";

std::string body(std::size_t size)
{
    std::string b(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        b[i] = char('A' + i % 23);
    return b;
}

std::string header(const HttpsTestServer::Request& request, const char* name)
{
    return httplib::detail::get_header_value(request.headers, name, 0, "");
}

std::string sha256Hex(const std::string& data)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha256).toHex().toStdString();
}

class UpdateClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificates_ = new TestCertificates;
        QString error;
        if (!certificates_->make(&error, QStringLiteral("IP:127.0.0.1")))
            setupError_ = error;
    }
    static void TearDownTestSuite()
    {
        delete certificates_;
        certificates_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(setupError_.isEmpty()) << setupError_.toStdString();
        server_ = std::make_unique<HttpsTestServer>(certificates_->certFile(), certificates_->keyFile());
        auto& s = server_->server();
        s.Get("/product", [](const httplib::Request&, httplib::Response& r) { r.set_content(kPage, "text/html"); });
        s.Get("/same", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<META NAME=\"Version\" CONTENT=\"1.0.0.0\">", "text/html");
        });
        // The release and its sums. HEAD answers come from the GET handlers.
        s.Get("/release.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/release.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(sha256Hex(release_) + "  release.tar.gz\n", "text/plain");
        });
        s.Get("/nosum.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/badsum.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/badsum.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(sha256Hex("something else") + "  badsum.tar.gz\n", "text/plain");
        });
        s.Get("/garbled.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/garbled.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html>not a sum</html>", "text/html");
        });
        // HEAD answers, GET fails: an error page must never become the file.
        s.Get("/vanishing.tar.gz", [](const httplib::Request& q, httplib::Response& r) {
            if (q.method == "HEAD") {
                r.set_content(release_, "application/octet-stream");
                return;
            }
            r.status = 500;
            r.set_content("<html>Internal error</html>", "text/html");
        });
        s.Get("/sumfails.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/sumfails.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) { r.status = 503; });
        QString error;
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        ASSERT_TRUE(downloads_.isValid());
        client_.setCaFile(certificates_->caFile());
        client_.setDownloadFolder(downloads_.path());
        client_.setTimeoutMs(10000);
    }

    UpdateCheckResult check(const QString& url)
    {
        std::optional<UpdateCheckResult> result;
        QObject::connect(&client_, &UpdateClient::checkFinished, &client_,
                         [&](const UpdateCheckResult& r) { result = r; }, Qt::SingleShotConnection);
        client_.check(QUrl(url));
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }, 15000));
        return result.value_or(UpdateCheckResult{false, QStringLiteral("no answer"), {}});
    }

    UpdateDownloadResult download(const QString& url)
    {
        std::optional<UpdateDownloadResult> result;
        QObject::connect(&client_, &UpdateClient::downloadFinished, &client_,
                         [&](const UpdateDownloadResult& r) { result = r; }, Qt::SingleShotConnection);
        client_.download(QUrl(url));
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }, 20000));
        UpdateDownloadResult none;
        none.error = QStringLiteral("no answer");
        return result.value_or(none);
    }

    QStringList savedFiles() const
    {
        return QDir(downloads_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static inline TestCertificates* certificates_ = nullptr;
    static inline QString setupError_;
    static inline const std::string release_ = body(3 * 1024 * 1024 + 17);
    std::unique_ptr<HttpsTestServer> server_;
    QTemporaryDir downloads_;
    UpdateClient client_;
};

TEST_F(UpdateClientTest, CheckReadsThePublishedVersion)
{
    const UpdateCheckResult r = check(server_->url(QStringLiteral("/product")));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.webVersion, QStringLiteral("9.1.0.3"));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(header(requests[0], "User-Agent"),
              UpdateClient::userAgent().toStdString());
}

TEST_F(UpdateClientTest, CheckFailuresAreErrors)
{
    // An HTTP error status.
    UpdateCheckResult r = check(server_->url(QStringLiteral("/missing")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("Not Found"))) << r.error.toStdString();
    EXPECT_TRUE(r.webVersion.isEmpty());

    // A refused connection: a port that was free a moment ago.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    r = check(QStringLiteral("https://127.0.0.1:%1/product").arg(closed));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << r.error.toStdString();

    // Plain http is not asked at all.
    r = check(QStringLiteral("http://127.0.0.1:%1/product").arg(server_->port()));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("https"))) << r.error.toStdString();
}

TEST_F(UpdateClientTest, CertificateOfAnUntrustedIssuerIsRefused)
{
    TestCertificates other;
    QString error;
    ASSERT_TRUE(other.make(&error, QStringLiteral("IP:127.0.0.1"))) << error.toStdString();
    UpdateClient stranger;
    ASSERT_TRUE(stranger.setCaFile(other.caFile()));
    std::optional<UpdateCheckResult> result;
    QObject::connect(&stranger, &UpdateClient::checkFinished, [&](const UpdateCheckResult& r) { result = r; });
    stranger.check(QUrl(server_->url(QStringLiteral("/product"))));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }, 15000));
    EXPECT_FALSE(result->ok);
    EXPECT_TRUE(result->webVersion.isEmpty());
    EXPECT_TRUE(result->error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << result->error.toStdString();
}

TEST_F(UpdateClientTest, DownloadTakesTheSizeFromHeadAndChecksTheSum)
{
    QSignalSpy sizes(&client_, &UpdateClient::sizeKnown);
    QSignalSpy progress(&client_, &UpdateClient::progress);
    const UpdateDownloadResult r = download(server_->url(QStringLiteral("/release.tar.gz")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.checksum, UpdateDownloadResult::Checksum::Verified);
    EXPECT_EQ(r.path, downloads_.path() + QStringLiteral("/release.tar.gz"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("release.tar.gz")}); // no partial file left behind
    QFile saved(r.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().toStdString() == release_);
    EXPECT_FALSE(saved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));

    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0][0].toLongLong(), qint64(release_.size()));
    EXPECT_EQ(client_.size(), qint64(release_.size()));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last()[0].toLongLong(), qint64(release_.size()));
    EXPECT_EQ(progress.last()[1].toLongLong(), qint64(release_.size()));

    // HEAD first, then the sum, then the file without caching or keep-alive.
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].path, "/release.tar.gz.sha256");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(header(requests[2], "Cache-Control"), "no-store");
    EXPECT_EQ(header(requests[2], "Connection"), "close");

    // A second download of the same file gets a name of its own.
    const UpdateDownloadResult again = download(server_->url(QStringLiteral("/release.tar.gz")));
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.path, downloads_.path() + QStringLiteral("/release (1).tar.gz"));
}

TEST_F(UpdateClientTest, WithoutAPublishedSumTheFileIsKeptUnverified)
{
    const UpdateDownloadResult r = download(server_->url(QStringLiteral("/nosum.tar.gz")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.checksum, UpdateDownloadResult::Checksum::NotPublished);
    EXPECT_EQ(r.sha256.toStdString(), sha256Hex(release_));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("nosum.tar.gz")});
}

TEST_F(UpdateClientTest, RefusedDownloadsLeaveNoFile)
{
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"/badsum.tar.gz", "does not match the SHA-256 sum"},
        {"/garbled.tar.gz", "holds no SHA-256 sum"},
        {"/sumfails.tar.gz", "The published SHA-256 sum could not be read"},
        {"/vanishing.tar.gz", "Internal Server Error"},
        {"/missing.tar.gz", "Not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const UpdateDownloadResult r = download(server_->url(QString::fromLatin1(c.path)));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.error))) << r.error.toStdString();
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
    }
}

TEST_F(UpdateClientTest, AbortKeepsNothing)
{
    bool finished = false;
    QObject::connect(&client_, &UpdateClient::downloadFinished, [&] { finished = true; });
    QObject::connect(&client_, &UpdateClient::progress, &client_, [&](qint64 done, qint64) {
        if (done > 0)
            client_.abort();
    });
    client_.download(QUrl(server_->url(QStringLiteral("/release.tar.gz"))));
    ASSERT_TRUE(waitFor([&] { return !client_.busy(); }, 15000));
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(savedFiles().isEmpty()) << savedFiles().join(u',').toStdString();
}

TEST(UpdateNames, FileNamesAndSums)
{
    EXPECT_EQ(UpdateClient::downloadFileName(QUrl(QStringLiteral("https://h/a/b/ha-x86_64.tar.gz"))),
              QStringLiteral("ha-x86_64.tar.gz"));
    EXPECT_EQ(UpdateClient::downloadFileName(QUrl(QStringLiteral("https://h/a/"))), QStringLiteral("CV_HomeAutomation"));
    EXPECT_EQ(UpdateClient::downloadFileName(QUrl(QStringLiteral("https://h/..hidden"))), QStringLiteral("hidden"));
    EXPECT_EQ(UpdateClient::downloadFileName(QUrl(QStringLiteral("https://h/a/%2E%2E%2Fetc"))),
              QStringLiteral("etc"));
    EXPECT_EQ(UpdateClient::uniquePath(QStringLiteral("/d"), QStringLiteral("a.tar.gz"), 0), QStringLiteral("/d/a.tar.gz"));
    EXPECT_EQ(UpdateClient::uniquePath(QStringLiteral("/d"), QStringLiteral("a.tar.gz"), 2),
              QStringLiteral("/d/a (2).tar.gz"));
    EXPECT_EQ(UpdateClient::uniquePath(QStringLiteral("/d"), QStringLiteral("setup"), 1), QStringLiteral("/d/setup (1)"));
    EXPECT_EQ(UpdateClient::checksumUrl(QUrl(QStringLiteral("https://h/r.tgz?x=1"))).toString(),
              QStringLiteral("https://h/r.tgz.sha256?x=1"));
    const QString sum(64, u'a');
    EXPECT_EQ(UpdateClient::parseSha256(QByteArray(64, 'A') + "  file\n"), sum);
    EXPECT_EQ(UpdateClient::parseSha256(QByteArray(64, 'a')), sum);
    EXPECT_EQ(UpdateClient::parseSha256(QByteArray(65, 'a')), QString());
    EXPECT_EQ(UpdateClient::parseSha256("SHA256 (file) = " + QByteArray(64, 'b')), QString(64, u'b'));
}

} // namespace
