// The generated page: byte for byte from a small installation, the drawn
// pictures, the placeholders in every letter case and mode, escaping of the
// user's texts, and the web/tmp folder.
#include "support/file_bytes.h"
#include "workspace/automation_html.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::writeBytes;

namespace {

// The relay's name is always "Relay" plus n, and n also becomes its tabindex; tab -1 leaves a
// relay out of every picture, so it only appears in the list.
SceneComponent relayAt(int tab, QPoint pos, int n, const QString& display, TtipRelea type,
                       const QString& timerText = {}, const QString& kind = {}, const QString& description = {})
{
    SceneComponent c;
    c.kind = SceneComponent::Kind::Relay;
    c.tab = tab;
    c.pos = pos;
    // Aggregate order is number, name, display, type, timer text, description, kind, which differs
    // from the parameter order.
    c.relay = {n, QStringLiteral("Relay") + QString::number(n), display, type, timerText, description, kind};
    return c;
}

SceneComponent sensorAt(int tab, QPoint pos, const QString& id, const QString& name)
{
    SceneComponent c;
    c.kind = SceneComponent::Kind::Sensor;
    c.tab = tab;
    c.pos = pos;
    c.sensor = {id, name};
    return c;
}

// A flat colour lets the picture test tell drawn boxes apart from untouched pixels.
QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Tab 1 and tab 3 have pictures; four relays and a sensor, one sensor only listed.
WorkspaceScene smallInstallation()
{
    WorkspaceScene s;
    s.title = QStringLiteral("Kuća");
    s.version = QStringLiteral("1.2.3");
    s.sensorMode = true;
    s.relayMode = true;
    // Tab indexes 0 to 2 become ids 1 to 3 in the navigation and image1/image3 in tmp; the middle
    // tab has no picture, so it gets neither a link nor a map.
    s.tabs = {{QStringLiteral("Image 1"), filled(200, 150, QColor(20, 20, 20))},
              {QStringLiteral("Dvorište"), QImage()},
              {QStringLiteral("Garage"), filled(120, 100, QColor(20, 20, 20))}};
    // In the expected page Relay2 (timer, kind "3") shows "Pulse", Relay3 (timer, kind "0") shows
    // "Timer", Relay4 shows its timer text, and the switch Relay1 gets no link.
    s.components = {
        relayAt(0, {10, 20}, 1, QStringLiteral("Pumpa"), TtipRelea::rtSwitch, {}, {},
                QStringLiteral("Pumpa radi iznad 40°C")),
        relayAt(-1, {2, 2}, 2, QStringLiteral("Zvono"), TtipRelea::rtTimer, QStringLiteral("300"), QStringLiteral("3")),
        sensorAt(0, {100, 90}, QStringLiteral("28FF0000000000A1"), QStringLiteral("Hall")),
        relayAt(2, {5, 5}, 3, QStringLiteral("Svetlo"), TtipRelea::rtTimer, {}, QStringLiteral("0")),
        relayAt(-1, {2, 2}, 4, QStringLiteral("Grejanje"), TtipRelea::rtThermostat, QStringLiteral("NOK status")),
    };
    // The sensor list comes from these rows, not from the components, so the second sensor is
    // listed without a box on any picture.
    s.sensorRows = {{QStringLiteral("28FF0000000000A1"), QStringLiteral("Hall"), QStringLiteral("21.5°C")},
                    {QStringLiteral("28FF0000000000B2"), QStringLiteral("Sensor 2"), QStringLiteral("-100er")}};
    return s;
}

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folders_.output = dir_.filePath(QStringLiteral("web"));
        // Templates live inside the output folder, so removing it in the last test leaves the
        // output folder in place.
        folders_.templates = folders_.output + QStringLiteral("/tpl");
        ASSERT_TRUE(QDir().mkpath(folders_.templates));
    }
    void setTemplate(const QByteArray& text) { writeBytes(folders_.templates + QStringLiteral("/index.tpl"), text); }
    QByteArray page() const { return readBytes(folders_.output + QStringLiteral("/index.html")); }
    // Drops the three leading bytes that every expected page begins with, so text checks can start
    // at the template's first character.
    QString pageText() const { return QString::fromUtf8(page().mid(3)); }
    PageResult generate(const WorkspaceScene& scene) { return CreateNewHtmlPage(scene, folders_); }

    QTemporaryDir dir_;
    PageFolders folders_;
};

