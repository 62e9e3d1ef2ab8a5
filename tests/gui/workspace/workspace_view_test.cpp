// The workspace in the whole program (demo boards, offscreen): the layout
// survives a restart, tabs are added, renamed, renumbered and closed by the
// rules, pictures are loaded or refused, and drags start as the click mode
// says.
#include "workspace_rig.h"
#include "workspace/automation_html.h"
#include "workspace/relay_grid.h"

#include <QAction>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::testing;

namespace {

using WorkspaceTest = WorkspaceRig;

} // namespace

TEST_F(WorkspaceTest, DemoPlacementAndTheRelayAreaGrid)
{
    start();
    run();
    ASSERT_EQ(ws()->count(), 2);
    EXPECT_EQ(ws()->tabText(0), "House");
    EXPECT_EQ(ws()->tabText(1), "Garden");
    EXPECT_EQ(ws()->widget(1)->objectName(), "Page1");
    EXPECT_EQ(ws()->scrollBox(1)->objectName(), "ScrollBox1");
    EXPECT_EQ(ws()->canvas(1)->objectName(), "Image2");
    EXPECT_EQ(ws()->canvas(0)->picture().size(), QSize(820, 560));
    EXPECT_EQ(ws()->tabOf(relay(3)), 0);
    EXPECT_EQ(relay(3)->pos(), QPoint(150, 140));
    EXPECT_EQ(relay(3)->nameText(), "Heater");
    EXPECT_EQ(ws()->tabOf(relay(10)), 1);
    // Relays on no picture sit in the relay area by number: 5 at (2,69), 8 at (233,69).
    EXPECT_EQ(relay(6)->parentWidget(), window().relayArea());
    EXPECT_EQ(relay(6)->pos(), QPoint(79, 69));
    EXPECT_EQ(relay(8)->pos(), QPoint(233, 69));
    drop(-1, DragKind::Relay, "Relay5", {500, 500});
    EXPECT_EQ(relay(5)->parentWidget(), window().relayArea());
    EXPECT_EQ(relay(5)->pos(), QPoint(2, 69));
    EXPECT_EQ(ws()->tabOf(ws()->sensorWidget(kLiving)), 0);
    EXPECT_EQ(ws()->sensorWidget(kLiving)->nameText(), "Living room");
}

TEST_F(WorkspaceTest, LayoutSavedAndLoadedInANewWindowGivesTheSamePlacement)
{
    start();
    run();
    // Relay 6 onto the garden, held 10,12 in; relay 3 back to the relay area;
    // the outdoor sensor onto a new third tab; a short move of relay 1.
    ws()->setCurrentIndex(1);
    ws()->scrollBox(1)->horizontalScrollBar()->setValue(40);
    drop(1, DragKind::Relay, "Relay6", {300, 200}, {10, 12});
    EXPECT_EQ(relay(6)->pos(), QPoint(290, 188)) << "picture point minus grab point, however scrolled";
    drop(-1, DragKind::Relay, "Relay3", {5, 5});
    ws()->ab1Click();
    ASSERT_EQ(ws()->count(), 3);
    EXPECT_EQ(ws()->tabText(2), "Image 3");
    EXPECT_EQ(ws()->currentIndex(), 2);
    drop(2, DragKind::Sensor, kOutdoor, {50, 60}, {5, 5});
    drop(0, DragKind::Relay, "Relay1", {730, 150}, {20, 10});
    const QPoint relay1 = relay(1)->pos();
    EXPECT_EQ(relay1, QPoint(710, 140));
    runtime->engine().relay(2)->SetftNaziv(QStringLiteral("Pumpa <kotao>"));

    informed.clear();
    ws()->Savecomponentslayout1Click();
    EXPECT_EQ(informed, QStringList{"Components layout has been saved!"});
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Images/Image1.bmp"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Images/Image3.bmp")) << "the new tab has no picture";
    const QString text = layoutText();
    EXPECT_TRUE(text.contains("[PG]\r\nTabs=3\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Relay6]\r\nParent=ScrollBox1\r\nVisible=1\r\nTop=188\r\nLeft=290\r\n"));
    EXPECT_TRUE(text.contains("Name=ID6F11223344556628\r\nTemp=0.0°C\r\nID=6F11223344556628\r\nNaziv=Outdoor\r\nTag=1"));
    close();

    // A new program on the same profile.
    start();
    ASSERT_EQ(ws()->count(), 3);
    EXPECT_EQ(ws()->tabText(2), "Image 3");
    run();
    EXPECT_EQ(ws()->tabOf(relay(6)), 1);
    EXPECT_EQ(relay(6)->pos(), QPoint(290, 188));
    EXPECT_EQ(relay(3)->parentWidget(), window().relayArea());
    EXPECT_EQ(relay(3)->pos(), *relayGridPosition(3));
    EXPECT_EQ(relay(1)->pos(), relay1);
    EXPECT_EQ(runtime->engine().relay(2)->ftNaziv(), "Pumpa <kotao>");
    SensorWidget* outdoor = ws()->sensorWidget(kOutdoor);
    ASSERT_NE(outdoor, nullptr);
    EXPECT_EQ(ws()->tabOf(outdoor), 2);
    EXPECT_EQ(outdoor->pos(), QPoint(45, 55));

    // The page drawn from these windows and the one drawn from the saved
    // layout alone (the headless run) place everything alike.
    const WorkspaceScene fromWindows = ws()->scene("Home", true, true);
    const WorkspaceScene fromLayout = runtime->layoutScene();
    ASSERT_EQ(fromLayout.tabs.size(), fromWindows.tabs.size());
    const auto places = [](const WorkspaceScene& s) {
        std::map<QString, std::pair<int, QPoint>> out;
        for (const SceneComponent& c : s.components)
            if (c.tab >= 0)
                out[c.kind == SceneComponent::Kind::Relay ? c.relay.name : c.sensor.id] = {c.tab, c.pos};
        return out;
    };
    EXPECT_EQ(places(fromLayout), places(fromWindows));
    EXPECT_EQ(fromLayout.tabs[0].picture, fromWindows.tabs[0].picture);
}

