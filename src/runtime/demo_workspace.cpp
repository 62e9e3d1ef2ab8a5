/*
 * Creates the demo workspace once: two pictures drawn with QPainter, a house floor plan and a
 * garden, saved as the pictures of tabs 0 and 1, then a layout placing the demo relays and sensors
 * on those tabs. Labels are drawn only in a GUI application, so the same code also runs headless.
 * Nothing is written when a layout file already exists.
 */
#include "runtime/demo_workspace.h"

#include "workspace/layout_file.h"
#include "workspace/picture_files.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace ha {

namespace {

// Both plans share one size, so the two tabs' pictures match.
const QSize kPlanSize(820, 560);

bool canDrawText()
{
    // Null both without an application and under a plain QCoreApplication, where text rendering is
    // not available.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Draws the room's name in its top-left corner, inset 10 px across and 8 px down from the walls; a
// no-op when text cannot be drawn.
void label(QPainter& p, const QRect& room, const QString& text)
{
    if (!canDrawText())
        return;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(110, 105, 95));
    p.drawText(room.adjusted(10, 8, -10, -8), Qt::AlignLeft | Qt::AlignTop, text);
}

QImage housePlan()
{
    QImage image(kPlanSize, QImage::Format_RGB32);
    image.fill(QColor(236, 232, 222));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The rooms below tile this rectangle exactly, e.g. living room x 30-410, y 30-320, and the
    // bedroom, bathroom and workshop fill y 320-530.
    const QRect house(30, 30, 760, 500);
    p.fillRect(house, QColor(252, 250, 244));
    struct Room {
        QRect rect;
        const char* name;
        QColor floor;
    };
    const Room rooms[] = {
        {{30, 30, 380, 290}, "Living room", QColor(250, 243, 228)},
        {{410, 30, 200, 170}, "Kitchen", QColor(240, 246, 250)},
        {{610, 30, 180, 290}, "Boiler room", QColor(238, 238, 238)},
        {{410, 200, 200, 120}, "Hall", QColor(248, 248, 244)},
        {{30, 320, 300, 210}, "Bedroom", QColor(244, 240, 250)},
        {{330, 320, 190, 210}, "Bathroom", QColor(232, 244, 246)},
        {{520, 320, 270, 210}, "Workshop", QColor(246, 244, 236)},
    };
    for (const Room& r : rooms) {
        p.fillRect(r.rect, r.floor);
        // Walls are 6 px wide and drawn over the floor fill, so adjoining rooms share one wall
        // line.
        p.setPen(QPen(QColor(70, 70, 70), 6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.rect);
        label(p, r.rect, QString::fromLatin1(r.name));
    }
    // Doors: gaps in the walls.
    p.setPen(QPen(QColor(252, 250, 244), 8));
    for (const QLine& door : {QLine(410, 240, 410, 290), QLine(450, 200, 500, 200), QLine(610, 230, 610, 280),
                              QLine(440, 320, 490, 320), QLine(250, 320, 300, 320), QLine(560, 320, 610, 320),
                              QLine(480, 530, 540, 530)})
        p.drawLine(door);
    // The boiler and its tank.
    p.setPen(QPen(QColor(120, 60, 40), 3));
    p.setBrush(QColor(214, 120, 90));
    p.drawRoundedRect(QRect(700, 230, 70, 70), 8, 8);
    p.setBrush(QColor(200, 200, 210));
    p.drawEllipse(QRect(640, 240, 50, 60));
    // Radiators.
    p.setPen(QPen(QColor(150, 150, 160), 2));
    p.setBrush(QColor(225, 225, 232));
    p.drawRect(QRect(60, 505, 120, 14));
    p.drawRect(QRect(60, 40, 14, 120));
    return image;
}

QImage gardenPlan()
{
    QImage image(kPlanSize, QImage::Format_RGB32);
    image.fill(QColor(150, 196, 120));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The house, the path and the gate.
    p.setPen(QPen(QColor(70, 70, 70), 5));
    p.setBrush(QColor(222, 214, 200));
    p.drawRect(QRect(40, 40, 300, 220));
    label(p, QRect(40, 40, 300, 220), QStringLiteral("House"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 200, 170));
    // The garden path is a closed band from the house's bottom edge (y 260) curving down to the
    // image's bottom, 60 px wide there (x 420-480).
    QPainterPath path;
    path.moveTo(190, 260);
    path.cubicTo(200, 380, 420, 380, 420, 540);
    path.lineTo(480, 540);
    path.cubicTo(480, 340, 250, 340, 240, 260);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(QColor(90, 70, 50), 6));
    // The gate is a thick bar across the path's end, near the image's bottom edge.
    p.drawLine(400, 548, 500, 548);
    label(p, QRect(510, 500, 150, 40), QStringLiteral("Gate"));
    // The fountain.
    p.setPen(QPen(QColor(120, 120, 130), 4));
    p.setBrush(QColor(120, 180, 230));
    p.drawEllipse(QPoint(620, 160), 80, 80);
    label(p, QRect(560, 40, 200, 40), QStringLiteral("Fountain"));
    // Trees and lamps.
    p.setPen(Qt::NoPen);
    for (const QPoint& tree : {QPoint(90, 380), QPoint(160, 470), QPoint(760, 420), QPoint(700, 500)}) {
        p.setBrush(QColor(80, 140, 70));
        p.drawEllipse(tree, 34, 34);
    }
    p.setBrush(QColor(250, 230, 120));
    for (const QPoint& lamp : {QPoint(260, 330), QPoint(380, 420), QPoint(460, 500)})
        p.drawEllipse(lamp, 8, 8);
    return image;
}

} // namespace