// The relay box runs from 10,20 to 85,85 (75 × 65) and the sensor box from 100,90 to 190,130 (90 ×
// 40); the same bytes go into the page and into tmp/image1.txt.
const QByteArray kMap1 =
    "<img id=\"image\" src=\"tmp/image1.jpg\" usemap=\"#map_image1\"  alt=\"\" />\r\n"
    "<map id=\"map_image1\" name=\"map_image1\">\r\n"
    "<area shape=\"rect\" coords=\"10,20,85,85\" href=\"javascript:void(0);\" alt=\"\"  title=\"Relay1\" "
    "onClick=\"ClickOnArea(this)\" />\r\n"
    "<area shape=\"rect\" coords=\"100,90,190,130\" href=\"javascript:void(0);\" title=\"28FF0000000000A1\" "
    "onClick=\"ClickOnSensor(this)\" />\r\n"
    "\r\n</map>";

} // namespace

TEST_F(Generator, PageAndMapAreByteExact)
{
    // The template mixes "\n" and "\r\n", and the expected page has "\r\n" everywhere, so line
    // ends are rewritten.
    setTemplate("<html><body>\n{%title%}\n<nav>{%NAVIGATION%}</nav>\r\n{%Map%}\n{%SensorsHeader%}"
                "{%sensorsTemperatures%}\n{%RelaysHeader%}{%Relays%}\n<footer>{%Version%}</footer>\n</body></html>");
    const PageResult result = generate(smallInstallation());
    ASSERT_TRUE(result.generated) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();

    const QByteArray expected =
        "\xEF\xBB\xBF<html><body>\r\n"
        "<h2><small> Corvane</small> automation - Ku\xC4\x87" "a </h2>\r\n"
        "<nav><a id=\"1\">Image 1</a>\r\n<a id=\"3\">Garage</a>\r\n<a id=\"ch\">Sensor chart</a></nav>\r\n"
        + kMap1 + "\r\n"
        "<h3><strong>Sensors</strong></h3>\r\n<div class=\"relay-list\">\r\n<div class=\"sensorsgroup\">\r\n"
        "<p><strong>Filter sensors</strong></p>\r\n</div>\r\n<p> <label for=\"from\">From..</label> <br />\r\n"
        "<input type=\"text\" id=\"from\" name=\"from\" /></p>\r\n<p><label for=\"to\">..To</label><br />\r\n"
        "<input type=\"text\" id=\"to\" name=\"to\" /><button id=\"filter\">Filter</button></p>\r\n"
        "<div id=\"filterror\" title=\"Error\" style=\"display:none\">\r\n"
        "<p class=\"info\"><img src=\"images/Error16.png\" alt=\"\" />Set dates first!</p></div>\r\n"
        "<div class=\"sensorsgroup\">\r\n<p><strong>Current temperatures</strong><p>\r\n</div>"
        "<p><img src=\"images/temp16.png\" alt=\"\" /><span id=\"28FF0000000000A1\"> Hall<strong> 21.5&deg;C</strong> "
        "</span></p>\r\n"
        "<p><img src=\"images/temp16.png\" alt=\"\" /><span id=\"28FF0000000000B2\"> Sensor 2<strong> -100er</strong> "
        "</span></p>\r\n</div>\r\n"
        "<h3><strong>Relays</strong></h3>\r\n<div class=\"relay-list\">"
        "<ul><li>\r\n<input tabindex=\"1\" type=\"checkbox\" id=\"Relay1\">\r\n<label for=\"Relay1\">Relay1<span>(Pumpa)"
        "</span></label>\r\n <div id=\"d_a1\" title=\"Relay1 Info\" style=\"display:none\">\r\n<p class=\"info\">"
        "<img src=\"images/information.png\" alt=\"\" />Pumpa radi iznad 40&deg;C</p>\r\n</div>\r\n"
        "<div id=\"sid_Relay1\" style=\"display:none\"></div>\r\n</li></ul>"
        "<ul><li>\r\n<input tabindex=\"2\" type=\"checkbox\" id=\"Relay2\">\r\n<label for=\"Relay2\">Relay2<span>(Zvono)"
        "</span></label><a id=\"a2\">Pulse</a>\r\n <div id=\"d_a2\" title=\"Relay2 Info\" style=\"display:none\">\r\n"
        "<p class=\"info\"><img src=\"images/information.png\" alt=\"\" /></p>\r\n</div>\r\n"
        "<div id=\"sid_Relay2\" style=\"display:none\"></div>\r\n</li></ul>"
        "<ul><li>\r\n<input tabindex=\"3\" type=\"checkbox\" id=\"Relay3\">\r\n<label for=\"Relay3\">Relay3<span>(Svetlo)"
        "</span></label><a id=\"a3\">Timer</a>\r\n <div id=\"d_a3\" title=\"Relay3 Info\" style=\"display:none\">\r\n"
        "<p class=\"info\"><img src=\"images/information.png\" alt=\"\" /></p>\r\n</div>\r\n"
        "<div id=\"sid_Relay3\" style=\"display:none\"></div>\r\n</li></ul>"
        "<ul><li>\r\n<input tabindex=\"4\" type=\"checkbox\" id=\"Relay4\">\r\n<label for=\"Relay4\">Relay4<span>"
        "(Grejanje)</span></label><a id=\"a4\">NOK status</a>\r\n <div id=\"d_a4\" title=\"Relay4 Info\" "
        "style=\"display:none\">\r\n<p class=\"info\"><img src=\"images/information.png\" alt=\"\" /></p>\r\n</div>\r\n"
        "<div id=\"sid_Relay4\" style=\"display:none\"></div>\r\n</li></ul></div>\r\n"
        "<footer>v1.2.3.0</footer>\r\n</body></html>\r\n";
    const QByteArray actual = page();
    EXPECT_EQ(actual, expected) << "\nactual:\n" << actual.toStdString();

    const QString tmp = folders_.output + QStringLiteral("/tmp");
    // Each picture's map is also written on its own next to the drawn picture.
    EXPECT_EQ(readBytes(tmp + "/image1.txt"), kMap1);
    EXPECT_EQ(readBytes(tmp + "/image3.txt"),
              "<img id=\"image\" src=\"tmp/image3.jpg\" usemap=\"#map_image3\"  alt=\"\" />\r\n"
              "<map id=\"map_image3\" name=\"map_image3\">\r\n"
              "<area shape=\"rect\" coords=\"5,5,80,70\" href=\"javascript:void(0);\" alt=\"\"  title=\"Relay3\" "
              "onClick=\"ClickOnArea(this)\" />\r\n\r\n</map>");
    EXPECT_FALSE(QFileInfo::exists(tmp + "/image2.txt")) << "a tab without a picture gets no map";
    EXPECT_FALSE(QFileInfo::exists(tmp + "/image2.jpg"));
}