TEST_F(WorkspaceTest, TabsAreRenumberedAndClosedByTheRules)
{
    start();
    run();
    ws()->ab1Click(); // House, Garden, Image 3
    ws()->setCurrentIndex(1);
    ws()->askTabCaption = [](const QString& caption) -> std::optional<QString> {
        EXPECT_EQ(caption, "Garden");
        return QStringLiteral("Image 7");
    };
    ws()->Rename1Click();
    EXPECT_EQ(ws()->tabText(1), "Image 7");

    // The main tab stays; "No" keeps a tab.
    ws()->closeTab(0);
    EXPECT_EQ(informed, QStringList{"Main tab cannot be deleted"});
    answer = false;
    ws()->closeTab(2);
    EXPECT_EQ(ws()->count(), 3);
    EXPECT_EQ(asked, QStringList{WorkspaceView::closeTabQuestion()});

    ASSERT_TRUE(ws()->Sacuvajkomponente());
    EXPECT_TRUE(layoutText().contains("[Page1]\r\nTabnaslov=Image 2\r\n")) << "Image 7 standing second is Image 2";
    EXPECT_EQ(ws()->tabText(1), "Image 2");

    // "Yes" on the second tab: its relays go back to the grid, its sensor goes with it.
    answer = true;
    ws()->closeTab(1);
    ASSERT_EQ(ws()->count(), 2);
    EXPECT_EQ(relay(10)->parentWidget(), window().relayArea());
    EXPECT_EQ(relay(10)->pos(), *relayGridPosition(10));
    EXPECT_EQ(ws()->sensorWidget(kOutdoor), nullptr);
    EXPECT_EQ(runtime->sensors().sensorObjects().count(kOutdoor), 0u);
    EXPECT_EQ(ws()->scrollBox(1)->objectName(), "ScrollBox1") << "the third tab takes the second's names";
    EXPECT_EQ(ws()->canvas(1)->objectName(), "Image2");
    ASSERT_TRUE(ws()->Sacuvajkomponente());
    close();

    // The closed tab's sensor must not come back on the tab that took its place.
    start();
    run(false);
    ASSERT_EQ(ws()->count(), 2);
    EXPECT_EQ(ws()->tabText(1), "Image 2");
    EXPECT_EQ(ws()->sensorWidget(kOutdoor), nullptr);
    EXPECT_EQ(relay(10)->parentWidget(), window().relayArea());
}

