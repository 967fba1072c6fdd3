#include "forms/control_builders.h"
#include "forms/secondary_defs.h"

#include <array>

#ifndef TAIL_VERSION
#error "the build defines TAIL_VERSION, the program's version"
#endif

namespace tail {

namespace {

using namespace build;

constexpr std::array<std::string_view, 3> kSongFamilies{"宋体", "SimSun", "Noto Sans CJK SC"};
constexpr FontDef kBold12{kSongFamilies, 12, true};
constexpr FontDef kBold105{kSongFamilies, 10.5, true};
constexpr FontDef kNormal105{kSongFamilies, 10.5, false};
constexpr Rgb kLinkBlue{0, 0, 255};
constexpr Rgb kGrey{192, 192, 192};

constexpr ControlDef line(std::string_view name, Twips rect, std::string_view parent) {
    ControlDef c = control(K::Line, name, "", rect, -1, parent);
    c.foreColor = &kGrey;
    return c;
}

constexpr ControlDef textBox(std::string_view name, std::string_view text, Twips rect, int tab,
                             std::string_view parent) {
    return control(K::TextBox, name, text, rect, tab, parent);
}

constexpr ControlDef autoSized(ControlDef c) {
    c.autoSize = true;
    return c;
}

constexpr std::array kControls{
    picture("Picture1", "", {240, 120, 4935, 2535}, 1),
    image("Image2", "about-icon", {120, 360, 1650, 1650}, "Picture1"),
    // The panel cuts the line at its bottom edge.
    line("Line1", {1920, 0, 0, 2760}, "Picture1"),
    label("Label18", "星鹿仔-贴吧小尾巴", {2280, 360, 2295, 375}, "Picture1"),
    label("Label17", "软件版本：" TAIL_VERSION, {2280, 720, 1695, 375}, "Picture1"),
    label("Label16", "版权所有：Brisvan", {2280, 1080, 1575, 255}, "Picture1"),
    label("Label15", "软件说明：", {2280, 1440, 1095, 255}, "Picture1"),
    label("Label14", "   快速方便的设置贴吧小尾巴并支持立即回复、最小化后台运行。纯绿色软件",
          {2280, 1680, 2535, 1335}, "Picture1"),
    // Under the icon: the data folder in use, in a box that scrolls a long path and
    // lets the user select and copy it. The load fills it.
    label("Label19", "数据文件夹：", {120, 2010, 1695, 240}, "Picture1"),
    textBox("Text2", "", {120, 2250, 1695, 270}, 4, "Picture1"),

    picture("Picture2", "", {240, 2880, 4935, 2295}, 2),
    label("Label3", "作者：", {240, 120, 975, 255}, "Picture2", &kBold12),
    label("Label6", kAuthorName, {1080, 120, 1215, 375}, "Picture2", &kBold12),
    image("Image1", "portrait", {3360, 360, 1050, 1125}, "Picture2"),
    label("Label9", "星鹿仔系列软件", {240, 480, 2535, 255}, "Picture2", &kBold12),
    label("Label1", "有问题请到博客或QQ群找我。", {240, 800, 2895, 255}, "Picture2", &kNormal105),
    label("Label22", "Q Q群：        ", {240, 1080, 3015, 375}, "Picture2", &kBold105),
    // Over Label22, right of its caption: the number can be selected and copied.
    textBox("Text1", kGroupNumber, {960, 1080, 975, 290}, 3, "Picture2"),
    autoSized(label("Label5", "贴吧：", {240, 1440, 765, 240}, "Picture2", &kBold12)),
    label("Label4", "点击进入", {960, 1440, 3735, 255}, "Picture2", &kBold12, &kLinkBlue),
    label("Label7", "博客：", {240, 1800, 1455, 255}, "Picture2", &kBold12),
    // Its caption is the homepage address, a setting: the load sets it.
    label("Label8", "", {960, 1800, 3735, 255}, "Picture2", &kBold12, &kLinkBlue),

    button("Command1", "关闭", {2280, 5400, 1095, 375}, 0),
};

} // namespace

const WindowDef kForm2{
    .name = "Form2",
    .caption = "介绍与帮助",
    .border = Border::FixedSingle,
    .clientWidth = 5445,
    .clientHeight = 5940,
    .controls = kControls,
};

} // namespace tail
