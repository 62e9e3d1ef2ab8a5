// "Update software" and "Update program" against a real HTTPS server with a
// test CA: the three outcomes of the check, its errors, and the download with
// its progress, its checksum and the browser fallback.

#include "gui/shell/software_update.h"
#include "gui/shell/update_dialog.h"

#include "support/https_test_server.h"
#include "support/test_certificates.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::HttpsTestServer;
using ha::testing::TestCertificates;
using ha::testing::waitFor;

namespace {

// Builds the body served as the release: 1572864 bytes, each set to its index times 7 modulo 251,
// so the content is not uniform. Dropping its first byte, as /tampered.tar.gz does, shifts every
// later byte. The size is what the final progress label reports as "1572864 bytes of 1.5 MB".
std::string releaseBody()
{
    std::string b(1572864, '\0'); // 1.5 MB
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = char(i * 7 % 251);
    return b;
}

// Wires a SoftwareUpdate to a local HTTPS server whose certificate comes from a CA made once per
// suite. Every user-facing callback (error, no update, dialog question, save offer, URL opening)
// is replaced by a recorder. Each test then asserts on those lists and counters instead of real
// message boxes or a browser.
class SoftwareUpdateTest : public ::testing::Test {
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

    // Each test gets its own server, download folder, model and update object, so recorded lists
    // and the reused dialog start empty.
    void SetUp() override
    {
        ASSERT_TRUE(setupError_.isEmpty()) << setupError_.toStdString();
        server_ = std::make_unique<HttpsTestServer>(certificates_->certFile(), certificates_->keyFile());
        // page(version) returns a handler serving minimal HTML whose META Version tag carries the
        // given version. The captured pointer stays valid because each argument is a string
        // literal.
        auto page = [](const char* version) {
            return [version](const httplib::Request&, httplib::Response& r) {
                r.set_content(std::string("<html><head>\n<META NAME=\"Version\" CONTENT=\"") + version
                                  + "\">\n</head></html>\n",
                              "text/html");
            };
        };
        auto& s = server_->server();
        s.Get("/newer", page("2.0.0.0"));
        s.Get("/same", page("1.9.9.9"));
        s.Get("/older", page("1.9.9.8"));
        // Has no META Version tag at all; the check reads this as an empty version and reports it
        // as older.
        s.Get("/untagged", [](const httplib::Request&, httplib::Response& r) { r.set_content("<html/>", "text/html"); });
        // The handlers read static members, so they need no capture and outlive nothing.
        s.Get("/release.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_, "application/octet-stream");
        });
        s.Get("/release.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(sha256_, "text/plain");
        });
        // Serves the release minus its first byte, next to the genuine checksum file, so the
        // computed SHA-256 can never match the published one.
        s.Get("/tampered.tar.gz", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(release_.substr(1), "application/octet-stream");
        });
        s.Get("/tampered.tar.gz.sha256", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(sha256_, "text/plain");
        });
        QString error;
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        ASSERT_TRUE(downloads_.isValid());

        // Without the test CA the TLS handshake fails, and every check would end as a connect
        // error.
        update_.client().setCaFile(certificates_->caFile());
        update_.client().setDownloadFolder(downloads_.path());
        update_.FCurrentVersion = QStringLiteral("1.9.9.9");
        update_.showError = [this](const QString& t) { errors_ << t; };
        update_.showNoUpdate = [this](const QString& web, const QString& current) {
            noUpdate_ << web + u'|' + current;
        };
        // Runs only when a newer version is found, so dialogsShown_ counts those outcomes. The
        // dialog callbacks are set on every show: any question is answered yes, and a saved file
        // always picks OpenFolder. That is why a good download yields exactly one opened URL.
        update_.runDialog = [this](UpdateDialog& dialog) {
            ++dialogsShown_;
            dialog.ask = [this](const QString& q) {
                questions_ << q;
                return true;
            };
            dialog.offerSaved = [this](const QString& t) {
                offers_ << t;
                return UpdateDialog::SavedChoice::OpenFolder;
            };
            dialog.openUrl = [this](const QUrl& u) { opened_ << u; };
        };
    }

    void setAddresses(const QString& page, const QString& download)
    {
        model_.update([&](Settings& s) {
            s.updateProductPage = page;
            s.updateDownload = download;
            s.updateWhatsNew = server_->url(QStringLiteral("/newer#whats-new"));
        });
    }
    // Defaults the download address to the genuine release. The single-shot connection ties `done`
    // to this check only, and the lambda's reference to the local stays valid because the wait
    // ends before the function returns. An ASSERT failure here only leaves the helper; the test
    // body goes on.
    void runCheck(const QString& page, const QString& download = {})
    {
        setAddresses(page, download.isEmpty() ? server_->url(QStringLiteral("/release.tar.gz")) : download);
        bool done = false;
        QObject::connect(&update_, &SoftwareUpdate::checkFinished, &update_, [&] { done = true; },
                         Qt::SingleShotConnection);
        update_.mndownloadClick();
        ASSERT_TRUE(waitFor([&] { return done; }, 15000));
    }
    // Needs a dialog left by an earlier check that found a newer version. downloading() must turn
    // true at once, before waiting up to 20 s for it to turn false.
    void runDownload()
    {
        UpdateDialog* dialog = update_.dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->btndownloadClick();
        ASSERT_TRUE(dialog->downloading());
        ASSERT_TRUE(waitFor([&] { return !dialog->downloading(); }, 20000));
    }

    static inline TestCertificates* certificates_ = nullptr;
    static inline QString setupError_;
    static inline const std::string release_ = releaseBody();
    // Declared after release_ so it is initialised from it. It uses the hex digest, two spaces,
    // the file name and a newline, as the checksum file is read.
    static inline const std::string sha256_ =
        QCryptographicHash::hash(QByteArray::fromStdString(release_), QCryptographicHash::Sha256).toHex().toStdString()
        + "  release.tar.gz\n";
    std::unique_ptr<HttpsTestServer> server_;
    QTemporaryDir downloads_;
    SettingsModel model_;
    // Declared after model_, since members are built in declaration order and the update keeps the
    // model it is given.
    SoftwareUpdate update_{model_, nullptr};
    QStringList errors_, noUpdate_, questions_, offers_;
    QList<QUrl> opened_;
    int dialogsShown_ = 0;
};

