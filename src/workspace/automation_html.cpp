#include "workspace/automation_html.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStringDecoder>

namespace ha {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Point sizes as the page's pictures were drawn: at 96 dots per inch.
QFont arial(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize((points * 96 + 36) / 72);
    return font;
}

bool canDrawText()
{
    // Fonts need the GUI application object (the offscreen platform will do).
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool writeFile(const QString& path, const QByteArray& bytes, PageResult& result)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    result.files.append(path);
    return true;
}

// The template as one text, each line ended by CRLF.
QString templateText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString joined;
    joined.reserve(text.size() + lines.size());
    for (const QString& line : std::as_const(lines))
        joined += line + kCrLf;
    return joined;
}

void replaceAll(QString& page, const QString& placeholder, const QString& by)
{
    page.replace(placeholder, by, Qt::CaseInsensitive);
}

void drawCentredLine(QPainter& p, const QRect& box, const QString& text)
{
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace

namespace html {

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString sensorsHeader()
{
    return QStringLiteral(
        "<h3><strong>Sensors</strong></h3>\r\n<div class=\"relay-list\">\r\n<div class=\"sensorsgroup\">\r\n"
        "<p><strong>Filter sensors</strong></p>\r\n</div>\r\n<p> <label for=\"from\">From..</label> <br />\r\n"
        "<input type=\"text\" id=\"from\" name=\"from\" /></p>\r\n<p><label for=\"to\">..To</label><br />\r\n"
        "<input type=\"text\" id=\"to\" name=\"to\" /><button id=\"filter\">Filter</button></p>\r\n"
        "<div id=\"filterror\" title=\"Error\" style=\"display:none\">\r\n"
        "<p class=\"info\"><img src=\"images/Error16.png\" alt=\"\" />Set dates first!</p></div>\r\n"
        "<div class=\"sensorsgroup\">\r\n<p><strong>Current temperatures</strong><p>\r\n</div>");
}

QString relayKindText(const SceneRelay& relay)
{
    if (relay.type == TtipRelea::rtTimer)
        return relay.timerKind == QLatin1String("3") ? QStringLiteral("Pulse") : QStringLiteral("Timer");
    return relay.timerText;
}

QString relayEntry(const SceneRelay& relay)
{
    const QString n = QString::number(relay.number);
    const QString name = escape(relay.name);
    const QString kind = relayKindText(relay);
    const QString link = kind.isEmpty() ? QString()
                                        : QStringLiteral("<a id=\"a") + n + QStringLiteral("\">") + escape(kind)
            + QStringLiteral("</a>");
    return QStringLiteral("<ul><li>\r\n<input tabindex=\"") + n + QStringLiteral("\" type=\"checkbox\" id=\"") + name
        + QStringLiteral("\">\r\n<label for=\"") + name + QStringLiteral("\">") + name + QStringLiteral("<span>(")
        + escape(relay.display) + QStringLiteral(")</span></label>") + link + QStringLiteral("\r\n <div id=\"d_a") + n
        + QStringLiteral("\" title=\"") + name
        + QStringLiteral(" Info\" style=\"display:none\">\r\n<p class=\"info\"><img src=\"images/information.png\" "
                         "alt=\"\" />")
        + escape(relay.description) + QStringLiteral("</p>\r\n</div>\r\n<div id=\"sid_") + name
        + QStringLiteral("\" style=\"display:none\"></div>\r\n</li></ul>");
}

QString versionText(const QString& version)
{
    QStringList parts = version.split(u'.');
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[i] = parts[i].toInt();
    return QStringLiteral("v%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

} // namespace html

QString programVersion()
{
    return QStringLiteral(HA_VERSION);
}

SceneRelay sceneRelay(const RelayObject& relay, const ConditionTable& table)
{
    SceneRelay r;
    r.number = relay.tag();
    r.name = relay.name();
    r.display = relay.ftNaziv();
    r.type = relay.TipRelea();
    r.timerText = relay.TajmerTekst();
    r.description = table.cell(relay.tag(), 40);
    r.timerKind = table.cell(relay.tag(), 53);
    return r;
}

QString TAutomationHtml::CreateImageMapandShapes(const WorkspaceScene& scene, int tabIndex,
                                                 const QString& outputFolder, PageResult& result)
{
    const int n = tabIndex + 1;
    const QString number = QString::number(n);
    QImage canvas = scene.tabs[tabIndex].picture.convertToFormat(QImage::Format_RGB32);
    QString map = QStringLiteral("<img id=\"image\" src=\"tmp/image") + number
        + QStringLiteral(".jpg\" usemap=\"#map_image") + number + QStringLiteral("\"  alt=\"\" />\r\n<map id=\"map_image")
        + number + QStringLiteral("\" name=\"map_image") + number + QStringLiteral("\">\r\n");
    {
        QPainter p(&canvas);
        p.setPen(QPen(Qt::black, 1));
        const bool text = canDrawText();
        for (const SceneComponent& c : scene.components) {
            if (c.tab != tabIndex)
                continue;
            const int l = c.pos.x();
            const int t = c.pos.y();
            const auto coords = [&](int w, int h) {
                return QString::number(l) + u',' + QString::number(t) + u',' + QString::number(l + w) + u','
                    + QString::number(t + h);
            };
            if (c.kind == SceneComponent::Kind::Relay) {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(QColor(55, 120, 190));
                p.drawRoundedRect(QRectF(l + 0.5, t + 0.5, 74, 64), 2.5, 2.5);
                if (text) {
                    p.setPen(Qt::white);
                    p.setFont(arial(9));
                    drawCentredLine(p, QRect(QPoint(l, t + 2), QPoint(l + 75, t + 16)), html::relayKindText(c.relay));
                    p.setFont(arial(12));
                    p.drawText(QRect(l + 12, t + 20, 1000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                               c.relay.name);
                    p.setFont(arial(10));
                    drawCentredLine(p, QRect(QPoint(l, t + 45), QPoint(l + 75, t + 102)), c.relay.display);
                }
                map += QStringLiteral("<area shape=\"rect\" coords=\"") + coords(75, 65)
                    + QStringLiteral("\" href=\"javascript:void(0);\" alt=\"\"  title=\"") + html::escape(c.relay.name)
                    + QStringLiteral("\" onClick=\"ClickOnArea(this)\" />\r\n");
            } else {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(QColor(240, 240, 240));
                p.drawRoundedRect(QRectF(l + 0.5, t + 0.5, 89, 39), 2.5, 2.5);
                if (text) {
                    p.setPen(Qt::black);
                    p.setFont(arial(6));
                    drawCentredLine(p, QRect(QPoint(l, t + 2), QPoint(l + 90, t + 14)), c.sensor.id);
                    p.setFont(arial(10));
                    drawCentredLine(p, QRect(QPoint(l, t + 15), QPoint(l + 85, t + 55)), c.sensor.name);
                }
                map += QStringLiteral("<area shape=\"rect\" coords=\"") + coords(90, 40)
                    + QStringLiteral("\" href=\"javascript:void(0);\" title=\"") + html::escape(c.sensor.id)
                    + QStringLiteral("\" onClick=\"ClickOnSensor(this)\" />\r\n");
            }
        }
    }
    map += QStringLiteral("\r\n</map>");

    const QString tmp = outputFolder + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    const QString jpg = tmp + QStringLiteral("/image") + number + QStringLiteral(".jpg");
    QSaveFile file(jpg);
    QImageWriter writer(&file, "jpg");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(canvas) || !file.commit()) {
        if (result.error.isEmpty())
            result.error = QStringLiteral("Cannot write %1: %2")
                               .arg(jpg, writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                                      : file.errorString());
    } else {
        result.files.append(jpg);
    }
    // The map file is in the system's 8-bit code page; its texts are escaped ASCII.
    writeFile(tmp + QStringLiteral("/image") + number + QStringLiteral(".txt"), map.toLatin1(), result);
    return map;
}

PageResult TAutomationHtml::CreateHtmlPage(const WorkspaceScene& scene, const PageFolders& folders)
{
    PageResult result;
    const QString templatePath = folders.templates + QStringLiteral("/index.tpl");
    QFile tpl(templatePath);
    if (!tpl.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(templatePath),
                                                                        tpl.errorString());
        return result;
    }
    QString page = templateText(tpl.readAll());

    // Title.
    const QString title = scene.title.isEmpty() ? QStringLiteral("project") : scene.title;
    FTitle = QStringLiteral("<h2><small> Corvane</small> automation - ") + html::escape(title)
        + QStringLiteral(" </h2>");
    replaceAll(page, QStringLiteral("{%Title%}"), FTitle);

    // A link and a map per tab with a picture; the first tab's map goes into the page.
    for (int i = 0; i < static_cast<int>(scene.tabs.size()); ++i) {
        if (scene.tabs[i].picture.isNull())
            continue;
        const QString n = QString::number(i + 1);
        FNavigation += QStringLiteral("<a id=\"") + n + QStringLiteral("\">") + html::escape(scene.tabs[i].caption)
            + QStringLiteral("</a>\r\n");
        FMap = CreateImageMapandShapes(scene, i, folders.output, result);
        if (i == 0)
            replaceAll(page, QStringLiteral("{%Map%}"), FMap);
    }
    if (scene.sensorMode)
        FNavigation += QStringLiteral("<a id=\"ch\">Sensor chart</a>");
    replaceAll(page, QStringLiteral("{%Navigation%}"), FNavigation);

    // Sensors.
    if (scene.sensorMode) {
        FSensorsHeader = html::sensorsHeader();
        for (const SceneSensorRow& row : scene.sensorRows)
            FSensorsTemperatures += QStringLiteral("<p><img src=\"images/temp16.png\" alt=\"\" /><span id=\"")
                + html::escape(row.id) + QStringLiteral("\"> ") + html::escape(row.name) + QStringLiteral("<strong> ")
                + html::escape(row.value) + QStringLiteral("</strong> </span></p>\r\n");
        replaceAll(page, QStringLiteral("{%SensorsHeader%}"), FSensorsHeader);
        replaceAll(page, QStringLiteral("{%SensorsTemperatures%}"), FSensorsTemperatures + QStringLiteral("</div>"));
    } else {
        replaceAll(page, QStringLiteral("{%SensorsHeader%}"), QString());
        replaceAll(page, QStringLiteral("{%SensorsTemperatures%}"), QString());
    }

    // Relays, in component order.
    if (scene.relayMode) {
        FRelaysHeader = QStringLiteral("<h3><strong>Relays</strong></h3>\r\n<div class=\"relay-list\">");
        for (const SceneComponent& c : scene.components)
            if (c.kind == SceneComponent::Kind::Relay)
                FRelays += html::relayEntry(c.relay);
        replaceAll(page, QStringLiteral("{%RelaysHeader%}"), FRelaysHeader);
        replaceAll(page, QStringLiteral("{%Relays%}"), FRelays + QStringLiteral("</div>"));
    } else {
        replaceAll(page, QStringLiteral("{%RelaysHeader%}"), QString());
        replaceAll(page, QStringLiteral("{%Relays%}"), QString());
    }

    page.replace(QStringLiteral("°"), QStringLiteral("&deg;"));
    replaceAll(page, QStringLiteral("{%Version%}"), html::versionText(scene.version));

    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + page.toUtf8();
    result.generated = writeFile(folders.output + QStringLiteral("/index.html"), bytes, result);
    return result;
}

PageResult CreateNewHtmlPage(const WorkspaceScene& scene, const PageFolders& folders)
{
    // Last run's pictures and maps go first, whatever is in the folder.
    const QDir tmp(folders.tmp());
    if (tmp.exists()) {
        const QFileInfoList entries =
            tmp.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
    if (!QFileInfo(folders.templates).isDir() || !QFileInfo(folders.output).isDir())
        return {};
    TAutomationHtml page;
    return page.CreateHtmlPage(scene, folders);
}

} // namespace ha