TEST_F(Generator, DrawnPictureHasTheBoxesInTheirColours)
{
    setTemplate("{%Map%}");
    ASSERT_TRUE(generate(smallInstallation()).generated);
    QImageReader reader(folders_.output + QStringLiteral("/tmp/image1.jpg"));
    // Checks the content really is JPEG, not just the file name.
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage jpg = reader.read();
    ASSERT_FALSE(jpg.isNull());
    // Drawing keeps the source picture's size.
    EXPECT_EQ(jpg.size(), QSize(200, 150));
    const auto near = [&jpg](QPoint at, QColor want) {
        const QColor got = jpg.pixelColor(at);
        // JPEG compression shifts colours, so each channel may differ by up to 24.
        const int tolerance = 24;
        return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
            && std::abs(got.blue() - want.blue()) <= tolerance;
    };
    // Relay1 at 10,20 (75 x 65), a blank stretch of it between its name and display name.
    EXPECT_TRUE(near({14, 62}, QColor(55, 120, 190))) << jpg.pixelColor(14, 62).name().toStdString();
    EXPECT_TRUE(near({80, 80}, QColor(55, 120, 190)));
    // The sensor at 100,90 (90 x 40).
    EXPECT_TRUE(near({104, 126}, QColor(240, 240, 240))) << jpg.pixelColor(104, 126).name().toStdString();
    EXPECT_TRUE(near({186, 126}, QColor(240, 240, 240)));
    // Beside them the picture is unchanged.
    EXPECT_TRUE(near({5, 5}, QColor(20, 20, 20)));
    EXPECT_TRUE(near({95, 40}, QColor(20, 20, 20))) << "the box ends at 85";
    EXPECT_TRUE(near({150, 140}, QColor(20, 20, 20))) << "the sensor box ends at 130";
    // The relay's name is written on it in white.
    int white = 0;
    // This area lies inside the relay box (10 to 85 wide, 20 to 85 high); more than 20 light
    // pixels there show that text was drawn.
    for (int x = 22; x < 70; ++x)
        for (int y = 42; y < 56; ++y)
            white += jpg.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 20) << "the name Relay1 is drawn";
}

