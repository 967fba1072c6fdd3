#include "app_title.h"
#include "forms/control_builders.h"
#include "forms/secondary_defs.h"

#include <array>

namespace tail {

namespace {

using namespace build;

constexpr auto kCaption = joinText(kAppTitleText, "    个性签名大全");

// The browser is larger than its panel and starts 820 twips left of it: the panel
// shows neither the page's left strip nor the browser's scroll bars.
constexpr std::array kControls{
    picture("Picture1", "", {120, 120, 8175, 7575}, 0),
    control(K::Browser, "WebBrowser1", "", {-820, 0, 10005, 10005}, 1, "Picture1"),
    button("Command1", "关闭", {3480, 7800, 1575, 495}, 2),
    // The built-in browser on Windows is Internet Explorer's, whose engine runs few of
    // today's page scripts: the same page in the user's own browser.
    button("Command2", "用浏览器打开", {5295, 7800, 1800, 495}, 3),
};

} // namespace

const WindowDef kForm4{
    .name = "Form4",
    .caption = kCaption.view(),
    .border = Border::FixedSingle,
    .clientWidth = 8475,
    .clientHeight = 8490,
    .centred = false,
    .left = 3465,
    .top = 675,
    .controls = kControls,
};

} // namespace tail