TEST_F(SoftwareUpdateTest, NewerVersionOpensTheDialog)
{
    runCheck(server_->url(QStringLiteral("/newer")));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
    ASSERT_EQ(dialogsShown_, 1);
    EXPECT_EQ(update_.FWebversion, QStringLiteral("2.0.0.0"));
    UpdateDialog* d = update_.dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Update program"));
    EXPECT_EQ(d->newVersionLabel()->text(), QStringLiteral("New version: 2.0.0.0"));
    EXPECT_EQ(d->currentVersionLabel()->text(), QStringLiteral("Current version: 1.9.9.9"));
    EXPECT_EQ(d->labelpercent()->text(), QStringLiteral("Downloaded: 0%"));
    EXPECT_EQ(d->progress()->value(), 0);

    // A second check reuses the one dialog.
    runCheck(server_->url(QStringLiteral("/newer")));
    // The dialog is shown again while update_.dialog() still returns the same object.
    EXPECT_EQ(dialogsShown_, 2);
    EXPECT_EQ(update_.dialog(), d);
}

TEST_F(SoftwareUpdateTest, SameAndOlderVersions)
{
    runCheck(server_->url(QStringLiteral("/same")));
    EXPECT_EQ(noUpdate_, QStringList{QStringLiteral("1.9.9.9|1.9.9.9")});
    EXPECT_TRUE(errors_.isEmpty());
    EXPECT_EQ(dialogsShown_, 0);

    runCheck(server_->url(QStringLiteral("/older")));
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_[0], QStringLiteral("New version number is lesser than current, contact program developer!\r\n"
                                         "New version: 1.9.9.8\r\nCurrent version: 1.9.9.9"));

    // A page without the tag reads as older, with an empty new version.
    runCheck(server_->url(QStringLiteral("/untagged")));
    ASSERT_EQ(errors_.size(), 2);
    EXPECT_EQ(errors_[1], QStringLiteral("New version number is lesser than current, contact program developer!\r\n"
                                         "New version: \r\nCurrent version: 1.9.9.9"));
    EXPECT_EQ(dialogsShown_, 0);
}

