/*
 * Lays out the main window as one constant table of controls, wrapped with caption, border and
 * client size into kForm1. Form1's handlers tell the controls apart by comparing these names as
 * text, so a control renamed here alone still compiles but no longer reaches its action. Small
 * local builders give the rows of the three slots their common look.
 */
#include "forms/form1_def.h"

#include "app_title.h"
#include "forms/control_builders.h"
#include "slots/slot_commands.h"

#include <array>

namespace tail {

namespace {

using namespace build;

constexpr std::array<std::string_view, 3> kLabelFamilies{"新宋体", "NSimSun", "Noto Sans CJK SC"};
// Kept at namespace scope because slotLabel stores its address in each row; kRed is held the same
// way.
constexpr FontDef kLabelFont{kLabelFamilies, 10.5, false};
constexpr Rgb kRed{255, 0, 0};
// The joined texts are named constants because the definitions keep only views of them; a
// temporary would leave those views dangling.
constexpr auto kCaption = joinText(kAppTitleText, "        By:Brisvan");
constexpr auto kOpenEntry = joinText("打开[", kAppTitleText, " ]");
constexpr auto kExitEntry = joinText("退出[", kAppTitleText, " ]");

constexpr ControlDef checkBox(std::string_view name, Twips rect, int tab) {
    return control(K::CheckBox, name, "插入后直接回帖", rect, tab);
}

// Goes through control() because label() fixes the tab index at -1, while these labels carry 9 to
// 11.
constexpr ControlDef slotLabel(std::string_view name, std::string_view caption, Twips rect,
                               int tab) {
    ControlDef c = control(K::Label, name, caption, rect, tab);
    c.autoSize = true;
    c.font = &kLabelFont;
    c.foreColor = &kRed;
    return c;
}

constexpr ControlDef textBox(std::string_view name, Twips rect, int tab) {
    ControlDef c = control(K::TextBox, name, "", rect, tab);
    c.multiLine = true;
    return c;
}

// Table order is not tab order: the indices 0 to 20 each occur once, and Command1, well down the
// table, holds 0.
constexpr std::array kControls{
    picture("Picture1", "banner", {0, 0, 7575, 1335}, 3),
    slotLabel("Label1", "①号小尾巴：F8", {240, 1440, 1470, 210}, 9),
    button("Command8", "粘贴入内", {3840, 1440, 855, 255}, 17),
    checkBox("Check1", {5040, 1440, 1815, 255}, 13),
    textBox("Text1", {240, 1800, 6735, 1695}, 6),
    slotLabel("Label2", "②号小尾巴：F9", {240, 3720, 1470, 210}, 10),
    button("Command9", "粘贴入内", {3840, 3720, 855, 255}, 18),
    checkBox("Check2", {5040, 3720, 1815, 255}, 14),
    textBox("Text2", {240, 4080, 6735, 1695}, 7),
    slotLabel("Label3", "③号小尾巴：F10", {240, 5880, 1575, 210}, 11),
    button("Command10", "粘贴入内", {3840, 5880, 855, 255}, 19),
    checkBox("Check3", {5040, 5880, 1935, 255}, 15),
    textBox("Text3", {240, 6240, 6735, 1695}, 8),
    button("Command2", "签名大全", {240, 8160, 1335, 495}, 1),
    button("Command4", "使用说明", {2080, 8160, 1335, 495}, 2),
    button("Command1", "作者主页", {3920, 8160, 1335, 495}, 0),
    button("Command3", "后台运行", {5760, 8160, 1215, 495}, 16),
    // Beyond the right edge of the client area: never seen, reached with Tab. The
    // text boxes start editable, so the lock buttons start offering to lock them.
    button("Command5", kLockCaption, {8640, 960, 1095, 255}, 5),
    button("Command6", kLockCaption, {8640, 1560, 1095, 255}, 12),
    button("Command7", kLockCaption, {8640, 2160, 1095, 255}, 4),
    button("Command11", "Command11", {8280, 3840, 615, 375}, 20),
    timer(kPollerTimer, 500),
    menu("F00", kAppTitle),
    menu("F01", kOpenEntry.view(), "F00"),
    menu("F02", kExitEntry.view(), "F00"),
};

} // namespace

// The client width decides what shows: the banner, 7575 wide, loses its last 405 twips, and the
// lock buttons at 8640 start 1470 past the edge.
const WindowDef kForm1{
    .name = "Form1",
    .caption = kCaption.view(),
    .border = Border::FixedSingle,
    .clientWidth = 7170,
    .clientHeight = 8760,
    .controls = kControls,
};

} // namespace tail
