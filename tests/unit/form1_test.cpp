#include "fixture.h"
#include "forms/form1_def.h"

#include <gtest/gtest.h>
#include <map>

namespace tail {
namespace {

TEST(Form1Definition, TabOrderIsComplete) {
    std::map<int, std::string_view> byTab;
    for (const auto& c : kForm1.controls)
        if (c.tabIndex >= 0) {
            EXPECT_TRUE(byTab.emplace(c.tabIndex, c.name).second) << "tab " << c.tabIndex;
        }
    // All 21 keys differ, and with 0 the lowest and 20 the highest there can be no gap.
    ASSERT_EQ(byTab.size(), 21u);
    EXPECT_EQ(byTab.begin()->first, 0);
    EXPECT_EQ(byTab.rbegin()->first, 20);
    EXPECT_EQ(byTab[0], "Command1");
}

TEST(Form1Definition, LockButtonsLieBeyondTheClientArea) {
    for (auto name : {"Command5", "Command6", "Command7", "Command11"}) {
        const ControlDef* c = kForm1.find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_GE(c->rect.left, kForm1.clientWidth) << name;
    }
}

TEST(Form1Definition, EverySlotHasItsControls) {
    for (const auto& slot : kTailSlots)
        for (auto name : {slot.label, slot.text, slot.check, slot.lockButton, slot.pasteButton})
            EXPECT_NE(kForm1.find(name), nullptr) << name;
}

TEST(TwipsToPixels, RoundsAtEachDpi) {
    // An inch has 1440 twips. 255 at 144 dpi make 25.5 pixels, rounded to 26, and -820 at 96 dpi
    // make -54.67, rounded to -55.
    EXPECT_EQ(twipsToPixels(7170, 96), 478);
    EXPECT_EQ(twipsToPixels(8760, 96), 584);
    EXPECT_EQ(twipsToPixels(7170, 120), 598);
    EXPECT_EQ(twipsToPixels(-820, 96), -55);
    EXPECT_EQ(twipsToPixels(255, 144), 26);
}

class Form1Test : public ::testing::Test, public MainWindowFixture {};

TEST_F(Form1Test, HomepageButtonOpensTheHomepage) {
    win->click("Command1");
    EXPECT_EQ(desktop.log, (Log{"open " + WebAddresses{}.homepage.text()}));
}

TEST_F(Form1Test, SlotsStartEmptyAndUnticked) {
    for (const auto& slot : kTailSlots) {
        EXPECT_EQ(win->text(slot.text), "");
        EXPECT_EQ(win->value(slot.check), 0);
    }
    EXPECT_TRUE(win->shown());
}

} // namespace
} // namespace tail
