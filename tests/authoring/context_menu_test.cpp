#include "authoring/context_menu.h"

#include <gtest/gtest.h>

using namespace ha;

namespace {

// Which edit item a relay's condition shows, and which items are enabled.
struct MenuCase {
    const char* label;
    TtipRelea function;
    bool hasCondition;
    const char* cell29;
    const char* cell53;
    const char* shownEdit; // the one edit item shown, or "" for none
    bool onOff, create, remove, editEnabled;
};

const char* shownEdit(const ContextMenuState& s, bool* enabled)
{
    const std::pair<const MenuItemState*, const char*> items[] = {
        {&s.editThermostat, "Edit Thermostat"},
        {&s.editPulse, "Edit Pulse Timer"},
        {&s.editWeekly, "Edit Weekly Timer"},
        {&s.editDelay, "Edit Delay Timer"},
        {&s.editDifferential, "Edit Differential Thermostat"},
        {&s.editSinglePulse, "Edit Single pulse time"},
        {&s.editAverage, "Edit AVERAGE Thermostat"},
    };
    const char* shown = "";
    for (const auto& [item, name] : items) {
        if (item->visible) {
            EXPECT_STREQ(shown, "") << "two edit items shown";
            shown = name;
            *enabled = item->enabled;
        }
    }
    return shown;
}

TEST(ContextMenu, RelayTable)
{
    using enum TtipRelea;
    const MenuCase cases[] = {
        {"no condition", rtSwitch, false, "", "", "", true, true, false, false},
        {"switch", rtSwitch, true, "0", "", "", false, false, true, false},
        {"normal thermostat", rtThermostat, true, "0", "", "Edit Thermostat", false, false, true, true},
        {"differential", rtThermostat, true, "1", "", "Edit Differential Thermostat", false, false, true, true},
        {"average", rtThermostat, true, "2", "", "Edit AVERAGE Thermostat", false, false, true, true},
        {"pulse", rtTimer, true, "0", "0", "Edit Pulse Timer", false, false, true, true},
        {"weekly", rtTimer, true, "0", "1", "Edit Weekly Timer", false, false, true, true},
        {"delay", rtTimer, true, "0", "2", "Edit Delay Timer", false, false, true, true},
        {"single pulse keeps ON-OFF", rtTimer, true, "0", "3", "Edit Single pulse time", true, false, true, true},
        {"pulse row without a condition", rtTimer, false, "0", "0", "Edit Pulse Timer", true, true, false, false},
        {"delay row without a condition", rtTimer, false, "0", "2", "Edit Delay Timer", true, true, false, true},
    };
    for (const MenuCase& c : cases) {
        ContextMenuInput in;
        in.target = ContextTarget::Relay;
        in.relay = 4;
        in.function = c.function;
        in.hasCondition = c.hasCondition;
        in.cell29 = c.cell29;
        in.cell53 = c.cell53;
        const ContextMenuState s = contextMenuState(in);
        bool editEnabled = false;
        EXPECT_STREQ(shownEdit(s, &editEnabled), c.shownEdit) << c.label;
        if (*c.shownEdit)
            EXPECT_EQ(editEnabled, c.editEnabled) << c.label;
        EXPECT_TRUE(s.onOff.visible);
        EXPECT_EQ(s.onOff.enabled, c.onOff) << c.label;
        EXPECT_EQ(s.createCondition.enabled, c.create) << c.label;
        EXPECT_EQ(s.deleteCondition.enabled, c.remove) << c.label;
        EXPECT_TRUE(s.properties.enabled);
        EXPECT_FALSE(s.remove.visible) << "never for a relay";
        EXPECT_EQ(s.resetDelay.visible, s.editDelay.visible);
    }
}

TEST(ContextMenu, OnOffCaptionAsksTheBoard)
{
    ContextMenuInput in;
    in.target = ContextTarget::Relay;
    in.relay = 7;
    in.previousCaption = "OFF Relay3";
    EXPECT_EQ(contextMenuState(in).onOffCaption, "OFF Relay3") << "without the board thread the caption stays";
    in.boardThreadExists = true;
    EXPECT_EQ(contextMenuState(in).onOffCaption, "OFF Relay3") << "an empty device list keeps it too";
    in.deviceListEmpty = false;
    EXPECT_EQ(contextMenuState(in).onOffCaption, "ON-OFF") << "no device matched";
    in.outputOn = true;
    EXPECT_EQ(contextMenuState(in).onOffCaption, "OFF Relay7");
    in.outputOn = false;
    EXPECT_EQ(contextMenuState(in).onOffCaption, "ON Relay7");
}

TEST(ContextMenu, SensorsAndOtherComponents)
{
    ContextMenuInput in;
    in.target = ContextTarget::Sensor;
    ContextMenuState s = contextMenuState(in);
    EXPECT_TRUE(s.properties.visible);
    EXPECT_TRUE(s.remove.visible);
    EXPECT_FALSE(s.onOff.visible);
    EXPECT_FALSE(s.createCondition.visible);
    in.target = ContextTarget::Other;
    s = contextMenuState(in);
    EXPECT_TRUE(s.properties.visible);
    EXPECT_FALSE(s.remove.visible);
    EXPECT_FALSE(s.deleteCondition.visible);
}

} // namespace
