// The web page of the running program: drawn from the windows when the
// server starts and on "Refresh web page", only while the server runs, with
// a failure shown to the user from the menu and logged at the start.
#include "workspace_rig.h"

#include "runtime/web_page_service.h"
#include "web/web_server_control.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>

using namespace ha;
using namespace ha::testing;

namespace {

class WebPageTest : public WorkspaceRig {
protected:
    QString web() const { return dir.path() + "/web"; }
    QString page() const { return QString::fromUtf8(readBytes(web() + "/index.html")); }
    QString map1() const { return QString::fromLatin1(readBytes(web() + "/tmp/image1.txt")); }

    // Starts the server on a free port and waits for the page it generates.
    void startServer()
    {
        QSignalSpy generated(&runtime->webPage(), &WebPageService::pageGenerated);
        runtime->web().setPortOverride(0);
        runtime->web().setBindAddress(QStringLiteral("127.0.0.1"));
        runtime->web().acstartExecute();
        ASSERT_TRUE(runtime->web().server().isRunning());
        ASSERT_TRUE(waitFor([&] { return generated.count() > 0; }, 10000));
    }
    bool refreshAndWait()
    {
        QSignalSpy generated(&runtime->webPage(), &WebPageService::pageGenerated);
        window().Refreshwebpage1Click();
        return waitFor([&] { return generated.count() > 0; }, 10000);
    }
};

} // namespace

TEST_F(WebPageTest, ServerStartDrawsThePageFromTheWindowsAndRefreshFollowsThem)
{
    start();
    run();
    ASSERT_TRUE(QDir().mkpath(web() + "/tmp/old"));
    writeBytes(web() + "/tmp/old/stale.jpg", "old");
    startServer();
    EXPECT_FALSE(QFileInfo::exists(web() + "/tmp/old")) << "the last run's pictures are gone";
    const QString first = page();
    EXPECT_TRUE(first.contains("<a id=\"1\">House</a>\r\n<a id=\"2\">Garden</a>\r\n<a id=\"ch\">Sensor chart</a>"));
    EXPECT_TRUE(first.contains("<label for=\"Relay3\">Relay3<span>(Heater)</span></label>"));
    EXPECT_TRUE(first.contains("<span id=\"A6A2B3C4D5E6F728\"> Living room<strong> "));
    EXPECT_TRUE(map1().contains("coords=\"150,140,225,205\"") && map1().contains("title=\"Relay3\""));
    for (const char* picture : {"/tmp/image1.jpg", "/tmp/image2.jpg"}) {
        QImageReader reader(web() + picture);
        EXPECT_EQ(reader.size(), QSize(820, 560)) << picture;
    }

    // Relay 3 moved on the house: the refreshed map has it in its new place.
    ws()->handleDrop(*ws()->canvas(0), {DragKind::Relay, "Relay3", {0, 0}, nullptr}, {300, 200});
    ASSERT_TRUE(refreshAndWait());
    EXPECT_TRUE(map1().contains("coords=\"300,200,375,265\"")) << map1().toStdString();
    EXPECT_FALSE(map1().contains("coords=\"150,140,225,205\""));

    // Stopped: the menu says so, and the page stays as it was.
    runtime->web().acstopExecute();
    QStringList shown;
    window().showInformation = [&](const QString& t) { shown << t; };
    const QString before = page();
    window().Refreshwebpage1Click();
    EXPECT_EQ(shown, QStringList{"Web server is not activated"});
    QCoreApplication::processEvents();
    EXPECT_EQ(page(), before);
}

TEST_F(WebPageTest, AMissingTemplateIsLoggedAtTheStartAndShownFromTheMenu)
{
    start();
    run();
    ASSERT_TRUE(QFile::remove(web() + "/tpl/index.tpl"));
    QFile::remove(web() + "/index.html");
    startServer();
    EXPECT_TRUE(runtime->web().log().last().startsWith("Exception FileError on startup. Error is:\"Cannot open file"))
        << runtime->web().log().join('\n').toStdString();
    EXPECT_TRUE(runtime->web().server().isRunning()) << "the server keeps running";

    QStringList shown;
    window().showError = [&](const QString& t) { shown << t; };
    const int logged = runtime->web().log().size();
    ASSERT_TRUE(refreshAndWait());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("index.tpl")) << shown[0].toStdString();
    EXPECT_EQ(runtime->web().log().size(), logged) << "from the menu the user is told, not the log";
}
