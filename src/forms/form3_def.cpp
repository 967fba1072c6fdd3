#include "app_title.h"
#include "forms/control_builders.h"
#include "forms/secondary_defs.h"

#include <array>

namespace tail {

namespace {

using namespace build;

// The image is 6750 twips wide against the window's 6680, so every click and
// move inside the window reaches it; the window cuts about a pixel of it.
constexpr std::array kControls{
    image("Image1", "splash", {0, 0, 6750, 4500}),
    timer("Timer1", 3000),
};

} // namespace

const WindowDef kForm3{
    .name = "Form3",
    .caption = kAppTitle,
    .border = Border::None,
    .clientWidth = 6680,
    .clientHeight = 4500,
    .taskbarButton = false,
    .controls = kControls,
};

} // namespace tail