TEST_F(Generator, PlaceholdersInAnyLetterCaseAndTheModes)
{
    // Every placeholder is written in a different letter case, and {%Other%} is one the generator
    // does not know.
    setTemplate("[{%TITLE%}|{%map%}|{%Navigation%}|{%SENSORSHEADER%}|{%SensorsTemperatures%}|{%relaysheader%}|"
                "{%RELAYS%}|{%version%}|{%Other%}]");
    struct Case {
        bool sensors, relays;
        bool sensorBlock, relayBlock, chartLink;
    };
    // The case with both modes off is not covered.
    const Case cases[] = {
        {true, true, true, true, true},
        {false, true, false, true, false},  // "Relays only"
        {true, false, true, false, true},   // "Sensors only"
    };
    for (const Case& c : cases) {
        WorkspaceScene scene = smallInstallation();
        scene.sensorMode = c.sensors;
        scene.relayMode = c.relays;
        ASSERT_TRUE(generate(scene).generated);
        const QString text = pageText();
        SCOPED_TRACE(text.toStdString());
        // Removing {%Other%} from a copy first lets any other "{%" left behind show up.
        EXPECT_FALSE(QString(text).remove("{%Other%}").contains("{%")) << "every known placeholder is replaced";
        EXPECT_TRUE(text.contains("{%Other%}")) << "unknown placeholders stay";
        EXPECT_EQ(text.contains("Filter sensors"), c.sensorBlock);
        EXPECT_EQ(text.contains("temp16.png"), c.sensorBlock);
        EXPECT_EQ(text.contains("<h3><strong>Relays</strong></h3>"), c.relayBlock);
        EXPECT_EQ(text.contains("id=\"Relay4\""), c.relayBlock);
        EXPECT_EQ(text.contains("Sensor chart"), c.chartLink);
        // The map and the title do not depend on either mode.
        EXPECT_TRUE(text.contains("usemap=\"#map_image1\""));
        EXPECT_TRUE(text.contains("|v1.2.3.0|"));
        EXPECT_TRUE(text.startsWith("[<h2><small> Corvane</small> automation - Kuća </h2>|"));
        if (!c.sensorBlock) {
            // Without sensors both sensor placeholders become empty, so "|||" is followed by the
            // relay header, or by "|" when the relay header is empty too.
            EXPECT_TRUE(text.contains("|||" + QString(c.relayBlock ? "<h3>" : "|")));
        }
    }
}