TEST_F(SoftwareUpdateTest, ServerErrorsAreConnectErrors)
{
    // /missing has no route, so the server answers 404. The message carries the reason text "Not
    // Found" and ends with the connect phrase.
    runCheck(server_->url(QStringLiteral("/missing")));
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].endsWith(QStringLiteral("\r\nUnable to connect to server..."))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("Not Found")));

    // Listens on a free local port and closes it at once, leaving a port with no listener, so the
    // check's connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    runCheck(QStringLiteral("https://127.0.0.1:%1/newer").arg(closed));
    ASSERT_EQ(errors_.size(), 2);
    EXPECT_TRUE(errors_[1].contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << errors_[1].toStdString();
    EXPECT_TRUE(errors_[1].endsWith(QStringLiteral("\r\nUnable to connect to server...")));
    EXPECT_EQ(dialogsShown_, 0);
    EXPECT_TRUE(noUpdate_.isEmpty());
}

TEST_F(SoftwareUpdateTest, DownloadShowsProgressAndOffersTheFolder)
{
    runCheck(server_->url(QStringLiteral("/newer")));
    ASSERT_EQ(dialogsShown_, 1);
    UpdateDialog* d = update_.dialog();
    QStringList labels;
    // Records the percent label after each progress signal. The dialog as context drops the
    // connection with the dialog.
    QObject::connect(&update_.client(), &UpdateClient::progress, d, [&] { labels << d->labelpercent()->text(); });
    runDownload();
    // The checksum matched, so the browser fallback question never comes.
    EXPECT_TRUE(questions_.isEmpty()) << questions_.join(u'\n').toStdString();
    ASSERT_EQ(offers_.size(), 1);
    const QString saved = downloads_.path() + QStringLiteral("/release.tar.gz");
    EXPECT_TRUE(offers_[0].contains(saved)) << offers_[0].toStdString();
    EXPECT_TRUE(offers_[0].contains(QStringLiteral("It matches the SHA-256 sum published with it.")));
    EXPECT_TRUE(QFileInfo::exists(saved));
    ASSERT_FALSE(labels.isEmpty());
    // The total 1572864 bytes is shown as 1.5 MB, and the bar reaches 100.
    EXPECT_EQ(labels.last(), QStringLiteral("Download: 1572864 bytes of 1.5 MB"));
    EXPECT_EQ(d->progress()->value(), 100);
    // "Open folder" opens the download folder, never the file.
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(downloads_.path()));
}

TEST_F(SoftwareUpdateTest, ChecksumMismatchOffersTheBrowserAndKeepsNothing)
{
    runCheck(server_->url(QStringLiteral("/newer")), server_->url(QStringLiteral("/tampered.tar.gz")));
    ASSERT_EQ(dialogsShown_, 1);
    runDownload();
    EXPECT_TRUE(offers_.isEmpty());
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains(QStringLiteral("does not match the SHA-256 sum")));
    EXPECT_TRUE(questions_[0].endsWith(
        QStringLiteral("\r\nWould you like to try downloading latest version through your web browser?")));
    ASSERT_EQ(opened_.size(), 1);
    // The browser fallback opens the download address itself, and the failed file is removed.
    EXPECT_EQ(opened_[0], QUrl(server_->url(QStringLiteral("/tampered.tar.gz"))));
    // Hidden files are included so a partial or temporary download file would also be caught.
    EXPECT_TRUE(QDir(downloads_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SoftwareUpdateTest, ExitDuringTheDownloadKeepsNothing)
{
    runCheck(server_->url(QStringLiteral("/newer")));
    UpdateDialog* d = update_.dialog();
    ASSERT_NE(d, nullptr);
    // Closes the dialog on the first progress that carries bytes, so the download is cut
    // mid-transfer. The downloading() guard stops repeated closes from later progress signals.
    QObject::connect(&update_.client(), &UpdateClient::progress, d, [d](qint64 done, qint64) {
        if (done > 0 && d->downloading())
            d->btncloseClick();
    });
    d->btndownloadClick();
    // Waits for both the dialog and the client: the dialog can stop downloading before the client
    // is idle.
    ASSERT_TRUE(waitFor([&] { return !d->downloading() && !update_.client().busy(); }, 15000));
    // The predicate is never true, so this just lets about 200 ms of events run, giving a late
    // write or offer the chance to show up.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(offers_.isEmpty());
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_TRUE(QDir(downloads_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // After an interrupted download the button is usable again.
    EXPECT_TRUE(d->downloadButton()->isEnabled());
}

} // namespace