TEST_F(WorkspaceTest, PicturesResetAndSensorRowsDropped)
{
    start();
    run();
    // A metafile is refused with a message; the picture stays.
    const QImage before = ws()->canvas(0)->picture();
    writeBytes(dir.path() + "/plan.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4));
    ws()->choosePictureFile = [&] { return dir.path() + "/plan.wmf"; };
    ws()->mnSlikaClick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Windows metafiles")) << errors[0].toStdString();
    EXPECT_EQ(ws()->canvas(0)->picture(), before);
    QImage png(300, 200, QImage::Format_RGB32);
    png.fill(QColor(10, 120, 30));
    ASSERT_TRUE(png.save(dir.path() + "/yard.png"));
    ws()->setCurrentIndex(1);
    ws()->choosePictureFile = [&] { return dir.path() + "/yard.png"; };
    ws()->mnSlikaClick();
    EXPECT_EQ(ws()->canvas(1)->picture().size(), QSize(300, 200));

    // A sensor row dropped while its object is on another tab: that tab comes up, no second object.
    ws()->setCurrentIndex(0);
    drop(0, DragKind::SensorRow, kOutdoor, {100, 100});
    EXPECT_EQ(ws()->currentIndex(), 1);
    EXPECT_EQ(ws()->tabOf(ws()->sensorWidget(kOutdoor)), 1);
    EXPECT_TRUE(ws()->sensorWidget(kOutdoor)->enlarged()) << "it blinks";
    EXPECT_TRUE(waitFor([&] { return !ws()->sensorWidget(kOutdoor)->enlarged(); }, 2000));
    // Taken off onto the list, then dropped again: back on the picture where dropped.
    ws()->handleDrop(*ws()->canvas(0), {DragKind::Sensor, kOutdoor, {}, nullptr}, {0, 0}); // to the house
    SensorWidget* outdoor = ws()->sensorWidget(kOutdoor);
    ws()->Resetkomponenti1Click();
    EXPECT_EQ(asked.last(), WorkspaceView::resetQuestion());
    EXPECT_TRUE(outdoor->isHidden());
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(relay(n)->parentWidget(), window().relayArea()) << n;
    EXPECT_EQ(relay(1)->pos(), QPoint(2, 2));
    drop(0, DragKind::SensorRow, kOutdoor, {400, 300});
    EXPECT_FALSE(outdoor->isHidden());
    EXPECT_EQ(ws()->tabOf(outdoor), 0);
    EXPECT_EQ(outdoor->pos(), QPoint(400, 300));
}

TEST_F(WorkspaceTest, NewSensorObjectFromTheListIsNamedAfterItsRow)
{
    // No stored layout for the sensors: the first drop makes the object.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Data"));
    writeBytes(dir.path() + "/Data/clayoututf8.kmp", "[PG]\r\nTabs=1\r\n");
    start();
    run(false);
    EXPECT_EQ(ws()->sensorWidget(kLiving), nullptr);
    const int row = runtime->sensors().model().findRow(kLiving);
    ASSERT_GE(row, 0);
    ws()->scrollBox(0)->verticalScrollBar()->setValue(0);
    drop(0, DragKind::SensorRow, kLiving, {120, 80});
    SensorWidget* living = ws()->sensorWidget(kLiving);
    ASSERT_NE(living, nullptr);
    EXPECT_EQ(living->objectName(), "ID" + kLiving);
    EXPECT_EQ(living->nameText(), "Sensor" + QString::number(row + 1));
    EXPECT_EQ(living->pos(), QPoint(120, 80));
    EXPECT_TRUE(living->captionText().endsWith("°C"));
    EXPECT_EQ(runtime->sensors().sensorObjects().count(kLiving), 1u);
    // Without a selected row (no identifier) a drop does nothing.
    drop(0, DragKind::SensorRow, QString(), {10, 10});
    EXPECT_EQ(runtime->sensors().sensorObjects().size(), 1u);
}

TEST_F(WorkspaceTest, DragsStartAsTheClickModeSays)
{
    start();
    run();
    QStringList drags;
    ws()->dragStarter().runDrag = [&](QWidget*, const DragPayload& p) { drags << p.name; };
    RelayWidget* r7 = relay(7);
    const auto press = [&](QWidget* w, Qt::KeyboardModifiers mods) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                      Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &e);
    };
    const auto move = [&](QWidget* w, int dx, Qt::KeyboardModifiers mods) {
        const QPointF at(20 + dx, 20);
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &e);
    };
    const auto release = [&](QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    };

    // "ON-OFF relays(on click)": the plain left button drags after 5 px.
    runtime->engine().settings().click = ClickSetting::OnOffWithCtrl;
    press(r7, Qt::NoModifier);
    move(r7, 4, Qt::NoModifier);
    EXPECT_TRUE(drags.isEmpty());
    move(r7, 5, Qt::NoModifier);
    EXPECT_EQ(drags, QStringList{"Relay7"});
    release(r7);
    press(r7, Qt::ControlModifier);
    move(r7, 30, Qt::ControlModifier);
    release(r7);
    EXPECT_EQ(drags.size(), 1) << "Ctrl+click switches in this mode";

    // "Drag relays": Ctrl drags; without it a move says so.
    runtime->engine().settings().click = ClickSetting::DragWithCtrl;
    press(r7, Qt::NoModifier);
    move(r7, 30, Qt::NoModifier);
    release(r7);
    EXPECT_EQ(drags.size(), 1);
    EXPECT_EQ(window().statusPanelText(3), "PRESS CTRL KEY FIRST, AND THEN START TO MOVE RELAYS!");
    press(r7, Qt::ControlModifier);
    move(r7, 6, Qt::ControlModifier);
    release(r7);
    EXPECT_EQ(drags, (QStringList{"Relay7", "Relay7"}));

    // A sensor object always drags.
    SensorWidget* living = ws()->sensorWidget(kLiving);
    press(living, Qt::ControlModifier);
    move(living, 6, Qt::ControlModifier);
    release(living);
    EXPECT_EQ(drags.last(), kLiving);
}

TEST_F(WorkspaceTest, RefreshWebPageSaysWhenTheServerIsNotRunning)
{
    start();
    QStringList shown;
    window().showInformation = [&](const QString& t) { shown << t; };
    window().Refreshwebpage1Click();
    EXPECT_EQ(shown, QStringList{"Web server is not activated"});
}
