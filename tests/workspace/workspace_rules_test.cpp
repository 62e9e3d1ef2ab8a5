// The workspace's plain rules: the relay area grid, tab names and
// renumbering, when a drag starts, what a drop does and where it lands.
#include "workspace/drag_rules.h"
#include "workspace/relay_grid.h"
#include "workspace/tab_naming.h"

#include <gtest/gtest.h>

using namespace ha;

// Relays 1 to 96 are laid out four per row from (2, 2), 77 pixels apart across and 67 down. For
// example, relay 5 starts row 1 at (2, 69).
TEST(RelayGrid, FourColumnsByRelayNumber)
{
    struct Case {
        int relay;
        std::optional<QPoint> pos;
    };
    // Relay 96 is column 3 of row 23, so it lands at (2 + 3*77, 2 + 23*67). The numbers 0, 97 and
    // -3 lie outside 1 to 96 and get no grid place.
    const Case cases[] = {
        {1, QPoint(2, 2)},     {2, QPoint(79, 2)},   {3, QPoint(156, 2)}, {4, QPoint(233, 2)},
        {5, QPoint(2, 69)},    {8, QPoint(233, 69)}, {9, QPoint(2, 136)}, {96, QPoint(233, 2 + 23 * 67)},
        {0, std::nullopt},     {97, std::nullopt},   {-3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relayGridPosition(c.relay), c.pos) << "relay " << c.relay;
    // Another object size moves the columns and rows with it.
    EXPECT_EQ(relayGridPosition(6, QSize(100, 40)), QPoint(104, 44));
    // The extent covers only the columns and rows in use: 12 relays fill 4 columns and 3 rows, and
    // 2 relays fill 2 columns and one row.
    EXPECT_EQ(relayGridExtent(12), QSize(2 + 4 * 77, 2 + 3 * 67));
    EXPECT_EQ(relayGridExtent(2), QSize(2 + 2 * 77, 2 + 67));
}

TEST(TabNaming, NamesTagsAndCaptions)
{
    // Page and scroll box carry the zero-based index, while the picture number and tag are the
    // index plus one.
    const TabNames second = tabNames(1);
    EXPECT_EQ(second.page, "Page1");
    EXPECT_EQ(second.scrollBox, "ScrollBox1");
    EXPECT_EQ(second.image, "Image2");
    EXPECT_EQ(second.tag, 2);
    EXPECT_EQ(defaultTabCaption(0), "Image 1");

    struct Case {
        const char* caption;
        int index;
        const char* renumbered;
    };
    // A caption that begins with exactly "Image" is replaced by "Image" plus the index plus one.
    // Any other caption is kept, including one with a leading blank or lower case.
    const Case cases[] = {
        {"Image 7", 1, "Image 2"},          // a stale number follows the tab's place
        {"Image", 0, "Image 1"},
        {"Images of the garden", 2, "Image 3"}, // "starts with Image" is all it takes
        {"Cellar", 1, "Cellar"},            // a caption the user chose stays
        {"image 4", 1, "image 4"},          // the test is case-sensitive
        {" Image 2", 1, " Image 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renumberedCaption(QString::fromUtf8(c.caption), c.index), QString::fromUtf8(c.renumbered))
            << c.caption;

    // Stored counts below one read as one tab, so the layout always has at least one tab.
    EXPECT_EQ(tabCountFromStored(0), 1);
    EXPECT_EQ(tabCountFromStored(-2), 1);
    EXPECT_EQ(tabCountFromStored(3), 3);
    // The ScrollBox prefix matches in any case and must be followed by digits only; anything else
    // gives -1.
    EXPECT_EQ(tabIndexOfScrollBox("ScrollBox12"), 12);
    EXPECT_EQ(tabIndexOfScrollBox("scrollbox0"), 0);
    for (const char* other : {"SB", "ScrollBox", "ScrollBox1x", "ScrollBox-1", "Page1"})
        EXPECT_EQ(tabIndexOfScrollBox(other), -1) << other;
}

TEST(DragRules, ThresholdsAreFiveAndHundredPixelsInEitherDirection)
{
    // Each axis is checked on its own: 4 in both x and y stays under 5, while 5 on one axis
    // passes. For the list threshold of 100, a move of 99 across and 50 up stays under it.
    const QPoint press(50, 50);
    EXPECT_FALSE(dragThresholdPassed(press, {54, 54}, kObjectDragThreshold));
    EXPECT_TRUE(dragThresholdPassed(press, {55, 50}, kObjectDragThreshold));
    EXPECT_TRUE(dragThresholdPassed(press, {50, 45}, kObjectDragThreshold));
    EXPECT_FALSE(dragThresholdPassed(press, {149, 0}, kSensorListDragThreshold));
    EXPECT_TRUE(dragThresholdPassed(press, {50, 150}, kSensorListDragThreshold));
}

TEST(DragRules, ClickModeDecidesWhetherTheLeftButtonDragsARelay)
{
    // In OnOffWithCtrl mode a plain left drag moves a relay and holding Ctrl stops it.
    // DragWithCtrl reverses that.
    EXPECT_TRUE(relayLeftButtonDrags(ClickSetting::OnOffWithCtrl, false));
    EXPECT_FALSE(relayLeftButtonDrags(ClickSetting::OnOffWithCtrl, true));
    EXPECT_FALSE(relayLeftButtonDrags(ClickSetting::DragWithCtrl, false));
    EXPECT_TRUE(relayLeftButtonDrags(ClickSetting::DragWithCtrl, true));

    // The hint is needed only when dragging requires Ctrl and Ctrl is not held.
    EXPECT_TRUE(relayDragNeedsCtrlHint(ClickSetting::DragWithCtrl, false));
    EXPECT_FALSE(relayDragNeedsCtrlHint(ClickSetting::DragWithCtrl, true));
    EXPECT_FALSE(relayDragNeedsCtrlHint(ClickSetting::OnOffWithCtrl, false));
    EXPECT_EQ(ctrlFirstHint(), "PRESS CTRL KEY FIRST, AND THEN START TO MOVE RELAYS!");
}

TEST(DragRules, WhatADropDoes)
{
    // A placed object accepts a drop only when the second argument is true; the other sites always
    // accept one.
    EXPECT_TRUE(dropAccepted(DropSite::Picture, false));
    EXPECT_TRUE(dropAccepted(DropSite::RelayArea, false));
    EXPECT_TRUE(dropAccepted(DropSite::SensorList, false));
    EXPECT_FALSE(dropAccepted(DropSite::PlacedObject, false));
    EXPECT_TRUE(dropAccepted(DropSite::PlacedObject, true));

    struct Case {
        DragKind kind;
        DropSite site;
        bool exists;
        bool selected;
        DropAction action;
    };
    // A sensor row from the list creates a sensor when none exists, shows the existing one
    // otherwise, and does nothing unless selected. Only relays go to the relay area, and only
    // placed sensors go back to the list.
    const Case cases[] = {
        {DragKind::Relay, DropSite::Picture, false, true, DropAction::PlaceOnPicture},
        {DragKind::Sensor, DropSite::Picture, true, true, DropAction::PlaceOnPicture},
        {DragKind::Relay, DropSite::PlacedObject, false, true, DropAction::PlaceOnPicture},
        {DragKind::SensorRow, DropSite::Picture, false, true, DropAction::CreateSensor},
        {DragKind::SensorRow, DropSite::Picture, true, true, DropAction::ShowExistingSensor},
        {DragKind::SensorRow, DropSite::Picture, false, false, DropAction::None},
        {DragKind::Relay, DropSite::RelayArea, false, true, DropAction::MoveToRelayArea},
        {DragKind::Sensor, DropSite::RelayArea, true, true, DropAction::None},
        {DragKind::Sensor, DropSite::SensorList, true, true, DropAction::TakeSensorOff},
        {DragKind::Relay, DropSite::SensorList, false, true, DropAction::None},
        {DragKind::SensorRow, DropSite::SensorList, true, true, DropAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropAction(c.kind, c.site, c.exists, c.selected), c.action)
            << int(c.kind) << " on " << int(c.site);
}

TEST(DropMath, PositionsFollowTheGrabPointAndTheScrollPosition)
{
    struct Case {
        QPoint drop, grab, scroll;
        QPoint client;
    };
    // The client position is drop minus grab minus scroll, so (300, 200) - (10, 20) - (100, 50)
    // gives (190, 130).
    const Case cases[] = {
        {{300, 200}, {10, 20}, {0, 0}, {290, 180}},
        {{300, 200}, {10, 20}, {100, 50}, {190, 130}},
        {{5, 5}, {30, 30}, {0, 0}, {-25, -25}}, // held far in: may stick out at the left
    };
    for (const Case& c : cases) {
        const QPoint client = droppedObjectClientPos(c.drop, c.grab, c.scroll);
        EXPECT_EQ(client, c.client);
        // Stored unscrolled: the picture point minus the grab point, wherever the box was scrolled.
        EXPECT_EQ(clientToContent(client, c.scroll), c.drop - c.grab);
    }
    // A new sensor has no grab offset, so it lands at the drop point less the scroll position.
    EXPECT_EQ(newSensorClientPos({300, 200}, {100, 50}), QPoint(200, 150));
    EXPECT_EQ(clientToContent(newSensorClientPos({300, 200}, {100, 50}), {100, 50}), QPoint(300, 200));
    EXPECT_EQ(clientToContent(shownSensorClientPos({40, 60}, {7, 9}), {7, 9}), QPoint(40, 60));
    // The blink frame for a sensor object is 94 by 61.
    EXPECT_EQ(blinkSize(kSensorObjectSize), QSize(94, 61));
}