TEST_F(Generator, EmptyTitleAndNoPictureOnTheFirstTab)
{
    setTemplate("{%Title%}\n{%Map%}\n{%Navigation%}");
    WorkspaceScene scene = smallInstallation();
    scene.title.clear();
    scene.tabs[0].picture = QImage();
    scene.sensorMode = false;
    ASSERT_TRUE(generate(scene).generated);
    // An empty title falls back to "project"; with no picture on the first tab {%Map%} stays as
    // written; and with sensor mode off the chart link is missing.
    EXPECT_EQ(page(), "\xEF\xBB\xBF<h2><small> Corvane</small> automation - project </h2>\r\n{%Map%}\r\n"
                      "<a id=\"3\">Garage</a>\r\n\r\n");
}

TEST_F(Generator, UserTextsAreEscapedBeforeTheDegreeStep)
{
    setTemplate("{%Title%}{%Navigation%}{%SensorsTemperatures%}{%Relays%}");
    WorkspaceScene scene = smallInstallation();
    scene.title = QStringLiteral("<script>alert(1)</script> & \"co\"");
    scene.tabs[2].caption = QStringLiteral("<img src=x onerror=alert(2)>");
    scene.components[0].relay.display = QStringLiteral("Pump\"><b>");
    scene.components[0].relay.description = QStringLiteral("T > 40°C & <i>on</i>");
    scene.components[4].relay.timerText = QStringLiteral("<u>NOK</u>");
    scene.sensorRows[0].name = QStringLiteral("Hall</span><script>");
    ASSERT_TRUE(generate(scene).generated);
    const QString text = pageText();
    // None of the markup from the user's texts may survive unescaped anywhere on the page.
    for (const char* raw : {"<script", "<img src=x", "<b>", "<i>", "<u>", "</span><script>", "\"co\""})
        EXPECT_FALSE(text.contains(QString::fromLatin1(raw))) << raw;
    EXPECT_TRUE(text.contains("automation - &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;co&quot; </h2>"));
    EXPECT_TRUE(text.contains("<a id=\"3\">&lt;img src=x onerror=alert(2)&gt;</a>"));
    // The display name is escaped inside the label's span, quotes included.
    EXPECT_TRUE(text.contains("<span>(Pump&quot;&gt;&lt;b&gt;)</span>"));
    EXPECT_TRUE(text.contains("T &gt; 40&deg;C &amp; &lt;i&gt;on&lt;/i&gt;</p>")) << "&deg; stays an entity";
    EXPECT_TRUE(text.contains("<a id=\"a4\">&lt;u&gt;NOK&lt;/u&gt;</a>"));
}

TEST_F(Generator, TmpIsEmptiedAndMissingFoldersOrTemplateAreReported)
{
    const QString tmp = folders_.output + QStringLiteral("/tmp");
    // Stale files, one in a nested folder, must all be removed before the new pictures are
    // written.
    ASSERT_TRUE(QDir().mkpath(tmp + "/old/deeper"));
    writeBytes(tmp + "/image9.jpg", "old");
    writeBytes(tmp + "/old/deeper/x.txt", "old");

    // No template: the page is not made, the error says which file.
    PageResult missing = generate(smallInstallation());
    EXPECT_FALSE(missing.generated);
    EXPECT_TRUE(missing.error.contains("index.tpl")) << missing.error.toStdString();
    EXPECT_TRUE(QDir(tmp).isEmpty()) << "the old pictures are gone all the same";

    setTemplate("{%Map%}");
    ASSERT_TRUE(generate(smallInstallation()).generated);
    // Only the files of this run remain, one picture and one map for each tab that has a picture.
    EXPECT_EQ(QDir(tmp).entryList(QDir::Files, QDir::Name),
              (QStringList{"image1.jpg", "image1.txt", "image3.jpg", "image3.txt"}));

    // Without the template folder nothing is generated, and nothing is wrong.
    ASSERT_TRUE(QDir(folders_.templates).removeRecursively());
    const PageResult none = generate(smallInstallation());
    // A missing template folder is treated as having nothing to generate, unlike a missing
    // index.tpl inside an existing folder, which is reported.
    EXPECT_FALSE(none.generated);
    EXPECT_TRUE(none.error.isEmpty());
}