bool writeDemoWorkspace(const DataFolders& folders, QString* error)
{
    // An existing layout means the profile already has a workspace, possibly edited, so it is left
    // untouched.
    if (QFileInfo::exists(folders.layoutFile()))
        return true;
    const QString images = folders.images();
    // Pictures are saved before the layout, so a layout file only ever exists with its pictures;
    // if a later step fails, the next call draws everything again.
    if (!savePictureFile(housePlan(), WorkspaceLayout::pictureFileFor(images, 0), error)
        || !savePictureFile(gardenPlan(), WorkspaceLayout::pictureFileFor(images, 1), error))
        return false;

    LayoutSnapshot s;
    s.tabCaptions = {QStringLiteral("House"), QStringLiteral("Garden")};
    s.imagesFolder = images;
    const QString house = QStringLiteral("ScrollBox0");
    const QString garden = QStringLiteral("ScrollBox1");
    // Adds one relay at the given point on the given tab, shown, with its caption, as a switch.
    const auto relay = [&s](int n, const QString& parent, QPoint at, const char* name) {
        s.relays.push_back({n, {parent, true, at, QString::fromLatin1(name)}, TtipRelea::rtSwitch});
    };
    relay(1, house, {700, 135}, "Boiler");
    relay(2, house, {620, 135}, "Boiler pump");
    relay(3, house, {150, 140}, "Heater");
    relay(4, house, {690, 420}, "Circulation pump");
    relay(5, house, {120, 400}, "Radiators");
    relay(9, garden, {580, 260}, "Fountain");
    relay(10, garden, {280, 400}, "Garden lights");
    relay(11, garden, {520, 420}, "Gate");
    relay(12, garden, {250, 120}, "Doorbell");
    // The sensor ids are the keys of demoSensorNames, so the placed sensors match the demo net's
    // names.
    s.sensors.push_back({QStringLiteral("A6A2B3C4D5E6F728"), house, true, {260, 70}, QStringLiteral("Living room"),
                         {}, 0});
    s.sensors.push_back({QStringLiteral("8FCDEF0123456710"), house, true, {630, 70}, QStringLiteral("Hot water tank"),
                         {}, 0});
    s.sensors.push_back({QStringLiteral("6F11223344556628"), garden, true, {420, 180}, QStringLiteral("Outdoor"), {},
                         1});
    WorkspaceLayout layout(folders.layoutFile());
    const IniStatus written = layout.write(s);
    // The reason is copied only when the caller passed somewhere to put it.
    if (!written && error)
        *error = written.error;
    return bool(written);
}

} // namespace ha
